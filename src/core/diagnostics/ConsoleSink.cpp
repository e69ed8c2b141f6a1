/*
 * Formats a log record as one text line and hands it to an output function, by default one that
 * writes to standard error.
 */
#include "ConsoleSink.h"

#include <cstdio>
#include <mutex>

namespace qv::diagnostics {

ConsoleSink::ConsoleSink()
    : m_output(standardError())
{}

// An empty function is replaced, because calling it would throw and write would swallow every
// line.
ConsoleSink::ConsoleSink(Output output)
    : m_output(output ? std::move(output) : standardError())
{}

void ConsoleSink::write(const LogRecord& record) noexcept
{
    try {
        m_output(record.level(), formatLine(record));
    } catch (...) {
        // A console that cannot be written to is no reason to stop.
    }
}

std::string ConsoleSink::formatLine(const LogRecord& record)
{
    return "[quorvel] " + record.event() + " " + record.toJson().dump();
}

ConsoleSink::Output ConsoleSink::standardError()
{
    return [](LogLevel, std::string_view line) {
        // One mutex for all copies of this output, so separate sinks take turns too.
        static std::mutex mutex;
        std::string text(line);
        text.push_back('\n');
        std::lock_guard lock(mutex);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    };
}

} // namespace qv::diagnostics
