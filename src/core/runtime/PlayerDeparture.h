#pragma once

#include "foundation/Result.h"
#include "runtime/AttendanceService.h"
#include "services/ServiceEnvironment.h"

namespace qv::runtime {

// A waiting or away player leaves the night from the Club Board: the attendance command, then
// the end of the player's keep-together pairing, so that the partner can be matched again. The
// second step is a command of its own; when it fails the departure still stands and the answer
// carries a PAIRING_NOT_ENDED warning naming the pair, instead of leaving the partner blocked
// without anyone knowing.
class PlayerDeparture
{
public:
    explicit PlayerDeparture(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Fails as AttendanceService::leavePlayer. On success the revision is the one after the
    // last step that committed.
    Result<AttendanceResult> leaveEvent(const AttendanceRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
