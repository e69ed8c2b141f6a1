#pragma once

#include "diagnostics/LogLevel.h"
#include "foundation/Json.h"
#include "runtime/EventCommand.h"

#include <string>
#include <vector>

namespace qv::runtime {

// Log records of a command that are written only once its outcome is known, so that the
// records of a step that was rolled back never appear as if it had happened.
class HeldBackLog
{
public:
    explicit HeldBackLog(const CommandLog& log)
        : m_log(log)
    {}

    void add(diagnostics::LogLevel level, std::string event, Json context);
    // The command committed: every record is written, in order.
    void commit();
    // The command failed: only records below INFO and warnings are written; the success
    // records of steps that were rolled back are dropped.
    void discard();

private:
    struct Record
    {
        diagnostics::LogLevel level;
        std::string event;
        Json context;
    };
    const CommandLog& m_log;
    std::vector<Record> m_records;
};

} // namespace qv::runtime
