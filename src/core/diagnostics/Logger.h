#pragma once

#include "foundation/Json.h"

#include <functional>
#include <mutex>
#include <vector>
#include <optional>
#include <string>

namespace qv::diagnostics {

enum class LogLevel { ERROR, WARN, INFO, DEBUG, TRACE };

std::string_view logLevelName(LogLevel level);

// Identifiers that tie log records of one operation together.
struct OperationContext
{
    std::optional<std::string> operationId;
    std::optional<std::string> parentOperationId;
    std::optional<std::string> transactionId;
};

// What a caller hands to the logger. The context is built only when the logger accepts the
// level and category, so expensive fields cost nothing when filtered out.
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
};

// Drops everything; for callers that were given no logger.
class NullLogger final : public Logger
{
public:
    void log(const LogRequest&) noexcept override {}
    static NullLogger& instance();
};

// Keeps every record it receives (context evaluated); for tests.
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
    };
    void log(const LogRequest& request) noexcept override;
    [[nodiscard]] std::vector<Entry> entries() const;
    [[nodiscard]] std::vector<std::string> eventNames() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// A reason code taken from an error is logged only when it looks like one of the system's
// codes (a capital letter followed by up to 63 capitals, digits or underscores).
std::string reasonCodeOr(std::string_view code, std::string_view fallback);

} // namespace qv::diagnostics
