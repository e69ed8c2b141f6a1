#pragma once

#include "foundation/Json.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv::platform {
class Clock;
}

namespace qv::shell {

// One start-up step as reported (by the launch, the capability check or the storage worker).
struct StartupStep
{
    std::string event;
    std::string stage;
    std::string level = "INFO"; // "INFO" or "ERROR"
    std::optional<double> durationMs;
    std::optional<std::string> errorCode;
    std::optional<std::string> errorName;
    // Whatever text is supplied, the record only ever says "See error code and stage.".
    bool hasMessage = false;
    std::optional<std::string> sqliteVersion;
    std::optional<std::string> vfs;
    std::optional<double> poolCapacity;
    std::optional<std::string> origin;
    std::optional<bool> workerAvailable;
    std::optional<bool> opfsAvailable;
    std::optional<bool> webLocksAvailable;
    std::optional<bool> sharedArrayBufferAvailable;

    static StartupStep of(std::string event, std::string stage, std::string level = "INFO")
    {
        StartupStep step;
        step.event = std::move(event);
        step.stage = std::move(stage);
        step.level = std::move(level);
        return step;
    }
};

// The small log of start-up steps that support asks for: at most 500 records (oldest dropped),
// the first ERROR remembered, every record also written to the console. Values that do not look
// like identifiers are stored as "REDACTED", so no club data or error text can reach it.
// Created once per process; thread-safe; never throws.
class StartupLog
{
public:
    static constexpr std::size_t kMaxRecords = 500;

    struct Settings
    {
        std::string reportId;
        std::string buildId;
        std::string storageMode = "desktop-sahpool";
    };

    StartupLog(Settings settings,
               const platform::Clock& clock,
               std::function<void(const std::string& line, bool error)> console = {});

    void record(const StartupStep& step) noexcept;
    // Records events that arrive as JSON objects (the storage worker's start-up events).
    void recordEvents(const Json& events) noexcept;

    [[nodiscard]] const std::string& reportId() const { return m_settings.reportId; }
    // {reportId, records, firstFailure?}
    [[nodiscard]] nlohmann::ordered_json snapshot() const;
    // The snapshot as two-space indented JSON text.
    [[nodiscard]] std::string reportText() const;
    // "quorvel-startup-" + the report id (anything but letters, digits, "_" and "-" as "_") +
    // ".json".
    [[nodiscard]] std::string reportFileName() const;

private:
    nlohmann::ordered_json buildRecord(const StartupStep& step) const;

    Settings m_settings;
    const platform::Clock& m_clock;
    std::function<void(const std::string&, bool)> m_console;
    mutable std::mutex m_mutex;
    std::vector<nlohmann::ordered_json> m_records;
    std::optional<nlohmann::ordered_json> m_firstFailure;
};

// "[quorvel startup] <event> <record JSON>" on stderr.
void writeStartupConsoleLine(const std::string& line, bool error);

// The start-up origin of this program's pages: "app://quorvel".
inline constexpr const char* kStartupOrigin = "app://quorvel";

} // namespace qv::shell
