#pragma once

#include "foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::persistence {

enum class StartupEventLevel
{
    INFO,
    ERROR
};

// One step of opening local storage, collected by the storage worker and handed to the
// start-up log: `event` and `stage` name the step, optional fields carry its measurements.
struct StartupEvent
{
    std::string event;
    std::string stage;
    StartupEventLevel level = StartupEventLevel::INFO;
    std::optional<std::int64_t> durationMs;
    std::optional<std::string> errorCode;
    std::optional<std::string> errorName;
    std::optional<std::string> sqliteVersion;
    std::optional<std::string> vfs;
    std::optional<std::int64_t> poolCapacity;

    static StartupEvent
    info(std::string event, std::string stage, std::optional<std::int64_t> durationMs = {});
    static StartupEvent error(std::string event,
                              std::string stage,
                              std::optional<std::int64_t> durationMs,
                              std::string errorCode);

    // Only the fields that are present are written.
    [[nodiscard]] Json toJson() const;
    // Accepts only an object with text `event`, text `stage` and `level` "INFO" or "ERROR";
    // optional fields of the wrong kind are left out.
    static std::optional<StartupEvent> fromJson(const Json& value);

    friend bool operator==(const StartupEvent&, const StartupEvent&) = default;
};

} // namespace qv::persistence
