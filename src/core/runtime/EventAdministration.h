#pragma once

#include "domain/Event.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <string>

namespace qv::runtime {

using EventLifecycleRequest = EventRequest;

struct EventLifecycleResult : CommandOutcome
{
    // The event after the change, carrying the new revision.
    domain::Event event;
};

// Starts, finishes and cancels events; an administrator's commands (MANAGE_ORGANISATION), also
// used to end a club night. Finishing or cancelling changes only the event record: its games,
// clock, proposals, dispositions and payments stay as stored, and every command for a running
// event refuses it from then on.
class EventAdministration
{
public:
    explicit EventAdministration(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // A draft starts RUNNING; a timed one gets its READY clock.
    Result<EventLifecycleResult> startEvent(const EventLifecycleRequest& request) const;
    // A running event finishes.
    Result<EventLifecycleResult> finishEvent(const EventLifecycleRequest& request) const;
    // A draft or running event is cancelled.
    Result<EventLifecycleResult> cancelEvent(const EventLifecycleRequest& request) const;
    // Each fails NOT_FOUND "The Event was not found.", STALE_REVISION, or INVALID_RUNTIME_STATE
    // "The {status} Event cannot be {action}ed." with both words in lower case ("The finished
    // Event cannot be canceled.").

private:
    enum class Action
    {
        START,
        FINISH,
        CANCEL
    };
    Result<EventLifecycleResult> transition(const EventLifecycleRequest& request,
                                            Action action) const;

    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
