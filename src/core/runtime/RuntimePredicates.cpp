/*
 * Answers timing questions about a runtime checkpoint without changing it: which instant the clock
 * acts on next, and whether the lock point, the end of play or an automatic start has gone by. The
 * functions keep no state, so a caller passes the instant and, for the two missed checks, who is
 * asking. Completeness data counts when its generation key matches the checkpoint's current one, a
 * rule that hasApprovedFullRound and isCompletenessBlocked share and through which they steer
 * nextDeadline and isMissedRoundStart.
 */
#include "RuntimePredicates.h"

#include <algorithm>

namespace qv::runtime {
namespace {

using domain::HoldReason;
using domain::RuntimeCheckpoint;
using domain::RuntimePhase;

// How late the live driver may be before a round end or an automatic start counts as missed.
constexpr Instant kLiveRoundEndGraceMs = 1000;
constexpr Instant kLiveRoundStartGraceMs = 5000;

bool holdsWith(const RuntimeCheckpoint& runtime, HoldReason reason)
{
    return runtime.phase == RuntimePhase::HOLD && runtime.holdReason == reason;
}

// Completeness left over from another round carries a different generation key and is ignored.
// When this returns true, runtime.completeness is set, so callers may dereference it.
bool completenessForCurrentRound(const RuntimeCheckpoint& runtime)
{
    return runtime.completeness && runtime.nextPickGenerationKey
           && runtime.completeness->generationKey == *runtime.nextPickGenerationKey;
}

} // namespace

Result<std::optional<Instant>> nextDeadline(const RuntimeCheckpoint& runtime)
{
    switch (runtime.phase) {
    case RuntimePhase::ROUND_PLAYING: {
        if (!runtime.playingEndsAt)
            return domain::ruleError("timer runtime is missing ROUND_PLAYING playingEndsAt");
        const Instant playingEndsAt = *runtime.playingEndsAt;
        if (runtime.proposalEditing)
            return std::optional<Instant>(playingEndsAt);
        // With the pick settled, the lock is the next stop. With a lock at 800000 and an end of
        // play at 900000 this gives 800000, then 900000 once nextRoundLockedAt is set.
        if (runtime.nextPickCompletedAt || hasApprovedFullRound(runtime)) {
            const bool lockAhead = runtime.nextRoundLockAt && !runtime.nextRoundLockedAt
                                   && *runtime.nextRoundLockAt < playingEndsAt;
            return std::optional<Instant>(lockAhead ? *runtime.nextRoundLockAt : playingEndsAt);
        }
        if (runtime.nextPickAt)
            return std::optional<Instant>(std::min(*runtime.nextPickAt, playingEndsAt));
        return std::optional<Instant>(playingEndsAt);
    }
    case RuntimePhase::CHANGEOVER:
        if (runtime.proposalEditing)
            return std::optional<Instant>();
        return runtime.nextRoundStartsAt;
    case RuntimePhase::READY:
    case RuntimePhase::PAUSED:
    case RuntimePhase::HOLD:
        return std::optional<Instant>();
    }
    return std::optional<Instant>();
}

bool hasApprovedFullRound(const RuntimeCheckpoint& runtime)
{
    if (!completenessForCurrentRound(runtime))
        return false;
    // All three facts must be recorded together; an ALREADY_FULL outcome without an approved
    // proposal or a checked revision is not enough.
    const auto& completeness = *runtime.completeness;
    return completeness.approvedProposalId.has_value()
           && completeness.outcome == domain::CompletenessOutcome::ALREADY_FULL
           && completeness.checkedRevision.has_value();
}

bool isCompletenessBlocked(const RuntimeCheckpoint& runtime)
{
    if (completenessForCurrentRound(runtime) && runtime.completeness->blockedReason)
        return true;
    return runtime.phase == RuntimePhase::HOLD && runtime.holdReason
           && domain::isProposalHold(*runtime.holdReason);
}

bool isPastLockPoint(const RuntimeCheckpoint& runtime, Instant at)
{
    if (runtime.phase == RuntimePhase::CHANGEOVER)
        return true;
    const std::optional<Instant> lockPoint =
        runtime.nextRoundLockAt ? runtime.nextRoundLockAt : runtime.playingEndsAt;
    return lockPoint && at >= *lockPoint;
}

bool isMissedRoundEnd(const RuntimeCheckpoint& runtime, Instant at, DeadlineAssessment mode)
{
    // The end of play must have been reached even for a MISSED_ROUND_END hold to count, so this
    // test comes first.
    if (runtime.phase == RuntimePhase::PAUSED || !runtime.playingEndsAt
        || at < *runtime.playingEndsAt)
        return false;
    if (holdsWith(runtime, HoldReason::MISSED_ROUND_END))
        return true;
    if (mode != DeadlineAssessment::LIVE)
        return true;
    // With play ending at 100000 and the next start at 160000, LIVE reports a miss from 160001.
    // With a next start at 100500 the grace wins and the miss begins at 101001.
    const Instant playingEndsAt = *runtime.playingEndsAt;
    const Instant plannedStart = runtime.nextRoundStartsAt.value_or(playingEndsAt);
    // Stored instants are safe integers, so adding the grace cannot overflow.
    return at > std::max(plannedStart, playingEndsAt + kLiveRoundEndGraceMs);
}

bool isMissedRoundStart(const RuntimeCheckpoint& runtime,
                        const domain::EventConfiguration& configuration,
                        Instant at,
                        DeadlineAssessment mode)
{
    if (runtime.phase == RuntimePhase::PAUSED)
        return false;
    // Tested before the automatic-start conditions, so an existing hold still counts after
    // automatic start is switched off.
    if (holdsWith(runtime, HoldReason::MISSED_ROUND_START))
        return true;
    const bool automatic = configuration.timer && configuration.timer->autoStart;
    if (runtime.autoStartPaused || runtime.proposalEditing || isCompletenessBlocked(runtime)
        || !automatic || !runtime.nextRoundStartsAt)
        return false;
    // For a start due at 200000, LIVE still answers no at 205000 and yes at 205001, while the
    // other modes answer yes at 200000.
    if (mode == DeadlineAssessment::LIVE)
        return at > *runtime.nextRoundStartsAt + kLiveRoundStartGraceMs;
    return at >= *runtime.nextRoundStartsAt;
}

} // namespace qv::runtime
