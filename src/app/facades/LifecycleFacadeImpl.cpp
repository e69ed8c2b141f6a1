/*
 * Lets the operator continue or recover the event shown in this window. Both entry points check in
 * the same order: an event must be shown, its revision must equal the one the operator acted on,
 * and this window must control it. Continuing then runs through the event controller's runMutation
 * and must be followed by a successful refresh. Recovery branches by action: editing and
 * rebuilding go through the proposal editing commands, resuming through ClubEventLifecycle, and
 * the rest through LifecycleRecovery. Control is also handed down as a check, so the runtime code
 * can ask again while it works.
 */
#include "facades/LifecycleFacadeImpl.h"

#include "facades/ProposalEditingFacadeImpl.h"
#include "runtime/ClubEventLifecycle.h"
#include "runtime/recovery/RecoveryAssessment.h"
#include "window/WindowController.h"

#include <exception>

namespace qv::app {

namespace {

// Serves two cases: no session is available, or the session has no open event.
const QString kSignIn = QStringLiteral("Sign in to operate this Event.");

// Gives the runtime code a way to ask about control without knowing the event controller. Nothing
// is cached: each call asks the controller again, so control lost during a long operation shows up
// in the next answer.
class ControlCheck final : public runtime::EventControlCheck
{
public:
    explicit ControlCheck(runtime::EventController& controller)
        : m_controller(controller)
    {}
    [[nodiscard]] bool stillControls(std::string_view eventId) const override
    {
        return m_controller.isController(std::string(eventId));
    }

private:
    // Held by reference, so the controller must outlive the check. Both users create the check on
    // the stack inside the task that uses it.
    runtime::EventController& m_controller;
};

// The open event as this window shows it, or nothing when there is none.
const runtime::EventState* shownEvent(const ServiceSession& s)
{
    if (!s.eventSession || !s.eventSession->state().openEvent)
        return nullptr;
    // Points into the session's state, so the pointer should not be kept across a refresh; callers
    // fetch it again afterwards or copy what they need first.
    return &*s.eventSession->state().openEvent;
}

// Reads the open event again; whether the window now shows at least `revision`.
bool refreshTo(ServiceSession& s, std::int64_t revision)
{
    // The event session is not tested for null here, so this may only be called once shownEvent
    // has found an event.
    s.eventSession->refresh();
    const auto& state = s.eventSession->state();
    // A later revision is accepted too, since another change may have followed. For a wanted
    // revision of 12, a state at 12 or 13 passes, while 11, a refresh error or no open event
    // fails.
    return !state.refreshError && state.openEvent && state.openEvent->revision >= revision;
}

// Edit and Rebuild open proposal editing on the board (a rebuild also asks matching for a fresh
// draft inside the session) and answer with the records as they are afterwards.
Result<runtime::RecoveryActionResult>
editNextRound(ServiceSession& s, const ui::board::EventRef& event, bool rebuild)
{
    // Offered only as the records allow (a pending proposal, a timer that is not held), like
    // every other recovery action.
    if (const runtime::EventState* shown = shownEvent(s)) {
        const auto availability = runtime::assessRecovery(*shown,
                                                          s.services.environment().clock.nowMs(),
                                                          runtime::DeadlineAssessment::OPERATOR)
                                      .action(rebuild ? runtime::RecoveryAction::REBUILD_NEXT_ROUND
                                                      : runtime::RecoveryAction::EDIT_NEXT_ROUND);
        // The reason code from the assessment is passed along in the error details, with
        // RECOVERY_REQUIRED standing in when the assessment gives none.
        if (!availability.available)
            return Error::of(
                ErrorCode::RECOVERY_REQUIRED,
                "This action is unavailable for the current Event state.",
                Json{{"reasonCode", availability.reasonCode.value_or("RECOVERY_REQUIRED")}});
    }
    // Editing has to be open before a rebuild, which works on the draft inside that editing
    // session.
    auto begun = editing_commands::begin(s, event, domain::EditingEntrySource::LIFECYCLE_DRAWER);
    if (!begun)
        return begun.error();
    std::int64_t revision = begun->revision;
    if (rebuild) {
        // The rebuild must name the revision that begin answered, because opening the editing may
        // have moved the event on. If 7 was expected and begin answers 8, the rebuild is sent with
        // 8; should it answer 9, the operator gets revision 9 with changed set.
        auto rebuilt = editing_commands::rebuild(s, {event.eventId, revision});
        if (!rebuilt)
            return rebuilt.error();
        revision = rebuilt->revision;
    }
    runtime::RecoveryActionResult answer;
    answer.revision = revision;
    // Stays false when the editing was opened without moving the revision and no rebuild moved it
    // either.
    answer.changed = revision != event.expectedRevision;
    // The event is fetched again so that the assessment describes the records after the commands.
    // Without a shown event the assessment keeps its default.
    if (const runtime::EventState* now = shownEvent(s))
        answer.assessment = runtime::assessRecovery(
            *now, s.services.environment().clock.nowMs(), runtime::DeadlineAssessment::OPERATOR);
    return answer;
}

} // namespace

LifecycleFacadeImpl::LifecycleFacadeImpl(WindowController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{}

void LifecycleFacadeImpl::continueEvent(std::int64_t expectedRevision,
                                        std::optional<runtime::Confirmation> confirmation,
                                        Done<runtime::ContinuationOutcome> done)
{
    m_controller.withSession<runtime::ContinuationOutcome>(
        this,
        kSignIn,
        [expectedRevision,
         confirmation](ServiceSession& s) -> Result<runtime::ContinuationOutcome> {
            const runtime::EventState* shown = shownEvent(s);
            if (!shown)
                return Error::of(ErrorCode::AUTHENTICATION_REQUIRED, kSignIn.toStdString());
            // Copied because the refreshes below may replace the state that shown points into,
            // while the id is still needed.
            const std::string eventId = shown->event.id;
            // Any difference refuses, not just a newer revision, since the confirmation belongs to
            // exactly the state the operator saw. The refresh lets the window show the current
            // state along with the refusal.
            if (shown->revision != expectedRevision) {
                s.eventSession->refresh();
                return Error::of(ErrorCode::STALE_REVISION,
                                 "The Event changed. Review its current state before confirming.");
            }
            auto& controller = s.services.eventController();
            if (!controller.isController(eventId))
                return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                 "Only the controlling operator can continue this Event.");

            ControlCheck control(controller);
            runtime::ContinuationRequest request;
            request.actorUserId = s.actorUserId;
            request.eventId = eventId;
            request.expectedRevision = expectedRevision;
            request.confirmation = confirmation;
            request.controllerMode = runtime::ControlMode::CONTROLLER;
            // Asks the controller at the moment of the call, unlike the test above, which only
            // covers the time before the work begins. The id is captured by value, so the callback
            // doesn't depend on the local string.
            request.controllerStillActive = [&controller, eventId] {
                return controller.isController(eventId);
            };
            // Only a starting value, needed because the result is declared outside the try block.
            // The mutation overwrites it, or the catch returns its own error.
            Result<runtime::ContinuationOutcome> result = Error::of(ErrorCode::PERSISTENCE_ERROR);
            try {
                result = controller.runMutation<runtime::ContinuationOutcome>(eventId, [&] {
                    return runtime::EventContinuation(
                               s.services.environment(), s.services.matchingExecutor(), control)
                        .continueEvent(request);
                });
            } catch (const std::exception&) {
                // An exception leaves open whether the continuation was saved. The session is
                // therefore read again, and the message asks for a refresh before another attempt
                // instead of claiming that nothing happened.
                s.eventSession->refresh();
                return Error::of(
                    ErrorCode::PERSISTENCE_ERROR,
                    "Continuation could not be confirmed. Refresh the Event before trying again.");
            }
            // A saved continuation must be visible at its own revision: after a save at 15, a
            // session still at 14 counts as not loaded. After a refusal there is no revision to
            // reach, so 0 asks only for a successful read.
            const std::int64_t wanted = result ? result->revision : 0;
            if (!refreshTo(s, wanted)) {
                // The two failures are kept apart because the next step differs. Here the change
                // is already stored, and the committed revision in the details lets the caller
                // know that, so the operator doesn't simply repeat it.
                if (result)
                    return Error::of(ErrorCode::QUERY_FAILED,
                                     "Continuation was saved, but the updated Event could not be "
                                     "loaded. Refresh before "
                                     "taking another action.",
                                     Json{{"committedRevision", result->revision}});
                return Error::of(
                    ErrorCode::QUERY_FAILED,
                    "The updated Event could not be loaded. Refresh before confirming again.");
            }
            // This may still be a refusal from the mutation; the window then already shows the
            // event as last read.
            return result;
        },
        std::move(done));
}

void LifecycleFacadeImpl::execute(runtime::RecoveryAction action,
                                  std::int64_t expectedRevision,
                                  Done<runtime::RecoveryActionResult> done)
{
    m_controller.withSession<runtime::RecoveryActionResult>(
        this,
        kSignIn,
        [action, expectedRevision](ServiceSession& s) -> Result<runtime::RecoveryActionResult> {
            const runtime::EventState* shown = shownEvent(s);
            if (!shown)
                return Error::of(ErrorCode::AUTHENTICATION_REQUIRED, kSignIn.toStdString());
            const std::string eventId = shown->event.id;
            if (shown->revision != expectedRevision)
                return Error::of(ErrorCode::STALE_REVISION,
                                 "The Event changed. Review its current state and try again.");
            auto& controller = s.services.eventController();
            if (!controller.isController(eventId))
                return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                 "Only the controlling operator can perform this action.");

            using runtime::RecoveryAction;
            // Both actions leave before the general path below, because they open proposal editing
            // on the board instead of running a recovery action.
            if (action == RecoveryAction::EDIT_NEXT_ROUND
                || action == RecoveryAction::REBUILD_NEXT_ROUND)
                return editNextRound(
                    s, {eventId, expectedRevision}, action == RecoveryAction::REBUILD_NEXT_ROUND);
            if (action == RecoveryAction::RESUME_EVENT) {
                runtime::EventRequest request{s.actorUserId, eventId, expectedRevision};
                auto resumed = controller.runMutation<runtime::TimerCommandResult>(eventId, [&] {
                    return runtime::ClubEventLifecycle(s.services.environment())
                        .resumeEvent(request);
                });
                if (!resumed)
                    return resumed.error();
                // The refresh has to come before the assessment, which would otherwise describe
                // the event as it was before resuming.
                s.eventSession->refresh();
                runtime::RecoveryActionResult answer;
                answer.revision = resumed->revision;
                // If 20 was expected and the command answers 21, something changed; an answer of
                // 20 means the event was left as it was.
                answer.changed = resumed->revision != expectedRevision;
                if (const runtime::EventState* now = shownEvent(s))
                    answer.assessment =
                        runtime::assessRecovery(*now,
                                                s.services.environment().clock.nowMs(),
                                                runtime::DeadlineAssessment::OPERATOR);
                return answer;
            }
            if (action == RecoveryAction::START_NEXT_ROUND_NOW) {
                const auto& runtime = shown->runtime;
                // An approval counts only for the proposal now pending. If the approval names "p1"
                // and the pending proposal is "p2", the start is refused, as it is when the
                // proposal, the runtime record or its completeness is absent.
                const bool approved =
                    shown->pendingProposal && runtime && runtime->completeness
                    && runtime->completeness->approvedProposalId == shown->pendingProposal->id;
                if (!approved)
                    return Error::of(ErrorCode::PROPOSAL_INVALID,
                                     "Edit and approve the next proposal before starting it.");
            }

            // The remaining actions arrive here, including an immediate start whose proposal
            // passed the approval test.
            ControlCheck control(controller);
            runtime::RecoveryActionRequest request;
            request.actorUserId = s.actorUserId;
            request.eventId = eventId;
            request.expectedRevision = expectedRevision;
            request.action = action;
            request.controllerMode = runtime::ControlMode::CONTROLLER;
            request.controllerStillActive = [&controller, eventId] {
                return controller.isController(eventId);
            };
            Result<runtime::RecoveryActionResult> result = Error::of(ErrorCode::PERSISTENCE_ERROR);
            try {
                result = controller.runMutation<runtime::RecoveryActionResult>(eventId, [&] {
                    return runtime::LifecycleRecovery(
                               s.services.environment(), s.services.matchingExecutor(), control)
                        .execute(request);
                });
            } catch (const std::exception&) {
                // The exception is turned into an ordinary error here, so it doesn't leave the
                // task and the operator gets a message to act on.
                return Error::of(ErrorCode::PERSISTENCE_ERROR,
                                 "Recovery could not be saved. Refresh and try again; previous "
                                 "records are preserved.");
            }
            // After a success or a stale refusal the revision on screen may be out of date, so the
            // event is read again before the answer goes out. Other refusals return without
            // another read.
            if (result || result.error().code == ErrorCode::STALE_REVISION)
                s.eventSession->refresh();
            return result;
        },
        std::move(done));
}

} // namespace qv::app
