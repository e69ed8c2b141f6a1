/*
 * Checks, with reads made in the command's transaction, that an editing request may still act on
 * its event, and hands back the state it read. The checks run from the actor, through control and
 * the revision, to the event, its timer, the pending proposal and the session, and the first to
 * fail decides the error. Their order matters, because later checks dereference what earlier ones
 * have established.
 */
#include "EditingGuard.h"

#include "runtime/ControlGuards.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"

namespace qv::runtime {

using domain::RuntimePhase;

namespace {

Error stale(std::string message)
{
    return Error::of(ErrorCode::PROPOSAL_STALE, std::move(message));
}

} // namespace

bool RequestControl::stillControls(std::string_view eventId) const
{
    // The request's predicate is asked only when the window says yes. An empty predicate counts as
    // yes and must be tested first, since calling an empty std::function throws.
    return m_window.stillControls(eventId) && (!m_stillActive || m_stillActive());
}

RuntimePhase effectivePhase(const domain::RuntimeCheckpoint& runtime)
{
    // PAUSED without a recorded pausedFromPhase stays PAUSED, so a caller comparing with READY
    // sees a night that is not READY.
    if (runtime.phase == RuntimePhase::PAUSED && runtime.pausedFromPhase)
        return *runtime.pausedFromPhase;
    return runtime.phase;
}

Result<EventState> guardSession(const services::ServiceEnvironment& environment,
                                const ProposalEditingRequest& request,
                                const std::string* sessionId,
                                const RequestControl& control,
                                const persistence::Transaction& transaction)
{
    auto actor = services::authorizeActor(
        environment, request.actorUserId, domain::Permission::OPERATE_EVENT, transaction);
    if (!actor)
        return actor.error();
    const auto stillActive = [&] { return control.stillControls(request.eventId); };
    if (auto controlled = requireControl(request.controllerMode, stillActive); !controlled)
        return controlled.error();

    auto event = findEvent(environment, request.eventId, transaction);
    if (!event)
        return event.error();
    if (!event->has_value())
        return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
    if (auto revision =
            requireRevision(environment, request.eventId, request.expectedRevision, transaction);
        !revision)
        return revision.error();

    auto read = EventReader(environment).openEventIn(request.eventId, transaction);
    if (!read)
        return read.error();
    const EventState& state = *read;
    if (state.event.status != domain::EventStatus::RUNNING)
        return Error::of(ErrorCode::EVENT_NOT_RUNNING,
                         "Proposal editing requires a running Event.");
    // Once this has passed, state.runtime is set; the lines below and the command bodies
    // dereference it without asking again.
    if (state.event.mode != domain::EventMode::TIMER_BASED || !state.event.configuration.timer
        || !state.isClubNight() || !state.runtime || state.runtime->phase == RuntimePhase::HOLD)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                         "Proposal editing requires a usable Club Event timer.");
    if (!state.pendingProposal || state.pendingProposal->round() == nullptr)
        return Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND,
                         "Generate an upcoming round before editing.");

    const auto& runtime = *state.runtime;
    // In READY the proposal's key is enough; in another effective phase the timer's key must match
    // too. With request and proposal at key A and the timer at B, a READY night passes and one
    // paused from another phase is refused.
    if (state.pendingProposal->generationKey != request.generationKey
        || (effectivePhase(runtime) != RuntimePhase::READY
            && runtime.nextPickGenerationKey != request.generationKey))
        return stale("The target next-round generation has changed.");
    const auto& session = runtime.proposalEditing;
    if (sessionId
        && (!session || session->sessionId != *sessionId
            || session->generationKey != request.generationKey))
        return stale("The proposal editing session has changed.");
    if (session && session->generationKey != request.generationKey)
        return stale("The saved editing session targets another round.");
    // `state`, `runtime` and `session` refer into `read`, so it is moved from only here, after
    // their last use.
    return std::move(*read);
}

} // namespace qv::runtime
