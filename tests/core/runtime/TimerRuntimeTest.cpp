/*
 * Checks the state changes of a timed event and the questions asked about its deadlines. The
 * transitions take a checkpoint and the current instant as arguments, so the tests move time by
 * arithmetic and wait on no clock. A transition gives back a new checkpoint with a changed flag,
 * or an error whose message is compared word for word. The fixtures build on one another: ready()
 * feeds playing(), which feeds changeover(), so their deadlines share the origin kStart.
 */
#include "runtime/TimerRuntime.h"

#include "foundation/SafeInteger.h"
#include "runtime/RuntimePredicates.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::runtime;
using domain::HoldReason;
using domain::RuntimeCheckpoint;
using domain::RuntimePhase;

namespace {

// Instants count milliseconds, while the timer configuration and the lock lead count seconds, so a
// configured 720 appears below as 720 * kSecond.
constexpr Instant kStart = 1'765'000'000'000;
constexpr Instant kSecond = 1000;
constexpr Instant kMinute = 60 * kSecond;

// 12 minute rounds, generated 2 minutes before the end, 1 minute changeover.
const domain::TimerConfiguration kTimer{720, 120, 60, true, true};

// Turns a success into a fixed text that matches none of the expected refusals, so an unexpected
// success shows up as a plain string mismatch. A success that changed nothing gives the same text.
std::string messageOf(const Result<RuntimeTransition>& result)
{
    return result ? std::string("(changed)") : result.error().message;
}

RuntimeCheckpoint ready()
{
    auto runtime = initialRuntime("e-1", 1, kStart);
    EXPECT_TRUE(runtime.ok());
    return *runtime;
}

// Round 1 started at kStart with a lock point 60 s before the end of play.
RuntimeCheckpoint playing()
{
    auto started = startRound(ready(), kTimer, RoundStartTiming::WhenDue, 60, kStart);
    EXPECT_TRUE(started.ok()) << started.error();
    return started->runtime;
}

RuntimeCheckpoint changeover()
{
    // The phase is overwritten by hand, without a transition. The deadlines of round 1 therefore
    // stay, among them the next start at 780 s, and so does revision 2.
    RuntimeCheckpoint runtime = playing();
    runtime.phase = RuntimePhase::CHANGEOVER;
    return runtime;
}

} // namespace

TEST(TimerRuntime, a_round_follows_its_schedule)
{
    RuntimeCheckpoint round = playing();
    EXPECT_EQ(round.phase, RuntimePhase::ROUND_PLAYING);
    EXPECT_EQ(round.roundNumber, 1);
    EXPECT_EQ(round.roundStartedAt, kStart);
    // The other times are counted from the end of play: 720 - 120 = 600 for the pick, 720 - 60 =
    // 660 for the lock and 720 + 60 = 780 for the next start.
    EXPECT_EQ(round.nextPickAt, kStart + 600 * kSecond);
    EXPECT_EQ(round.nextRoundLockAt, kStart + 660 * kSecond);
    EXPECT_EQ(round.playingEndsAt, kStart + 720 * kSecond);
    EXPECT_EQ(round.nextRoundStartsAt, kStart + 780 * kSecond);
    EXPECT_EQ(round.nextPickGenerationKey, "e-1:1:next-pick");
    // The initial runtime was given revision 1, and the start adds one.
    EXPECT_EQ(round.revision, 2);
    EXPECT_TRUE(domain::checkStoredRuntimeCheckpoint(round).ok());

    // No lock point without a lock lead; the next round is numbered on.
    RuntimeCheckpoint next = changeover();
    // These values belong to round 1. The start must clear them, or the pick of round 2 would
    // already look done.
    next.autoStartPaused = true;
    next.nextPickCompletedAt = kStart + 600 * kSecond;
    auto second = startRound(next, kTimer, RoundStartTiming::WhenDue, 0, kStart + 780 * kSecond);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->runtime.roundNumber, 2);
    EXPECT_EQ(second->runtime.nextPickGenerationKey, "e-1:2:next-pick");
    EXPECT_FALSE(second->runtime.nextRoundLockAt);
    EXPECT_FALSE(second->runtime.autoStartPaused);
    EXPECT_FALSE(second->runtime.nextPickCompletedAt);
}

TEST(TimerRuntime, refuses_to_start_a_round_out_of_turn)
{
    // One second short of the start at 780 s, WhenDue is refused while Early goes through at the
    // same instant.
    EXPECT_EQ(messageOf(startRound(
                  changeover(), kTimer, RoundStartTiming::WhenDue, 60, kStart + 779 * kSecond)),
              "next round cannot start before it is due");
    EXPECT_TRUE(
        startRound(changeover(), kTimer, RoundStartTiming::Early, 60, kStart + 779 * kSecond));
    // Early lifts the wait, but a changeover must still have a next start recorded.
    RuntimeCheckpoint withoutStart = changeover();
    withoutStart.nextRoundStartsAt.reset();
    EXPECT_EQ(messageOf(startRound(withoutStart, kTimer, RoundStartTiming::Early, 60, kStart)),
              "timer runtime is missing CHANGEOVER nextRoundStartsAt");
    // Early does not lift the phase rule either: a round in play and a held runtime both refuse
    // it.
    EXPECT_EQ(messageOf(startRound(playing(), kTimer, RoundStartTiming::Early, 60, kStart)),
              "cannot start a round from ROUND_PLAYING");
    auto held = holdRuntime(playing(), HoldReason::MISSED_ROUND_END, kStart);
    EXPECT_EQ(messageOf(startRound(held->runtime, kTimer, RoundStartTiming::Early, 60, kStart)),
              "cannot start a round from HOLD");
}

TEST(TimerRuntime, refuses_deadlines_beyond_the_safe_range)
{
    // Durations that are safe integers themselves, but not once counted in milliseconds or added
    // to the start of the round.
    const domain::TimerConfiguration huge{kMaxSafeInteger / 1000 + 1, 120, 60, true, true};
    // One second more than kMaxSafeInteger / 1000 leaves the range as soon as it is multiplied by
    // 1000, before the start is added.
    auto tooLong = startRound(ready(), huge, RoundStartTiming::Early, 60, kStart);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().code, ErrorCode::INVALID_RUNTIME_STATE);
    EXPECT_EQ(tooLong.error().message, "The next-round deadline is invalid.");

    // This duration still fits once in milliseconds, at least 1000 below the limit. Adding kStart
    // is what takes it over.
    const domain::TimerConfiguration late{kMaxSafeInteger / 1000 - 1, 120, 60, true, true};
    EXPECT_EQ(messageOf(startRound(ready(), late, RoundStartTiming::Early, 60, kStart)),
              "The next-round deadline is invalid.");

    // The pause runs from minute 1 to the largest instant. Shifting by that span would put the
    // next start 720 s beyond the limit, so the resume is refused.
    RuntimeCheckpoint paused = pauseRuntime(playing(), kStart + kMinute)->runtime;
    EXPECT_EQ(messageOf(resumeRuntime(paused, kMaxSafeInteger)),
              "The next-round deadline is invalid.");
    // The limit itself is a valid instant: one second after kMaxSafeInteger - 1000 lands on it,
    // and a start one millisecond later is refused. One second before 500 would be -500, which is
    // refused too, as is a negative number of seconds.
    EXPECT_FALSE(deadlineAfter(kMaxSafeInteger - 999, 1));
    EXPECT_EQ(*deadlineAfter(kMaxSafeInteger - 1000, 1), kMaxSafeInteger);
    EXPECT_FALSE(deadlineBefore(500, 1));
    EXPECT_FALSE(deadlineAfter(kStart, -1));

    auto badRevision = initialRuntime("e-1", -1, kStart);
    ASSERT_FALSE(badRevision);
    EXPECT_EQ(badRevision.error().message, "timer runtime revision must be a non-negative integer");
}

TEST(TimerRuntime, pausing_and_resuming_moves_the_deadlines_still_ahead)
{
    RuntimeCheckpoint round = playing();
    // The pick is marked done at minute 1, ahead of its deadline at minute 10. This records
    // something that happened, so a resume must not shift it.
    round.nextPickCompletedAt = kStart + kMinute;
    auto paused = pauseRuntime(round, kStart + 5 * kMinute);
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->runtime.phase, RuntimePhase::PAUSED);
    EXPECT_EQ(paused->runtime.pausedFromPhase, RuntimePhase::ROUND_PLAYING);
    EXPECT_EQ(paused->runtime.pausedAt, kStart + 5 * kMinute);
    EXPECT_TRUE(domain::checkStoredRuntimeCheckpoint(paused->runtime).ok());

    // A second pause succeeds without a change. The pause instant stays at minute 5, so the later
    // shift still covers the whole pause.
    auto again = pauseRuntime(paused->runtime, kStart + 6 * kMinute);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->changed);
    EXPECT_EQ(again->runtime, paused->runtime);

    // From minute 5 to minute 8 the clock stood for 3 minutes, so the pick deadline moves from
    // minute 10 to minute 13.
    auto resumed = resumeRuntime(paused->runtime, kStart + 8 * kMinute);
    ASSERT_TRUE(resumed);
    const RuntimeCheckpoint& after = resumed->runtime;
    EXPECT_EQ(after.phase, RuntimePhase::ROUND_PLAYING);
    EXPECT_FALSE(after.pausedAt);
    EXPECT_FALSE(after.pausedFromPhase);
    EXPECT_EQ(after.roundStartedAt, kStart);
    EXPECT_EQ(after.nextPickCompletedAt, kStart + kMinute);
    EXPECT_EQ(after.nextPickAt, *round.nextPickAt + 3 * kMinute);
    EXPECT_EQ(after.nextRoundLockAt, *round.nextRoundLockAt + 3 * kMinute);
    EXPECT_EQ(after.playingEndsAt, *round.playingEndsAt + 3 * kMinute);
    EXPECT_EQ(after.nextRoundStartsAt, *round.nextRoundStartsAt + 3 * kMinute);
    EXPECT_EQ(after.revision, round.revision + 2);
    EXPECT_EQ(after.updatedAt, kStart + 8 * kMinute);

    // A deadline already behind at the pause stays where it was.
    auto latePause = pauseRuntime(round, kStart + 11 * kMinute);
    auto lateResume = resumeRuntime(latePause->runtime, kStart + 12 * kMinute);
    EXPECT_EQ(lateResume->runtime.nextPickAt, round.nextPickAt);
    // Minute 11 is 660 s, exactly the lock point. A deadline equal to the pause instant counts as
    // behind and stays, while the end of play moves from 720 s to 780 s.
    EXPECT_EQ(lateResume->runtime.nextRoundLockAt, round.nextRoundLockAt);
    EXPECT_EQ(lateResume->runtime.playingEndsAt, *round.playingEndsAt + kMinute);

    EXPECT_EQ(messageOf(resumeRuntime(round, kStart)), "only a paused timer runtime can resume");
    // Minute 4 lies before the pause at minute 5 and would give a negative shift.
    EXPECT_EQ(messageOf(resumeRuntime(paused->runtime, kStart + 4 * kMinute)),
              "timer runtime cannot resume before it was paused");
    auto held = holdRuntime(round, HoldReason::RECOVERY_REQUIRED, kStart);
    EXPECT_EQ(messageOf(pauseRuntime(held->runtime, kStart)), "cannot pause a held timer runtime");
}

TEST(TimerRuntime, holding_drops_pause_data_and_repeats_as_no_change)
{
    auto paused = pauseRuntime(ready(), kStart + kMinute);
    // A paused runtime can be held directly. Its pause fields must go with the paused phase.
    auto held = holdRuntime(paused->runtime, HoldReason::RECOVERY_REQUIRED, kStart + 2 * kMinute);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->runtime.phase, RuntimePhase::HOLD);
    EXPECT_FALSE(held->runtime.pausedAt);
    EXPECT_FALSE(held->runtime.pausedFromPhase);
    EXPECT_TRUE(domain::checkStoredRuntimeCheckpoint(held->runtime).ok());
    // A repeat is recognised by its reason, not its time: the same reason a minute later changes
    // nothing, another reason does.
    EXPECT_FALSE(
        holdRuntime(held->runtime, HoldReason::RECOVERY_REQUIRED, kStart + 3 * kMinute)->changed);
    EXPECT_TRUE(
        holdRuntime(held->runtime, HoldReason::STALE_PROPOSAL, kStart + 3 * kMinute)->changed);
}

TEST(TimerRuntime, automatic_start_is_held_only_during_the_changeover)
{
    EXPECT_EQ(messageOf(holdAutomaticStart(playing(), true, kStart)),
              "auto-start can only be paused during changeover");
    // Minute 13 is 780 s, the moment the next round is due, and the hold is still accepted then.
    auto held = holdAutomaticStart(changeover(), true, kStart + 13 * kMinute);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->changed);
    EXPECT_TRUE(held->runtime.autoStartPaused);
    // Asking for the state already in place succeeds without a change, for true as for false.
    EXPECT_FALSE(holdAutomaticStart(held->runtime, true, kStart)->changed);
    EXPECT_FALSE(holdAutomaticStart(changeover(), false, kStart)->changed);
}

TEST(TimerRuntime, the_next_round_locks_at_its_lock_point)
{
    RuntimeCheckpoint round = playing();
    EXPECT_EQ(messageOf(lockNextRound(round, kStart + 659 * kSecond)),
              "upcoming round lock is not due");
    auto locked = lockNextRound(round, kStart + 660 * kSecond);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->runtime.nextRoundLockedAt, kStart + 660 * kSecond);
    EXPECT_FALSE(lockNextRound(locked->runtime, kStart + 700 * kSecond)->changed);

    // From here on the instant is 700 s, past the lock point, so the refusals come from the state
    // and not from the clock.
    RuntimeCheckpoint editing = round;
    editing.proposalEditing = domain::ProposalEditingState{"s-1", "e-1:1:next-pick", "op"};
    EXPECT_EQ(messageOf(lockNextRound(editing, kStart + 700 * kSecond)),
              "proposal editing suspends upcoming round locking");
    RuntimeCheckpoint noLockPoint = round;
    noLockPoint.nextRoundLockAt.reset();
    EXPECT_EQ(messageOf(lockNextRound(noLockPoint, kStart + 700 * kSecond)),
              "upcoming round can only lock during active play");
    // This checkpoint still carries its lock point at 660 s, so it is the phase that is refused.
    EXPECT_EQ(messageOf(lockNextRound(changeover(), kStart + 700 * kSecond)),
              "upcoming round can only lock during active play");
}

TEST(RuntimePredicates, the_next_deadline_follows_the_round)
{
    RuntimeCheckpoint round = playing();
    // The first star unwraps the Result, the second the optional inside it. Having no deadline is
    // a success with an empty optional, not an error.
    EXPECT_EQ(**nextDeadline(round), kStart + 600 * kSecond); // the pick
    round.nextPickCompletedAt = kStart + 600 * kSecond;
    EXPECT_EQ(**nextDeadline(round), kStart + 660 * kSecond); // the lock point
    round.nextRoundLockedAt = kStart + 660 * kSecond;
    EXPECT_EQ(**nextDeadline(round), kStart + 720 * kSecond); // the end of play
    // Editing suspends locking, but the lock is already recorded here, so the end of play remains
    // next.
    round.proposalEditing = domain::ProposalEditingState{"s-1", "e-1:1:next-pick", "op"};
    EXPECT_EQ(**nextDeadline(round), kStart + 720 * kSecond);

    // An approved full round counts as picked.
    RuntimeCheckpoint approved = playing();
    approved.completeness = domain::RoundCompleteness{"e-1:1:next-pick",
                                                      2,
                                                      domain::CompletenessOutcome::ALREADY_FULL,
                                                      {},
                                                      {},
                                                      std::string("proposal-1")};
    EXPECT_TRUE(hasApprovedFullRound(approved));
    EXPECT_EQ(**nextDeadline(approved), kStart + 660 * kSecond);

    EXPECT_EQ(**nextDeadline(changeover()), kStart + 780 * kSecond);
    // While a proposal is edited the changeover reports no deadline, though its next start is
    // still recorded at 780 s.
    RuntimeCheckpoint editingChangeover = changeover();
    editingChangeover.proposalEditing =
        domain::ProposalEditingState{"s-1", "e-1:1:next-pick", "op"};
    EXPECT_FALSE(nextDeadline(editingChangeover)->has_value());
    EXPECT_FALSE(nextDeadline(ready())->has_value());
    // A round in play without an end makes the call itself fail, even though the pick at 600 s is
    // still there to report.
    RuntimeCheckpoint broken = playing();
    broken.playingEndsAt.reset();
    EXPECT_FALSE(nextDeadline(broken));
}

TEST(RuntimePredicates, missed_deadlines_depend_on_who_asks)
{
    const auto config = domain::EventConfiguration::timerBased(kTimer);
    RuntimeCheckpoint round = playing(); // ends at +720 s, next round due at +780 s
    const Instant end = kStart + 720 * kSecond;
    // REOPEN and OPERATOR count the end as missed from the millisecond it is reached. LIVE still
    // accepts 780 s, when the next round is due, and reports a miss one millisecond later.
    EXPECT_FALSE(isMissedRoundEnd(round, end - 1, DeadlineAssessment::REOPEN));
    EXPECT_TRUE(isMissedRoundEnd(round, end, DeadlineAssessment::REOPEN));
    EXPECT_TRUE(isMissedRoundEnd(round, end, DeadlineAssessment::OPERATOR));
    EXPECT_FALSE(isMissedRoundEnd(round, kStart + 780 * kSecond, DeadlineAssessment::LIVE));
    EXPECT_TRUE(isMissedRoundEnd(round, kStart + 780 * kSecond + 1, DeadlineAssessment::LIVE));
    auto paused = pauseRuntime(round, end);
    EXPECT_FALSE(isMissedRoundEnd(paused->runtime, end + kMinute, DeadlineAssessment::REOPEN));

    RuntimeCheckpoint waiting = changeover();
    const Instant due = kStart + 780 * kSecond;
    // The start follows the same split: REOPEN gives no leeway, LIVE allows 5000 ms after the due
    // time.
    EXPECT_TRUE(isMissedRoundStart(waiting, config, due, DeadlineAssessment::REOPEN));
    EXPECT_FALSE(isMissedRoundStart(waiting, config, due + 5000, DeadlineAssessment::LIVE));
    EXPECT_TRUE(isMissedRoundStart(waiting, config, due + 5001, DeadlineAssessment::LIVE));
    // A start that would not happen by itself cannot be missed, whether auto-start is held or,
    // below, the last timer flag is off.
    RuntimeCheckpoint heldStart = waiting;
    heldStart.autoStartPaused = true;
    EXPECT_FALSE(isMissedRoundStart(heldStart, config, due + kMinute, DeadlineAssessment::REOPEN));
    auto manual = domain::EventConfiguration::timerBased({720, 120, 60, true, false});
    EXPECT_FALSE(isMissedRoundStart(waiting, manual, due + kMinute, DeadlineAssessment::REOPEN));
    auto blocked = holdRuntime(waiting, HoldReason::STALE_PROPOSAL, due);
    EXPECT_TRUE(isCompletenessBlocked(blocked->runtime));
    EXPECT_FALSE(
        isMissedRoundStart(blocked->runtime, config, due + kMinute, DeadlineAssessment::REOPEN));
    // A hold with this reason already records the miss, so the answer is yes even with the manual
    // configuration, under LIVE and at the due instant, where the time rules alone would say no.
    auto missed = holdRuntime(waiting, HoldReason::MISSED_ROUND_START, due);
    EXPECT_TRUE(isMissedRoundStart(missed->runtime, manual, due, DeadlineAssessment::LIVE));

    // In the changeover the answer is yes even at kStart, 660 s before the recorded lock point.
    // During play the instant decides, with 660 s itself included.
    EXPECT_TRUE(isPastLockPoint(waiting, kStart));
    EXPECT_FALSE(isPastLockPoint(round, kStart + 659 * kSecond));
    EXPECT_TRUE(isPastLockPoint(round, kStart + 660 * kSecond));
}
