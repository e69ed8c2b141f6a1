/*
 * Runs the four clock commands of a timed night through one shared path. The public methods only
 * choose an Action and call change, which checks the permission, event, mode and revision, asks a
 * transition function for the new clock and stores it under the next revision, all within one
 * transaction. A transition that reports no change ends early with nothing saved. Success and
 * failure are both logged once the transaction has ended.
 */
#include "ClubEventLifecycle.h"

#include "runtime/EventCommand.h"
#include "runtime/TimerRuntime.h"

namespace qv::runtime {

// These names go into the log context. The switch has no default, so a compiler that checks enum
// switches can point out an Action added without a name.
const char* ClubEventLifecycle::nameOf(Action action)
{
    switch (action) {
    case Action::PAUSE:
        return "PAUSE";
    case Action::RESUME:
        return "RESUME";
    case Action::PAUSE_AUTO:
        return "PAUSE_AUTO";
    case Action::RESUME_AUTO:
        return "RESUME_AUTO";
    }
    return "PAUSE";
}

Result<TimerCommandResult> ClubEventLifecycle::pauseEvent(const EventRequest& request) const
{
    return change(request, Action::PAUSE);
}

Result<TimerCommandResult> ClubEventLifecycle::resumeEvent(const EventRequest& request) const
{
    return change(request, Action::RESUME);
}

Result<TimerCommandResult> ClubEventLifecycle::pauseAutoStart(const EventRequest& request,
                                                              bool paused) const
{
    return change(request, paused ? Action::PAUSE_AUTO : Action::RESUME_AUTO);
}

Result<TimerCommandResult> ClubEventLifecycle::change(const EventRequest& request,
                                                      Action action) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    const std::string actionName = nameOf(action);
    CommandLog log(env, "club-event");

    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<TimerCommandResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event = requireRunningEvent(
                env, request.eventId, tx, "A running Timer-Based Event is required.");
            if (!event)
                return event.error();
            // The mode is tested separately but fails with the same code and message, so a caller
            // sees one answer for both cases.
            if (event->mode != domain::EventMode::TIMER_BASED)
                return Error::of(ErrorCode::EVENT_NOT_RUNNING,
                                 "A running Timer-Based Event is required.");
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto stored = store.runtimeCheckpoints.findByEvent(request.eventId, tx);
            if (!stored)
                return stored.error();
            if (!stored->has_value())
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "The Event timer is missing.");

            // One reading of the time serves the transition and the expiry test below, so both
            // judge the same instant.
            const domain::Instant now = env.now();
            const domain::RuntimeCheckpoint& runtime = **stored;
            // The last branch serves both automatic start actions, with true meaning hold. A new
            // Action would land there as a release unless it gets its own branch.
            auto moved = action == Action::PAUSE ? pauseRuntime(runtime, now)
                         : action == Action::RESUME
                             ? resumeRuntime(runtime, now)
                             : holdAutomaticStart(runtime, action == Action::PAUSE_AUTO, now);
            if (!moved) {
                Error failure = std::move(moved).error();
                if (failure.message.empty())
                    failure.message = "Invalid timer transition.";
                return failure;
            }
            TimerCommandResult result;
            result.revision = *revision;
            result.changed = moved->changed;
            result.runtime = std::move(moved->runtime);
            // Leaving before advanceRevision keeps the revision, so other callers'
            // expectedRevision stays valid after a command without effect.
            if (!result.changed)
                return result;

            // A start time that passed during the hold would otherwise be stored as already due.
            // With a start at 20:00:00, a release at 20:00:30 and a changeover of 60 seconds, the
            // new start is 20:01:00. A start exactly at now counts as passed, while one still
            // ahead is kept.
            if (action == Action::RESUME_AUTO && result.runtime.nextRoundStartsAt
                && *result.runtime.nextRoundStartsAt <= now) {
                // The timer configuration is optional even in a TIMER_BASED event, so it is tested
                // before it is read.
                if (!event->configuration.timer)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                     "Timer-Based configuration is required.");
                auto fresh =
                    deadlineAfter(now, event->configuration.timer->changeoverDurationSeconds);
                if (!fresh)
                    return fresh.error();
                result.runtime.nextRoundStartsAt = *fresh;
            }
            // The revision moves before the save because the checkpoint stores the new number
            // itself; the event and its clock then agree.
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            result.revision = *next;
            result.runtime.revision = *next;
            if (auto saved = store.runtimeCheckpoints.save(result.runtime, tx); !saved)
                return saved.error();
            return result;
        },
        log.operation());

    const Json context{
        {"eventId", request.eventId}, {"actorUserId", request.actorUserId}, {"action", actionName}};
    if (!done) {
        log.failed("club_event.lifecycle_failed", done.error(), context);
        return done;
    }
    Json success = context;
    success["changed"] = done->changed;
    success["revision"] = done->revision;
    success["phase"] = std::string(domain::enumName(done->runtime.phase));
    if (done->runtime.nextRoundStartsAt)
        success["nextRoundStartsAt"] = *done->runtime.nextRoundStartsAt;
    success["durationMs"] = log.durationMs();
    log.log(diagnostics::LogLevel::INFO, "club_event.lifecycle_changed", std::move(success));
    return done;
}

} // namespace qv::runtime
