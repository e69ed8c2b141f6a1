/*
 * Decides whether a runtime checkpoint is consistent enough to be used, and returns it unchanged
 * if so. The checks run from the inside out: single numbers and instants, the paused-from phase,
 * the nested completeness and editing records, the link between completeness and the runtime, and
 * last the fields each phase requires or forbids. The first failure ends the check, so the order
 * also decides which message a checkpoint with several faults gets. A separate helper sorts hold
 * reasons into those about the proposal and the rest.
 */
#include "RuntimeCheckpoint.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"

#include <array>

namespace qv::domain {
namespace {

Result<void> checkNumbers(const RuntimeCheckpoint& runtime)
{
    if (auto event = requireId(IdentifierKind::Event, runtime.eventId); !event)
        return event;
    // updatedAt is a plain instant, so it is wrapped to give all elements the one type the array
    // needs and let a single loop check them.
    const std::array instants = {runtime.roundStartedAt,
                                 runtime.nextPickAt,
                                 runtime.playingEndsAt,
                                 runtime.nextRoundStartsAt,
                                 runtime.nextPickCompletedAt,
                                 runtime.pausedAt,
                                 std::optional<Instant>(runtime.updatedAt),
                                 runtime.nextRoundLockAt,
                                 runtime.nextRoundLockedAt};
    for (const auto& instant : instants) {
        if (auto valid = requireOptionalInstant(instant); !valid)
            return valid.error();
    }
    if (!isSafeNonNegative(runtime.roundNumber))
        return ruleError("timer runtime round number must be a non-negative integer");
    if (!isSafeNonNegative(runtime.revision))
        return ruleError("timer runtime revision must be a non-negative integer");
    return success();
}

// Dereferences both without a test, so callers must know that both are present. Equal instants
// count as ordered.
bool ordered(const std::optional<Instant>& earlier, const std::optional<Instant>& later)
{
    return *earlier <= *later;
}

Result<void> checkPhase(const RuntimeCheckpoint& runtime)
{
    // Handled ahead of the switch because pause data belongs to this phase alone: both fields are
    // required here, and either one is refused in the other phases.
    if (runtime.phase == RuntimePhase::PAUSED) {
        if (!runtime.pausedAt || !runtime.pausedFromPhase || runtime.holdReason)
            return ruleError("Invalid persisted PAUSED Runtime checkpoint.");
        return success();
    }
    if (runtime.pausedAt || runtime.pausedFromPhase)
        return ruleError("Invalid persisted Runtime pause metadata.");

    switch (runtime.phase) {
    case RuntimePhase::READY:
        if (runtime.roundNumber != 0 || runtime.roundStartedAt || runtime.nextPickAt
            || runtime.playingEndsAt || runtime.nextRoundStartsAt || runtime.nextPickGenerationKey
            || runtime.nextPickCompletedAt || runtime.holdReason)
            return ruleError("Invalid persisted READY Runtime checkpoint.");
        break;
    case RuntimePhase::ROUND_PLAYING: {
        const bool scheduled = runtime.roundStartedAt && runtime.nextPickAt && runtime.playingEndsAt
                               && runtime.nextRoundStartsAt;
        const bool keyed =
            runtime.nextPickGenerationKey && !isBlank(*runtime.nextPickGenerationKey);
        // The order of the tests matters: a missing instant makes !scheduled true and ends the
        // expression before ordered could dereference it. Instants 100, 400, 700, 700 pass, while
        // 100, 800, 700, 900 fail because the next pick would come after play ends.
        if (runtime.roundNumber <= 0 || !scheduled || !keyed || runtime.holdReason
            || !ordered(runtime.roundStartedAt, runtime.nextPickAt)
            || !ordered(runtime.nextPickAt, runtime.playingEndsAt)
            || !ordered(runtime.playingEndsAt, runtime.nextRoundStartsAt))
            return ruleError("Invalid persisted ROUND_PLAYING Runtime checkpoint.");
        break;
    }
    case RuntimePhase::CHANGEOVER:
        if (runtime.roundNumber <= 0 || !runtime.nextRoundStartsAt || runtime.holdReason)
            return ruleError("Invalid persisted CHANGEOVER Runtime checkpoint.");
        break;
    // A reason is all this phase demands; round number, schedule and generation key may be set or
    // not.
    case RuntimePhase::HOLD:
        if (!runtime.holdReason)
            return ruleError("Invalid persisted HOLD Runtime checkpoint.");
        break;
    // Already answered before the switch; the case is listed so that the switch names this phase
    // too.
    case RuntimePhase::PAUSED:
        break;
    }
    return success();
}

} // namespace

// The reasons are spelled out without a default, so a compiler that warns about unhandled
// enumerators can point here when one is added. The final return covers a value that matches no
// case.
bool isProposalHold(HoldReason reason)
{
    switch (reason) {
    case HoldReason::MISSING_PROPOSAL:
    case HoldReason::STALE_PROPOSAL:
    case HoldReason::PLAYER_STATE_CHANGED:
    case HoldReason::COURT_STATE_CHANGED:
    case HoldReason::INVALID_PROPOSAL:
        return true;
    case HoldReason::RECOVERY_REQUIRED:
    case HoldReason::MISSED_ROUND_END:
    case HoldReason::MISSED_ROUND_START:
        return false;
    }
    return false;
}

Result<RuntimeCheckpoint> checkStoredRuntimeCheckpoint(const RuntimeCheckpoint& runtime)
{
    if (auto numbers = checkNumbers(runtime); !numbers)
        return numbers.error();
    // A night is only ever paused from one of the three phases that move by themselves.
    if (runtime.pausedFromPhase && *runtime.pausedFromPhase != RuntimePhase::READY
        && *runtime.pausedFromPhase != RuntimePhase::ROUND_PLAYING
        && *runtime.pausedFromPhase != RuntimePhase::CHANGEOVER)
        return ruleError("Invalid persisted paused_from_phase.");
    if (runtime.completeness) {
        if (auto valid = validateRoundCompleteness(*runtime.completeness); !valid)
            return valid.error();
    }
    if (runtime.proposalEditing) {
        if (auto valid = validateProposalEditingState(*runtime.proposalEditing); !valid)
            return valid.error();
    }

    // Completeness speaks about the upcoming round of the current one, verified at a revision
    // the runtime has already reached.
    if (const auto& completeness = runtime.completeness) {
        // The generation key is tested for presence before it is dereferenced, so completeness
        // without a key on the runtime is refused.
        const bool currentRound = runtime.phase != RuntimePhase::READY
                                  && runtime.nextPickGenerationKey
                                  && completeness->generationKey == *runtime.nextPickGenerationKey;
        // With the runtime at revision 12, a check at 12 or 10 passes and one at 13 does not. A
        // blocked record carries no revision and passes this part.
        const bool reached =
            !completeness->checkedRevision || *completeness->checkedRevision <= runtime.revision;
        if (!currentRound || !reached)
            return ruleError("Invalid persisted round completeness generation or revision.");
    }
    // Runs last, so a READY checkpoint that carries completeness gets the completeness message
    // above, even if it also breaks the READY rules.
    if (auto phase = checkPhase(runtime); !phase)
        return phase.error();
    return runtime;
}

} // namespace qv::domain
