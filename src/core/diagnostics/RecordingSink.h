#pragma once

#include "diagnostics/LogRecord.h"

namespace qv::diagnostics {

// Where the logger hands the records the per-event diagnostic recording retains. The recording
// queues and stores them itself; both calls must return at once and never throw, because they
// run on the caller's path.
class RecordingSink
{
public:
    virtual ~RecordingSink() = default;
    virtual void record(const LogRecord& record) noexcept = 0;
    // Follows the configuration's `recordingEnabled` switch.
    virtual void setRecordingEnabled(bool enabled) noexcept = 0;
};

} // namespace qv::diagnostics
