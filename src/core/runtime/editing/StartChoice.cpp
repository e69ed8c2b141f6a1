/*
 * Carries out the operator's choice of when an approved proposal becomes the next round. Both
 * choices run in one envelope step and pass the same approval and changeover checks, then differ
 * in what they write. Starting now saves an approved checkpoint and the pending proposal, then
 * runs RoundAcceptance in the same transaction, so both saves must come before it. Starting after
 * the changeover only stores a checkpoint with a new deadline and lock. Either way the checkpoint
 * loses its editing session and gains an approval record.
 */
#include "StartChoice.h"

#include "runtime/TimerRuntime.h"
#include "runtime/editing/ApprovalCheck.h"
#include "runtime/proposals/RoundAcceptance.h"

#include <algorithm>

namespace qv::runtime {

namespace {

using domain::RuntimePhase;

// The reason code travels in the error's details because one ErrorCode covers several cases:
// EVENT_PAUSED and ROUND_NOT_FINISHED both arrive as INVALID_RUNTIME_STATE.
Error withReason(ErrorCode code, std::string message, std::string reason)
{
    return Error::of(code, std::move(message), Json{{"reasonCode", std::move(reason)}});
}

// The first value present wins, in the order reason code, hold reason, skip reason, so a result
// with both a hold and a skip reason reports the hold.
std::string startFailureReason(const RoundStartResult& started)
{
    if (started.reasonCode)
        return *started.reasonCode;
    if (started.holdReason)
        return std::string(domain::enumName(*started.holdReason));
    return started.skipReason.value_or("ROUND_NOT_STARTED");
}

} // namespace

std::vector<CommandWarning> adviceWarnings(const std::vector<std::string>& advice)
{
    std::vector<CommandWarning> warnings;
    for (const auto& message : advice)
        warnings.push_back({WarningCode::MATCHING_ADVICE, message, Json::object()});
    return warnings;
}

domain::RoundCompleteness approvalRecord(const EventState& state, std::int64_t checkedRevision)
{
    domain::RoundCompleteness approved;
    // The state must hold a pending proposal, since it is dereferenced unchecked. The record names
    // both its id and its generation key, tying the approval to that one proposal.
    approved.generationKey = state.pendingProposal->generationKey;
    approved.checkedRevision = checkedRevision;
    approved.outcome = domain::CompletenessOutcome::ALREADY_FULL;
    approved.approvedProposalId = state.pendingProposal->id;
    return approved;
}

Result<void> requireChangeover(const EventState& state)
{
    // Games are checked before the phase, so a paused night with a game still on court reports
    // CURRENT_ROUND_PLAYING, not EVENT_PAUSED. With no games this is false.
    const bool playing = std::any_of(state.games.begin(), state.games.end(), [](const auto& game) {
        return game.status == domain::GameStatus::PLAYING;
    });
    if (playing)
        return withReason(
            ErrorCode::PROPOSAL_INVALID,
            "The current round must finish before starting changeover or another round.",
            "CURRENT_ROUND_PLAYING");
    const RuntimePhase phase = state.runtime->phase;
    if (phase != RuntimePhase::CHANGEOVER)
        return withReason(ErrorCode::INVALID_RUNTIME_STATE,
                          "Resume or repair the timer before starting the next round.",
                          phase == RuntimePhase::PAUSED ? "EVENT_PAUSED" : "ROUND_NOT_FINISHED");
    return success();
}

Result<ProposalEditingResult> startApprovedRound(EditingEnvelope::Step& step,
                                                 const ProposalEditingRequest& request,
                                                 std::vector<CommandWarning> warnings)
{
    const auto& env = step.envelope.environment();
    if (auto ready = requireChangeover(step.state); !ready)
        return ready.error();
    auto guarded = step.guard();
    if (!guarded)
        return guarded.error();
    const EventState& state = *guarded;
    // Read before anything is saved or started, because the start clears this flag and the old
    // value is needed to restore it afterwards.
    const bool startWasHeld = state.runtime->autoStartPaused;

    // The round counts as approved, checked and locked at the revision the start is read at,
    // so the operator's start finds a fresh check and a locked proposal.
    const domain::Instant now = env.now();
    domain::RuntimeCheckpoint approved = *state.runtime;
    approved.proposalEditing.reset();
    approved.nextRoundStartsAt = now;
    approved.nextRoundLockedAt = now;
    approved.completeness = approvalRecord(state, state.revision);
    approved.revision = state.revision;
    approved.updatedAt = now;
    domain::PendingProposal pending = *state.pendingProposal;
    pending.baseRevision = request.expectedRevision;
    auto& store = env.persistence;
    if (auto saved = store.pendingProposals.save(pending, step.transaction); !saved)
        return saved.error();
    if (auto saved = store.runtimeCheckpoints.save(approved, step.transaction); !saved)
        return saved.error();

    // Kept as a named local because the start request holds only its address, so it must live
    // until accept returns.
    const NestedStep nested = step.nested();
    RoundStartRequest start{
        request.actorUserId, request.eventId, &step.envelope.operation(), &nested};
    auto started = RoundAcceptance(env, nullptr, step.envelope.control()).accept(start);
    if (!started)
        return step.nestedFailure(started.error());
    // A result without an error is not yet a started round: a hold or a skip also comes back this
    // way and has to be turned into a failure here.
    if (started->status != RoundStartStatus::STARTED)
        return withReason(ErrorCode::PROPOSAL_INVALID,
                          "The approved round could not start.",
                          startFailureReason(*started));
    if (auto controlled = step.stillInControl(); !controlled)
        return controlled.error();

    // The checkpoint is read again because the start has moved it on. Saving the earlier approved
    // copy instead would overwrite the started round's state.
    auto runtime = store.runtimeCheckpoints.findByEvent(request.eventId, step.transaction);
    if (!runtime)
        return runtime.error();
    if (!runtime->has_value())
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                         "Proposal editing requires a usable Club Event timer.");
    domain::RuntimeCheckpoint playing = **runtime;
    // Starting a round drops the hold on the automatic start; the operator who held it still
    // holds it.
    if (startWasHeld && !playing.autoStartPaused) {
        playing.autoStartPaused = true;
        if (auto saved = store.runtimeCheckpoints.save(playing, step.transaction); !saved)
            return saved.error();
    }
    ProposalEditingResult result;
    result.status = EditingCommandStatus::STARTED;
    // Relies on a STARTED result carrying a revision; the optional is not tested.
    result.revision = *started->revision;
    result.runtime = std::move(playing);
    result.gameIds = started->gameIds;
    result.warnings = std::move(warnings);
    return result;
}

Result<ProposalEditingResult>
ProposalEditing::resolveProposalStartChoice(const StartChoiceRequest& request) const
{
    EditingEnvelope envelope(
        m_environment, m_control, request, &request.editingSessionId, "resolveProposalStartChoice");
    // Recorded before the step runs, so the facts hold the choice even when a check below refuses
    // it.
    envelope.facts().startChoice = std::string(domain::enumName(request.startChoice));
    return envelope.run([&](EditingEnvelope::Step& step) -> Result<ProposalEditingResult> {
        const EventState& state = step.state;
        if (state.runtime->proposalEditing->status
            != domain::ProposalEditingStatus::AWAITING_START_CHOICE)
            return withReason(ErrorCode::INVALID_RUNTIME_STATE,
                              "Approve the draft before choosing when to start.",
                              "START_CHOICE_NOT_REQUIRED");
        // Rejects enum values outside the two known choices, so whatever passes the START_NOW
        // branch below can only be START_AFTER_CHANGEOVER.
        if (request.startChoice != StartChoice::START_NOW
            && request.startChoice != StartChoice::START_AFTER_CHANGEOVER)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "Unknown start choice.");
        DraftValidationFacts facts;
        auto advice = checkApproval(m_environment, m_executor, state, envelope.operation(), &facts);
        if (!advice)
            return advice.error();
        envelope.facts().warningCodes = facts.warningCodes;
        if (request.startChoice == StartChoice::START_NOW)
            return startApprovedRound(step, request, adviceWarnings(*advice));

        // The immediate start makes this check itself. Here too it follows the approval check, so
        // a draft that fails approval is reported first.
        if (auto ready = requireChangeover(state); !ready)
            return ready.error();
        const domain::Instant now = m_environment.now();
        // The full changeover is counted from the moment of the choice, not from any earlier
        // deadline: with 180 seconds, a choice made at 20:00:00 schedules the start for 20:03:00.
        auto startsAt = deadlineAfter(now, state.clubEventSnapshot->changeoverDurationSeconds);
        if (!startsAt)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             std::string(kInvalidDeadlineMessage));
        domain::RuntimeCheckpoint scheduled = *state.runtime;
        scheduled.proposalEditing.reset();
        scheduled.nextRoundStartsAt = *startsAt;
        scheduled.nextRoundLockedAt = now;
        // The check is recorded one revision past the one the command expected, so a request at
        // revision 7 records 8. The immediate start records the current revision instead.
        scheduled.completeness = approvalRecord(state, request.expectedRevision + 1);
        auto stored = step.storeRuntime(std::move(scheduled));
        if (!stored)
            return stored.error();
        ProposalEditingResult result;
        result.status = EditingCommandStatus::SCHEDULED;
        // Taken before the next line moves the stored checkpoint away.
        result.revision = stored->revision;
        result.runtime = std::move(*stored);
        result.warnings = adviceWarnings(*advice);
        return result;
    });
}

} // namespace qv::runtime
