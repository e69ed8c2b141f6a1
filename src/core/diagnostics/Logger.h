#pragma once

#include "diagnostics/LogLevel.h"
#include "diagnostics/LogRecord.h"
#include "diagnostics/OperationContext.h"
#include "foundation/Json.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::diagnostics {

// What a caller hands to the logger: a catalogued event with its category, the operation it
// belongs to, and a function that builds the context object. The context is built only when
// the logger will keep the record, so expensive fields cost nothing when filtered out.
struct LogRequest
{
    LogLevel level = LogLevel::INFO;
    std::string category;
    std::string event;
    OperationContext operation;
    std::function<Json()> context;
};

// The one log function every subsystem writes through. Never throws and never blocks play.
class Logger
{
public:
    virtual ~Logger() = default;
    virtual void log(const LogRequest& request) noexcept = 0;
    // Whether a record of this level and category could be kept at all; lets a caller skip
    // work (such as a search trace) that only feeds the log.
    [[nodiscard]] virtual bool enabled(LogLevel, std::string_view /*category*/) const noexcept
    {
        return true;
    }
};

// Logs through `logger` when there is one.
void logTo(Logger* logger, const LogRequest& request) noexcept;

// Drops everything; for callers that were given no logger.
class NullLogger final : public Logger
{
public:
    void log(const LogRequest&) noexcept override {}
    [[nodiscard]] bool enabled(LogLevel, std::string_view) const noexcept override { return false; }
    static NullLogger& instance();
};

// Keeps every request it receives, with its context evaluated; for tests. Each entry also
// holds the record the structured logger would build from it (with the epoch as timestamp),
// or nullopt when the record would be dropped, so a test can check that its events are
// catalogued and its fields survive.
class MemoryLogger final : public Logger
{
public:
    struct Entry
    {
        LogLevel level;
        std::string category;
        std::string event;
        OperationContext operation;
        Json context;
        std::optional<LogRecord> record;
    };
    void log(const LogRequest& request) noexcept override;
    [[nodiscard]] bool enabled(LogLevel level, std::string_view category) const noexcept override;
    // Requests less severe than the threshold are ignored (default TRACE: keep everything).
    void setThreshold(LogLevel threshold);

    [[nodiscard]] std::vector<Entry> entries() const;
    [[nodiscard]] std::vector<std::string> eventNames() const;
    // The first entry of an event, if any.
    [[nodiscard]] std::optional<Entry> find(std::string_view event) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    LogLevel m_threshold = LogLevel::TRACE;
    std::vector<Entry> m_entries;
};

// A reason code taken from an error is logged only when it looks like one of the system's
// codes (a capital letter followed by up to 63 capitals, digits or underscores); otherwise the
// caller's fallback ("UNEXPECTED_FAILURE" in services, "RPC_REJECTED" in worker clients).
std::string reasonCodeOr(std::string_view code, std::string_view fallback);

} // namespace qv::diagnostics
