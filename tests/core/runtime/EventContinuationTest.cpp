/*
 * Takes nights that were interrupted at different points and checks how Continue Event carries
 * them on. Each test builds its own night, moves the fake clock, sends a continuation request and
 * then reads the stored state again. Called without a confirmation, the service may answer with a
 * question; the matching confirmation then makes the change. Times are offsets from start: play
 * ends at 720 s and the next round is due at 840 s. Requests carry the revision they were built
 * on, so they have to be built after the last change.
 */
#include "runtime/recovery/EventContinuation.h"

#include "RecoveryNight.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/TimerRuntime.h"
#include "runtime/recovery/EventRecovery.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::runtime;
using domain::GameStatus;
using domain::RuntimePhase;
using test::kSecond;

namespace {

using EventContinuationTest = test::RecoveryNightTest;

// The night was closed during round 1 and opened again an hour after its end of play: the
// opening holds it, Continue Event asks what happened on court, the answer finishes the games
// at the saved deadline and hands back to the timer, which carries the night on by itself.
TEST_F(EventContinuationTest, a_round_that_ended_while_closed_is_confirmed_and_the_night_runs_on)
{
    const std::string e = playingNight();
    // The wish is stored before the next round is picked and takes effect when the round is
    // finished, which is why p-2 is expected to be PAUSED further down.
    auto leaving = ClubPlayerLifecycle(services).setFutureDisposition(
        {"op", e, "p-2", domain::FutureDisposition::GO_AWAY, revision(e)});
    ASSERT_TRUE(leaving) << leaving.error();
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond)); // the next round was picked before the crash

    // 4320 s is the end of play at 720 s plus 3600 s.
    env.clock.setNowMs(start + 4320 * kSecond);
    auto opened = EventRecovery(services).recover(e);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_EQ(opened->reason, "MISSED_ROUND_END");

    // Read after the opening, which may itself have written to the event. The question that
    // follows must leave this revision as it is.
    const auto held = revision(e);
    auto asked = continuing.continueEvent(continuation(e));
    ASSERT_TRUE(asked) << asked.error();
    EXPECT_EQ(asked->status, ContinuationStatus::NEEDS_CONFIRMATION);
    EXPECT_EQ(asked->assessment.step, ContinuationStep::CONFIRM_FINISHED);
    EXPECT_EQ(asked->revision, held);
    for (const auto& game : state(e).games)
        EXPECT_EQ(game.status, GameStatus::PLAYING)
            << "nothing is finished before the operator answers";

    // The request is built anew with the operator's answer. This one call finishes the games,
    // applies the stored wish, and sets up the changeover.
    auto confirmed = continuing.continueEvent(continuation(e, Confirmation::ROUND_FINISHED));
    ASSERT_TRUE(confirmed) << confirmed.error();
    EXPECT_EQ(confirmed->status, ContinuationStatus::COUNTDOWN);
    auto night = state(e);
    for (const auto& game : night.games) {
        EXPECT_EQ(game.status, GameStatus::FINISHED);
        EXPECT_EQ(game.finishedAt, start + 720 * kSecond)
            << "finished at the saved deadline, not now";
    }
    EXPECT_EQ(night.findAttendance("p-2")->status, domain::AttendanceStatus::PAUSED);
    // This refers into night, so its checks have to come before night is assigned a newer state
    // below.
    const auto& runtime = *night.runtime;
    EXPECT_EQ(runtime.phase, RuntimePhase::CHANGEOVER);
    EXPECT_FALSE(runtime.autoStartPaused);
    // The changeover is counted from the confirmation, 4320 + 120 = 4440 s. The saved start at 840
    // s is long past, and keeping it would start round 2 at once.
    const auto freshStart = env.clock.nowMs() + 120 * kSecond;
    EXPECT_EQ(runtime.nextRoundStartsAt, freshStart);
    ASSERT_TRUE(runtime.completeness);
    // The completeness check names the revision it looked at. Equality with the final revision
    // means it covers the night as it is now stored.
    EXPECT_EQ(runtime.completeness->checkedRevision, night.revision);
    ASSERT_TRUE(night.pendingProposal);
    for (const auto& game : night.pendingProposal->round()->assignments)
        for (const auto& id : domain::playersOf(game.teams))
            EXPECT_NE(id, "p-2") << "the player who went away is not in the next round";
    EXPECT_TRUE(env.logger.find("recovery.continuation_completed"));

    // From here the timer alone: nothing before the fresh start, then round 2 starts.
    auto early = advanceAt(e, freshStart - kSecond);
    ASSERT_TRUE(early) << early.error();
    EXPECT_EQ(state(e).runtime->roundNumber, 1);
    auto started = advanceAt(e, freshStart);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->status, "STARTED");
    night = state(e);
    EXPECT_EQ(night.runtime->phase, RuntimePhase::ROUND_PLAYING);
    EXPECT_EQ(night.runtime->roundNumber, 2);
    EXPECT_EQ(night.runtime->roundStartedAt, freshStart);
}

TEST_F(EventContinuationTest, with_automatic_start_off_the_confirmed_night_waits_for_a_manual_start)
{
    // The argument turns automatic start off. The confirmation is sent without asking first, which
    // works because the clock is already past the end of play.
    const std::string e = playingNight(false);
    env.clock.setNowMs(start + 1800 * kSecond);
    auto confirmed = continuing.continueEvent(continuation(e, Confirmation::ROUND_FINISHED));
    ASSERT_TRUE(confirmed) << confirmed.error();
    EXPECT_EQ(confirmed->status, ContinuationStatus::MANUAL_START_READY);
    EXPECT_EQ(state(e).runtime->phase, RuntimePhase::CHANGEOVER);
}

TEST_F(EventContinuationTest, a_confirmation_that_does_not_match_the_boundary_changes_nothing)
{
    const std::string e = playingNight();
    env.clock.setNowMs(start + 1800 * kSecond);
    const auto before = revision(e);
    // At 1800 s the open question is whether round 1 has finished, so an answer about the start of
    // round 2 does not fit.
    const Error error = test::failureOf(
        continuing.continueEvent(continuation(e, Confirmation::NEXT_ROUND_NOT_STARTED)));
    EXPECT_EQ(error.code, ErrorCode::RECOVERY_REQUIRED);
    EXPECT_EQ(error.message, "This confirmation does not match the current Event boundary.");
    // The error carries the current assessment, so the caller can show the right question without
    // another request.
    EXPECT_EQ(error.details["assessment"]["step"], "CONFIRM_FINISHED");
    EXPECT_EQ(revision(e), before);
    for (const auto& game : state(e).games)
        EXPECT_EQ(game.status, GameStatus::PLAYING);
    EXPECT_TRUE(env.logger.find("recovery.continuation_failed"));
}

TEST_F(EventContinuationTest, a_stale_revision_is_refused_before_and_during_continuation)
{
    const std::string e = playingNight();
    env.clock.setNowMs(start + 1800 * kSecond);
    auto request = continuation(e, Confirmation::ROUND_FINISHED);
    // One below the current revision stands for a screen that has missed a change.
    --request.expectedRevision;
    const Error before = test::failureOf(continuing.continueEvent(request));
    EXPECT_EQ(before.code, ErrorCode::STALE_REVISION);
    EXPECT_EQ(before.message, "The Event changed. Review its current status before continuing.");
    EXPECT_EQ(before.details["actualRevision"], revision(e));
    EXPECT_EQ(before.details["assessment"]["step"], "CONFIRM_FINISHED");

    // Another writer lands between the read and the confirmation's transaction.
    request = continuation(e, Confirmation::ROUND_FINISHED);
    int asked = 0;
    // The service calls this hook while it works, and the second call is used to slip in a write.
    // Even an empty rewrite moves the revision. Returning true keeps the controller active, so the
    // refusal can come only from the revision. If the service asks more or less often, the count
    // of 2 has to be adjusted.
    request.controllerStillActive = [&] {
        if (++asked == 2)
            rewriteRuntime(e, [](auto&) {});
        return true;
    };
    const Error during = test::failureOf(continuing.continueEvent(request));
    EXPECT_EQ(during.code, ErrorCode::STALE_REVISION);
    EXPECT_EQ(during.message, "The Event changed during continuation.");
    // The games are still being played, so the refused confirmation left nothing half done.
    for (const auto& game : state(e).games)
        EXPECT_EQ(game.status, GameStatus::PLAYING);
}

TEST_F(EventContinuationTest,
       a_missed_start_confirmed_not_started_keeps_games_and_draft_with_a_fresh_changeover)
{
    const std::string e = playingNight();
    // Walks the timer through the round up to the end of play at 720 s. The night is then in its
    // changeover with a draft ready, and the start is due at 720 + 120 = 840 s.
    for (const auto at : {600, 660, 720})
        ASSERT_TRUE(advanceAt(e, start + at * kSecond));
    const auto draft = state(e).pendingProposal->id;
    env.clock.setNowMs(start + 1500 * kSecond); // the start at 840 s was missed while closed

    auto asked = continuing.continueEvent(continuation(e));
    ASSERT_TRUE(asked) << asked.error();
    EXPECT_EQ(asked->status, ContinuationStatus::NEEDS_CONFIRMATION);
    EXPECT_EQ(asked->assessment.step, ContinuationStep::CONFIRM_NOT_STARTED);

    auto confirmed =
        continuing.continueEvent(continuation(e, Confirmation::NEXT_ROUND_NOT_STARTED));
    ASSERT_TRUE(confirmed) << confirmed.error();
    EXPECT_EQ(confirmed->status, ContinuationStatus::COUNTDOWN);
    const auto night = state(e);
    // Four games are those of round 1. A fifth would mean that round 2 had been started in spite
    // of the answer.
    EXPECT_EQ(night.games.size(), 4u);
    ASSERT_TRUE(night.pendingProposal);
    // The same id shows that the draft was kept and not picked afresh.
    EXPECT_EQ(night.pendingProposal->id, draft);
    // 1500 s plus a full changeover of 120 s.
    EXPECT_EQ(night.runtime->nextRoundStartsAt, start + 1620 * kSecond);
    EXPECT_EQ(night.runtime->roundNumber, 1);
}

TEST_F(EventContinuationTest, a_paused_night_is_resumed_before_its_assignments_are_checked)
{
    const std::string e = playingNight();
    env.clock.setNowMs(start + 300 * kSecond);
    // The pause is written straight into the stored timer at 300 s, using the runtime's own pause
    // function.
    rewriteRuntime(
        e, [&](auto& runtime) { runtime = pauseRuntime(runtime, env.clock.nowMs())->runtime; });
    env.clock.setNowMs(start + 400 * kSecond);
    auto resumed = continuing.continueEvent(continuation(e));
    ASSERT_TRUE(resumed) << resumed.error();
    EXPECT_EQ(resumed->status, ContinuationStatus::RUNNING);
    const auto runtime = *state(e).runtime;
    EXPECT_EQ(runtime.phase, RuntimePhase::ROUND_PLAYING);
    // The pause lasted from 300 to 400 s, so the end of play moves from 720 to 820 s.
    EXPECT_EQ(runtime.playingEndsAt, start + 820 * kSecond) << "the pause moved the end of play";
}

TEST_F(EventContinuationTest, the_first_round_is_prepared_and_waits_for_a_manual_start)
{
    const std::string e = checkedInNight();
    auto prepared = continuing.continueEvent(continuation(e));
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->status, ContinuationStatus::MANUAL_START_READY);
    const auto night = state(e);
    EXPECT_EQ(night.runtime->phase, RuntimePhase::READY);
    // No round has ended yet, so there is no completeness result to store.
    EXPECT_FALSE(night.runtime->completeness);
    ASSERT_TRUE(night.pendingProposal && night.pendingProposal->round());
    EXPECT_EQ(night.pendingProposal->round()->assignments.size(), 4u);
}

TEST_F(EventContinuationTest, too_few_players_for_the_first_round_needs_assignments)
{
    const std::string e = checkedInNight(3);
    auto prepared = continuing.continueEvent(continuation(e));
    // Too few players is an outcome the operator can act on, not an error: the call succeeds and
    // the status tells what is needed.
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->status, ContinuationStatus::NEEDS_ASSIGNMENTS);
    EXPECT_EQ(state(e).runtime->phase, RuntimePhase::READY);
}

TEST_F(EventContinuationTest, a_draft_with_a_player_going_away_is_blocked_and_holds_the_start)
{
    const std::string e = playingNight();
    // Stops at 660 s, when the next round is drafted but round 1 is still being played.
    for (const auto at : {600, 660})
        ASSERT_TRUE(advanceAt(e, start + at * kSecond));
    std::string leaving;
    // A copy of the assignments, because the state they are read from is gone after this line.
    const auto draft = state(e).pendingProposal->round()->assignments;
    for (const auto& game : draft)
        for (const auto& id : domain::playersOf(game.teams))
            if (leaving.empty() && id != "p-17" && id != "p-18")
                leaving = id;
    auto away = ClubPlayerLifecycle(services).setFutureDisposition(
        {"op", e, leaving, domain::FutureDisposition::GO_AWAY, revision(e)});
    ASSERT_TRUE(away) << away.error();
    // At 700 s play has 20 s left, so the stored wish has not been applied yet. The draft is
    // blocked all the same, because it counts on a player who will be away.
    env.clock.setNowMs(start + 700 * kSecond);

    auto outcome = continuing.continueEvent(continuation(e));
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->status, ContinuationStatus::NEEDS_ASSIGNMENTS);
    const auto runtime = *state(e).runtime;
    // The hold keeps the timer from starting a round with a player missing, and the reason is
    // stored beside it as a code.
    EXPECT_TRUE(runtime.autoStartPaused);
    ASSERT_TRUE(runtime.completeness);
    EXPECT_EQ(runtime.completeness->blockedReason, "NEXT_ROUND_PLAYER_UNAVAILABLE");
    EXPECT_FALSE(runtime.completeness->checkedRevision)
        << "the old check result is replaced by the block";
}

TEST_F(EventContinuationTest, an_ambiguous_round_needs_inspection_and_nothing_is_repaired)
{
    const std::string e = playingNight();
    // Moves the start of one game by 1000 ms directly in the database, so it no longer agrees with
    // the rest of its round. No service is involved, and the revision to compare with is read
    // after the edit.
    env.sql("UPDATE games SET started_at_ms = started_at_ms + 1000 WHERE id = '" + e + "-r1-g2'");
    const auto before = revision(e);
    auto outcome = continuing.continueEvent(continuation(e));
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->status, ContinuationStatus::NEEDS_INSPECTION);
    EXPECT_EQ(outcome->assessment.step, ContinuationStep::INSPECT_RECORDS);
    // Reporting the problem must not write anything, so that the records can be inspected as they
    // were found.
    EXPECT_EQ(revision(e), before);
}

} // namespace
