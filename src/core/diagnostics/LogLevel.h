#pragma once

#include <optional>
#include <string_view>

namespace qv::diagnostics {

// Most severe first. A threshold accepts its own level and every level before it.
enum class LogLevel
{
    ERROR,
    WARN,
    INFO,
    DEBUG,
    TRACE
};

// "ERROR", "WARN", "INFO", "DEBUG" or "TRACE"; empty for a value that is not a level.
std::string_view logLevelName(LogLevel level);
// The level of an exact upper-case name; nullopt for anything else.
std::optional<LogLevel> parseLogLevel(std::string_view name);
// Whether a value is one of the five levels (a cast integer may not be).
bool isLogLevel(LogLevel level);
// Whether a threshold lets a record of this level through.
bool levelAccepts(LogLevel threshold, LogLevel level);

} // namespace qv::diagnostics
