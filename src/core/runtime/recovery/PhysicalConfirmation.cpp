/*
 * Turns the operator's word about what happened on court into a runtime checkpoint in CHANGEOVER.
 * `apply` first checks that the assessment offers the matching recovery action, finishes the games
 * if the round was confirmed as over, and then sets a new changeover on a copy of the repaired
 * runtime. Games are written through the caller's transaction, while the runtime is only returned,
 * so the caller has to store it in that transaction.
 */
#include "PhysicalConfirmation.h"

#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/progression/TimerProgression.h"

namespace qv::runtime {

RecoveryAction confirmationAction(Confirmation confirmation)
{
    return confirmation == Confirmation::ROUND_FINISHED
               ? RecoveryAction::CONFIRM_ROUND_FINISHED
               : RecoveryAction::CONFIRM_NEXT_ROUND_NOT_STARTED;
}

Result<ConfirmedRuntime>
PhysicalConfirmation::apply(const EventState& state,
                            const RecoveryAssessment& assessment,
                            const domain::RuntimeCheckpoint& repaired,
                            Confirmation confirmation,
                            domain::Instant now,
                            bool keepApproval,
                            const persistence::Transaction& transaction) const
{
    const auto& availability = assessment.action(confirmationAction(confirmation));
    if (!availability.available)
        return Error::of(
            ErrorCode::RECOVERY_REQUIRED,
            "This physical confirmation is unavailable.",
            Json{{"reasonCode", availability.reasonCode.value_or("RECOVERY_REQUIRED")}});
    const auto& timer = state.event.configuration.timer;
    if (state.event.mode != domain::EventMode::TIMER_BASED || !timer)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "A timer Event is required.");

    // Works on a copy, so `repaired` can still be read below with its saved end of play.
    ConfirmedRuntime confirmed;
    confirmed.runtime = repaired;
    auto& runtime = confirmed.runtime;
    if (confirmation == Confirmation::ROUND_FINISHED) {
        // Availability guarantees a trusted end of play: the round ended on court when it was
        // due, however long the night stood still since.
        const domain::Instant endedAt = *repaired.playingEndsAt;
        auto finish = finishRound(m_environment, state, endedAt, Revalidate::NO, transaction);
        if (!finish)
            return finish.error();
        confirmed.finishedGames = finish->finishedGames;
        confirmed.applied = std::move(finish->applied);
        // Has to be worked out before the completeness is reset, and counts only when the approval
        // names the pending draft.
        const bool approvalKept =
            keepApproval && state.pendingProposal && hasApprovedFullRound(runtime)
            && runtime.completeness->approvedProposalId == state.pendingProposal->id;
        runtime.nextRoundLockedAt.reset();
        if (!approvalKept)
            runtime.completeness.reset();
    }
    // Counted from now, not from the missed deadline: confirmed at 20:30 with 120 seconds of
    // changeover, the next start is 20:32.
    auto startsAt = deadlineAfter(now, timer->changeoverDurationSeconds);
    if (!startsAt)
        return startsAt.error();
    runtime.phase = domain::RuntimePhase::CHANGEOVER;
    runtime.holdReason.reset();
    runtime.pausedAt.reset();
    runtime.pausedFromPhase.reset();
    // The new start time is shown but not acted on, as the automatic start stays held.
    runtime.autoStartPaused = true;
    runtime.nextRoundStartsAt = *startsAt;
    return confirmed;
}

} // namespace qv::runtime
