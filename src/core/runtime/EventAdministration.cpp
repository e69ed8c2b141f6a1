/*
 * Moves an event between its lifecycle states. The three public commands differ only in the action
 * they pass to one shared transition, which authorizes, checks the revision and the current
 * status, saves the event and advances the revision in a single transaction. Starting a timed
 * event also stores its first clock checkpoint there, so event and clock are written together.
 * Logging follows once the transaction has answered.
 */
#include "EventAdministration.h"

#include "runtime/EventCommand.h"
#include "runtime/TimerRuntime.h"

namespace qv::runtime {
namespace {

using domain::EventStatus;

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

Result<EventLifecycleResult>
EventAdministration::startEvent(const EventLifecycleRequest& request) const
{
    return transition(request, Action::START);
}

Result<EventLifecycleResult>
EventAdministration::finishEvent(const EventLifecycleRequest& request) const
{
    return transition(request, Action::FINISH);
}

Result<EventLifecycleResult>
EventAdministration::cancelEvent(const EventLifecycleRequest& request) const
{
    return transition(request, Action::CANCEL);
}

Result<EventLifecycleResult> EventAdministration::transition(const EventLifecycleRequest& request,
                                                             Action action) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    const std::string actionName = action == Action::START    ? "START"
                                   : action == Action::FINISH ? "FINISH"
                                                              : "CANCEL";
    CommandLog log(env, "club-event");

    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<EventLifecycleResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            auto found = findEvent(env, request.eventId, tx);
            if (!found)
                return found.error();
            if (!found->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            const domain::Event& event = **found;
            // Comes before the status check, so a caller whose view is outdated learns that first,
            // and not that the action is not allowed.
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();

            // START needs DRAFT, FINISH needs RUNNING, and CANCEL accepts both. Any other status
            // is refused, so an ended event cannot be started or ended again.
            const bool allowed =
                (action == Action::START && event.status == EventStatus::DRAFT)
                || (action == Action::FINISH && event.status == EventStatus::RUNNING)
                || (action == Action::CANCEL
                    && (event.status == EventStatus::DRAFT
                        || event.status == EventStatus::RUNNING));
            // Finishing a draft gives "The draft Event cannot be finished."; the suffix is simply
            // appended, so a new action name must form its past tense with "ed".
            if (!allowed)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "The " + lowerCase(domain::enumName(event.status))
                                     + " Event cannot be " + lowerCase(actionName) + "ed.");

            // Read once so that the event change and the initial clock carry the same instant.
            const domain::Instant now = env.now();
            auto changed = action == Action::START    ? domain::startEvent(event, now)
                           : action == Action::FINISH ? domain::finishEvent(event, now)
                                                      : domain::cancelEvent(event, now);
            if (!changed)
                return changed.error();
            if (auto saved = store.events.save(*changed, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, event.id, *revision, tx);
            if (!next)
                return next.error();
            // Has to follow the revision step, because the checkpoint is created with the new
            // revision. Events in another mode get no checkpoint.
            if (action == Action::START && changed->mode == domain::EventMode::TIMER_BASED) {
                auto runtime = initialRuntime(event.id, *next, now);
                if (!runtime)
                    return runtime.error();
                if (auto saved = store.runtimeCheckpoints.save(*runtime, tx); !saved)
                    return saved.error();
            }
            EventLifecycleResult result;
            result.revision = *next;
            result.event = std::move(*changed);
            // The changed event was built before the revision advanced, so the new number is set
            // on the returned copy by hand.
            result.event.revision = *next;
            return result;
        },
        log.operation());

    const Json context{
        {"eventId", request.eventId}, {"actorUserId", request.actorUserId}, {"action", actionName}};
    if (!done) {
        log.failed("event.transition_failed", done.error(), context);
        return done;
    }
    Json success = context;
    success["revision"] = done->revision;
    success["status"] = std::string(domain::enumName(done->event.status));
    success["durationMs"] = log.durationMs();
    // Finishing and cancelling share one event name; the action and status in the context tell
    // them apart.
    log.log(diagnostics::LogLevel::INFO,
            action == Action::START ? "event.started" : "event.ended",
            std::move(success));
    return done;
}

} // namespace qv::runtime
