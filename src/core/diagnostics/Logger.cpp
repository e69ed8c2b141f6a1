/*
 * Keeps log requests in memory beside the record each would produce, and supplies small helpers
 * around the logging interface. A request passes the threshold, has its context evaluated and its
 * record built, and is then appended to a list that the query methods copy from. One mutex guards
 * both the list and the threshold.
 */
#include "Logger.h"

namespace qv::diagnostics {

namespace {

constexpr std::string_view kEpochTimestamp = "1970-01-01T00:00:00.000Z";

} // namespace

void logTo(Logger* logger, const LogRequest& request) noexcept
{
    if (logger)
        logger->log(request);
}

NullLogger& NullLogger::instance()
{
    static NullLogger logger;
    return logger;
}

void MemoryLogger::log(const LogRequest& request) noexcept
{
    try {
        // enabled() takes the mutex itself and the mutex is not recursive, so it must not be held
        // here; the context function below runs unlocked for the same reason, as it may use this
        // logger.
        if (!enabled(request.level, request.category))
            return;
        Json context = request.context ? request.context() : Json::object();
        auto record = LogRecord::build(kEpochTimestamp,
                                       request.level,
                                       request.category,
                                       request.event,
                                       request.operation,
                                       context);
        // The record is built before the context is moved into the entry; in the other order it
        // would be built from a moved-from value.
        Entry entry{request.level,
                    request.category,
                    request.event,
                    request.operation,
                    std::move(context),
                    std::move(record)};
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    } catch (...) {
        // Logging never breaks the caller.
    }
}

bool MemoryLogger::enabled(LogLevel level, std::string_view) const noexcept
{
    std::lock_guard lock(m_mutex);
    return levelAccepts(m_threshold, level);
}

void MemoryLogger::setThreshold(LogLevel threshold)
{
    std::lock_guard lock(m_mutex);
    m_threshold = threshold;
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

std::optional<MemoryLogger::Entry> MemoryLogger::find(std::string_view event) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries) {
        if (entry.event == event)
            return entry;
    }
    return std::nullopt;
}

void MemoryLogger::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

// "DISK_FULL" is returned as it is, while "disk_full", "9_LIVES", an empty code or one of 65
// characters gives the fallback, which is not checked itself.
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
