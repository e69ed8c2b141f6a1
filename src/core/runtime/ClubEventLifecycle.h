#pragma once

#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "services/ServiceEnvironment.h"

namespace qv::runtime {

struct TimerCommandResult : CommandOutcome
{
    // The night's clock after the command, at the event's new revision when it changed.
    domain::RuntimeCheckpoint runtime;
};

// Pausing and resuming a timed night's clock, and holding its automatic start during a
// changeover (OPERATE_EVENT). Pausing a paused clock, or holding a start that is already held,
// changes nothing and leaves the revision.
class ClubEventLifecycle
{
public:
    explicit ClubEventLifecycle(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    Result<TimerCommandResult> pauseEvent(const EventRequest& request) const;
    // Deadlines still ahead at the pause move later by the time the night stood still.
    Result<TimerCommandResult> resumeEvent(const EventRequest& request) const;
    // `paused` true holds the automatic start of the next round, false releases it. Released
    // after the countdown already ran out, the night gets a fresh full changeover from now.
    Result<TimerCommandResult> pauseAutoStart(const EventRequest& request, bool paused) const;
    // Each fails EVENT_NOT_RUNNING "A running Timer-Based Event is required.", STALE_REVISION,
    // INVALID_RUNTIME_STATE "The Event timer is missing." or the transition's message.

private:
    enum class Action
    {
        PAUSE,
        RESUME,
        PAUSE_AUTO,
        RESUME_AUTO
    };
    static const char* nameOf(Action action);
    Result<TimerCommandResult> change(const EventRequest& request, Action action) const;

    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
