/*
 * Fills editing requests from an event state the caller already holds, and answers from the timer
 * record whether an approval is late or a start choice is due. Revision and generation key are
 * copied from that state, so a request built from an outdated one carries outdated values, which
 * guardSession compares with the stored event.
 */
#include "EditingRequests.h"

namespace qv::runtime {

namespace {

Error refused(std::string_view message)
{
    return Error::of(ErrorCode::NOT_EVENT_CONTROLLER, std::string(message));
}

} // namespace

Result<ProposalEditingRequest> editingRequestFor(const EventState& state,
                                                 std::string actorUserId,
                                                 ControlMode controllerMode,
                                                 std::function<bool()> controllerStillActive)
{
    if (actorUserId.empty() || !state.pendingProposal)
        return refused(kEditingNeedsProposal);
    ProposalEditingRequest request;
    request.actorUserId = std::move(actorUserId);
    request.eventId = state.event.id;
    request.expectedRevision = state.revision;
    request.generationKey = state.pendingProposal->generationKey;
    request.controllerMode = controllerMode;
    request.controllerStillActive = std::move(controllerStillActive);
    return request;
}

Result<EditingSessionRequest> sessionRequestFor(const EventState& state,
                                                std::string actorUserId,
                                                ControlMode controllerMode,
                                                std::function<bool()> controllerStillActive,
                                                std::string_view missingSession)
{
    // Looked at before the proposal: with both the session and the proposal missing, the caller
    // gets `missingSession`, not kEditingNeedsProposal.
    if (!state.runtime || !state.runtime->proposalEditing)
        return refused(missingSession);
    auto base = editingRequestFor(
        state, std::move(actorUserId), controllerMode, std::move(controllerStillActive));
    if (!base)
        return base.error();
    EditingSessionRequest request;
    // Moves the common fields into the base part in one assignment; the session id lies outside
    // that part and is set separately.
    static_cast<ProposalEditingRequest&>(request) = std::move(*base);
    request.editingSessionId = state.runtime->proposalEditing->sessionId;
    return request;
}

bool isApprovalLate(const domain::RuntimeCheckpoint& runtime, domain::Instant now)
{
    // PAUSED is tested on the phase itself, so a paused night is not late whatever it was paused
    // from. With a start at 20:00, 19:59 is in time and exactly 20:00 is late.
    return runtime.phase != domain::RuntimePhase::READY
           && runtime.phase != domain::RuntimePhase::PAUSED && runtime.nextRoundStartsAt
           && now >= *runtime.nextRoundStartsAt;
}

bool awaitsStartChoice(const domain::RuntimeCheckpoint& runtime)
{
    return runtime.proposalEditing
           && runtime.proposalEditing->status
                  == domain::ProposalEditingStatus::AWAITING_START_CHOICE;
}

} // namespace qv::runtime
