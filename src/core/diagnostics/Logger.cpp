#include "Logger.h"

namespace qv::diagnostics {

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
    return "INFO";
}

NullLogger& NullLogger::instance()
{
    static NullLogger logger;
    return logger;
}

void MemoryLogger::log(const LogRequest& request) noexcept
{
    try {
        Entry entry{request.level,
                    request.category,
                    request.event,
                    request.operation,
                    request.context ? request.context() : Json::object()};
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    } catch (...) {
        // Logging never breaks the caller.
    }
}

std::vector<MemoryLogger::Entry> MemoryLogger::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<std::string> MemoryLogger::eventNames() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& entry : m_entries)
        names.push_back(entry.event);
    return names;
}

void MemoryLogger::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::string reasonCodeOr(std::string_view code, std::string_view fallback)
{
    bool valid = !code.empty() && code.size() <= 64 && code[0] >= 'A' && code[0] <= 'Z';
    for (std::size_t i = 1; valid && i < code.size(); ++i) {
        const char c = code[i];
        valid = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    return std::string(valid ? code : fallback);
}

} // namespace qv::diagnostics
