/*
 * Converts log levels to and from their names and compares them by severity, relying on the enum's
 * numeric order from ERROR (0) to TRACE (4).
 */
#include "LogLevel.h"

#include <array>

namespace qv::diagnostics {

namespace {

constexpr std::array kLevels{
    LogLevel::ERROR, LogLevel::WARN, LogLevel::INFO, LogLevel::DEBUG, LogLevel::TRACE};

} // namespace

std::string_view logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::ERROR:
        return "ERROR";
    case LogLevel::WARN:
        return "WARN";
    case LogLevel::INFO:
        return "INFO";
    case LogLevel::DEBUG:
        return "DEBUG";
    case LogLevel::TRACE:
        return "TRACE";
    }
    // Not a level: a name no parser accepts, so the value is refused wherever it is read back.
    return "";
}

std::optional<LogLevel> parseLogLevel(std::string_view name)
{
    // Compares against logLevelName so both directions share one spelling; an empty name matches
    // nothing, as kLevels holds real levels only.
    for (const LogLevel level : kLevels) {
        if (logLevelName(level) == name)
            return level;
    }
    return std::nullopt;
}

bool isLogLevel(LogLevel level)
{
    const int value = static_cast<int>(level);
    return value >= static_cast<int>(LogLevel::ERROR) && value <= static_cast<int>(LogLevel::TRACE);
}

bool levelAccepts(LogLevel threshold, LogLevel level)
{
    // With the threshold INFO (2), WARN (1) passes and DEBUG (3) does not.
    return static_cast<int>(level) <= static_cast<int>(threshold);
}

} // namespace qv::diagnostics
