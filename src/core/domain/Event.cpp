/*
 * Builds events and moves them through their lifecycle. createEvent turns checked input into a
 * draft; the three transitions each check the instant, then the status, then the order in time,
 * and only then change a copy. The event passed in stays untouched, so a refused transition leaves
 * nothing to undo. Transitions carry the revision over unchanged.
 */
#include "Event.h"

#include "foundation/SafeInteger.h"

namespace qv::domain {

Result<std::string> normaliseEventName(std::string_view name)
{
    return requireName(name, "event name must not be blank");
}

Result<Event> createEvent(const NewEvent& input)
{
    if (auto id = requireId(IdentifierKind::Event, input.id); !id)
        return id.error();
    auto name = normaliseEventName(input.name);
    if (!name)
        return name.error();
    auto configuration = validateEventConfiguration(input.configuration);
    if (!configuration)
        return configuration.error();
    // An absent fee passes and stays absent, which is different from a fee of 0.
    if (input.feeMinor && !isSafeNonNegative(*input.feeMinor))
        return ruleError("event fee must be a non-negative integer");
    // The configuration's mode follows from whether it holds timer settings, so GAME_BASED input
    // with a timer is refused here.
    if (input.mode != configuration->mode())
        return ruleError("event mode must match configuration mode");
    if (auto created = requireInstant(input.createdAt); !created)
        return created.error();

    Event event;
    event.id = input.id;
    event.name = std::move(name).value();
    event.mode = input.mode;
    event.format = input.format;
    event.status = EventStatus::DRAFT;
    event.configuration = std::move(configuration).value();
    event.feeMinor = input.feeMinor;
    event.createdAt = input.createdAt;
    event.revision = 0;
    return event;
}

Result<Event> startEvent(const Event& event, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    if (event.status != EventStatus::DRAFT)
        return ruleError("only a draft event can be started");
    // Equal instants are allowed: an event created at 1000 may start at 1000 but not at 999.
    if (at < event.createdAt)
        return ruleError("event cannot start before it was created");
    Event started = event;
    started.status = EventStatus::RUNNING;
    started.startedAt = at;
    return started;
}

Result<Event> finishEvent(const Event& event, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    // Testing startedAt here also guards the dereference below, because the status alone does not
    // guarantee that the optional holds a value.
    if (event.status != EventStatus::RUNNING || !event.startedAt)
        return ruleError("only a running event can be finished");
    if (at < *event.startedAt)
        return ruleError("event cannot finish before it started");
    Event finished = event;
    finished.status = EventStatus::FINISHED;
    finished.finishedAt = at;
    return finished;
}

Result<Event> cancelEvent(const Event& event, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    if (event.status != EventStatus::DRAFT && event.status != EventStatus::RUNNING)
        return ruleError("only a draft or running event can be cancelled");
    // The bound is the latest step reached: a draft created at 1000 can be cancelled from 1000 on,
    // but once started at 5000 it refuses 4999.
    if (at < event.startedAt.value_or(event.createdAt))
        return ruleError("event cannot be cancelled before its current lifecycle");
    // startedAt survives in the copy, so a cancelled event still shows whether it had begun.
    Event cancelled = event;
    cancelled.status = EventStatus::CANCELLED;
    cancelled.cancelledAt = at;
    return cancelled;
}

} // namespace qv::domain
