#pragma once

#include "diagnostics/LogRecord.h"

#include <functional>
#include <string>
#include <string_view>

namespace qv::diagnostics {

// Prints log records for a technician: one line per record, "[quorvel] ", the event name, a
// blank and the record as JSON. The output receives the line without a line break, together
// with the level, so the desktop host can route it to its own error, warning, info or debug
// output.
class ConsoleSink
{
public:
    using Output = std::function<void(LogLevel level, std::string_view line)>;

    // Writes to the standard error stream.
    ConsoleSink();
    explicit ConsoleSink(Output output);

    void write(const LogRecord& record) noexcept;

    [[nodiscard]] static std::string formatLine(const LogRecord& record);
    // One whole line per write, so lines from several threads do not interleave.
    [[nodiscard]] static Output standardError();

private:
    Output m_output;
};

} // namespace qv::diagnostics
