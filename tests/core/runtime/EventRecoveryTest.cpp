/*
 * Runs EventRecovery on nights kept in the fixture's store and checks whether each saved state
 * leads to RESUMED or HOLD. The tests build a night, move the test clock or alter stored records,
 * call the recovery and read the state back. Several then answer the hold through
 * reconcileHeldEvent with an operator's confirmation. Commands carry the revision the caller last
 * saw, so the tests read it just before a command, and comparing it afterwards shows whether
 * anything was written.
 */
#include "runtime/recovery/EventRecovery.h"

#include "NightFixture.h"
#include "runtime/AttendanceService.h"
#include "runtime/ClubEventLifecycle.h"
#include "runtime/TimerRuntime.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::runtime;
using domain::GameStatus;
using domain::HoldReason;
using domain::RuntimePhase;

namespace {

// Clock steps and stored instants are in milliseconds, so multiples of this can be added to both
// directly.
constexpr std::int64_t kMinute = 60'000;

class EventRecoveryTest : public test::NightTest
{
protected:
    // A night with p-1 to p-8 checked in and round 1 on c-1 and c-2 from now.
    std::string nightWithRoundOne()
    {
        const std::string e = startNight().event.id;
        AttendanceService attendance(services);
        for (int n = 1; n <= 8; ++n) {
            // The revision is read again on each pass, because one kept from before the loop would
            // be refused as stale once a check-in had moved it on.
            auto checkedIn = attendance.checkInPlayer(
                {{"op", e, "p-" + std::to_string(n), revision(e)}, std::nullopt, std::nullopt});
            // EXPECT is used because the ASSERT macros return void and cannot stand in a helper
            // that returns a string.
            EXPECT_TRUE(checkedIn) << checkedIn.error();
        }
        startRound(e, {{"p-1", "p-2", "p-3", "p-4"}, {"p-5", "p-6", "p-7", "p-8"}});
        return e;
    }

    // Stores the night's runtime as it is, changed by `change`, and advances the revision.
    template <typename Change>
    void rewriteRuntime(const std::string& e, Change change)
    {
        auto& store = env.persistence;
        // The read, the revision step and the save share one transaction, so the checkpoint and
        // the event's revision move together.
        auto done =
            store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
                auto runtime = store.runtimeCheckpoints.findByEvent(e, tx);
                auto read = store.events.getRevision(e, tx);
                if (!runtime || !read || !runtime->has_value())
                    return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not readable");
                auto next = store.events.incrementRevision(e, *read, tx);
                if (!next)
                    return next.error();
                domain::RuntimeCheckpoint changed = **runtime;
                change(changed);
                // Set after the callback, since a callback that replaces the whole checkpoint
                // would otherwise decide the revision. The saved checkpoint has to carry the
                // number the event was just given.
                changed.revision = *next;
                return store.runtimeCheckpoints.save(changed, tx);
            });
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(done.ok()) << done.error();
    }

    EventRecovery recovery{services};
};

TEST_F(EventRecoveryTest, a_round_still_playing_resumes_without_a_change)
{
    const std::string e = nightWithRoundOne();
    const auto before = revision(e);
    // Play lasts 12 minutes, so at minute 5 the saved end is still 7 minutes ahead and there is
    // nothing to hold.
    env.clock.advanceMs(5 * kMinute);
    auto outcome = recovery.recover(e);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->kind, RecoveryOutcome::Kind::RESUMED);
    // An outcome without a revision means that recovery wrote nothing, which the unchanged stored
    // revision confirms.
    EXPECT_FALSE(outcome->revision);
    EXPECT_EQ(revision(e), before);
    EXPECT_TRUE(env.logger.find("recovery.evaluated"));
}

TEST_F(EventRecoveryTest,
       a_missed_round_end_is_held_and_reconciled_once_the_round_is_confirmed_finished)
{
    const std::string e = nightWithRoundOne();
    // Kept now for the comparison after reconciling, when the games must carry this instant as
    // their end.
    const auto plannedEnd = *state(e).runtime->playingEndsAt;
    // p-2 said they would leave after this round.
    auto leaving = ClubPlayerLifecycle(services).setFutureDisposition(
        {"op", e, "p-2", domain::FutureDisposition::LEAVE_EVENT, revision(e)});
    ASSERT_TRUE(leaving) << leaving.error();

    env.clock.advanceMs(32 * kMinute); // twenty minutes after the end of play
    auto outcome = recovery.recover(e);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->kind, RecoveryOutcome::Kind::HOLD);
    EXPECT_EQ(outcome->reason, "MISSED_ROUND_END");
    ASSERT_TRUE(outcome->revision);
    EventState held = state(e);
    EXPECT_EQ(held.runtime->phase, RuntimePhase::HOLD);
    EXPECT_EQ(held.runtime->holdReason, HoldReason::MISSED_ROUND_END);
    for (const auto& game : held.games)
        EXPECT_EQ(game.status, GameStatus::PLAYING) << "nothing is finished without the operator";

    // A confirmation has to answer the reason of the hold. This one belongs to a missed start, so
    // it is refused for a missed end although the revision is current.
    auto wrong = recovery.reconcileHeldEvent(
        {"op", e, held.revision, HoldConfirmation::NEXT_ROUND_NOT_STARTED});
    EXPECT_EQ(test::failureOf(wrong).message,
              "This hold needs a different recovery action or further inspection.");
    // Here the confirmation fits but the revision is one behind. Neither refusal writes, so
    // held.revision is still valid for the third attempt.
    EXPECT_EQ(test::failureOf(recovery.reconcileHeldEvent(
                                  {"op", e, held.revision - 1, HoldConfirmation::ROUND_FINISHED}))
                  .code,
              ErrorCode::STALE_REVISION);
    EXPECT_EQ(revision(e), held.revision);

    auto reconciled =
        recovery.reconcileHeldEvent({"op", e, held.revision, HoldConfirmation::ROUND_FINISHED});
    ASSERT_TRUE(reconciled) << reconciled.error();
    // Closing the games, letting p-2 leave and moving to the changeover cost a single revision
    // step together.
    EXPECT_EQ(*reconciled, held.revision + 1);
    EventState after = state(e);
    for (const auto& game : after.games) {
        EXPECT_EQ(game.status, GameStatus::FINISHED);
        EXPECT_EQ(game.finishedAt, plannedEnd) << "finished at the planned end, not now";
    }
    EXPECT_EQ(after.findAttendance("p-2")->status, domain::AttendanceStatus::LEFT);
    EXPECT_EQ(after.runtime->phase, RuntimePhase::CHANGEOVER);
    EXPECT_TRUE(after.runtime->autoStartPaused);
    // The two minutes count from the confirmation at minute 32, giving minute 34. Counted from the
    // planned end at minute 12, the next start would already be past.
    EXPECT_EQ(after.runtime->nextRoundStartsAt, env.clock.nowMs() + 2 * kMinute);
    EXPECT_FALSE(after.runtime->holdReason);
    EXPECT_TRUE(env.logger.find("recovery.reconciled"));
}

TEST_F(EventRecoveryTest, a_due_automatic_start_is_held_unless_the_start_is_held_by_the_operator)
{
    const std::string e = nightWithRoundOne();
    env.clock.advanceMs(12 * kMinute);
    completeRound(e);
    env.clock.advanceMs(3 * kMinute); // the changeover ended a minute ago
    auto outcome = recovery.recover(e);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->reason, "MISSED_ROUND_START");

    // The same night with the automatic start held by the operator resumes.
    const std::string held = e;
    // Confirming the missed start leaves the automatic start paused, which sets up the
    // operator-held night needed for the second half.
    auto reconciled = recovery.reconcileHeldEvent(
        {"op", held, revision(held), HoldConfirmation::NEXT_ROUND_NOT_STARTED});
    ASSERT_TRUE(reconciled) << reconciled.error();
    EXPECT_TRUE(state(held).runtime->autoStartPaused);
    // Five minutes outlast the two-minute changeover, so a start is overdue again; the paused
    // automatic start is what keeps it from being held a second time.
    env.clock.advanceMs(5 * kMinute);
    auto resumed = recovery.recover(held);
    ASSERT_TRUE(resumed) << resumed.error();
    EXPECT_EQ(resumed->kind, RecoveryOutcome::Kind::RESUMED);
}

TEST_F(EventRecoveryTest,
       a_paused_night_whose_draft_names_a_player_who_left_is_held_without_pause_data)
{
    const std::string e = nightWithRoundOne();
    env.clock.advanceMs(12 * kMinute);
    completeRound(e);
    storeNextRoundProposal(e); // p-5 to p-8 on c-1
    // The draft is stored before p-5 leaves, and the pause comes last, so recovery meets a paused
    // night whose draft names an absent player.
    ASSERT_TRUE(AttendanceService(services).leavePlayer({"op", e, "p-5", revision(e)}));
    ASSERT_TRUE(ClubEventLifecycle(services).pauseEvent({"op", e, revision(e)}));

    auto outcome = recovery.recover(e);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->reason, "RECOVERY_REQUIRED");
    const auto runtime = *state(e).runtime;
    EXPECT_EQ(runtime.phase, RuntimePhase::HOLD);
    // The hold takes the place of a pause, so both pause fields have to go together with the old
    // phase.
    EXPECT_FALSE(runtime.pausedAt);
    EXPECT_FALSE(runtime.pausedFromPhase);
    EXPECT_TRUE(EventReader(services).openEvent(e)) << "the held night can still be opened";
}

TEST_F(EventRecoveryTest, a_night_without_its_clock_is_held_from_a_fresh_ready_clock)
{
    const std::string e = startNight().event.id;
    // Only the checkpoint is removed. The event itself stays started, which leaves recovery a
    // running night with no clock to judge.
    auto removed = env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.runtimeCheckpoints.remove(e, tx);
    });
    ASSERT_TRUE(removed.ok()) << removed.error();
    // Without an event id, recovery has to find the running night itself.
    auto outcome = recovery.recover(std::nullopt);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->kind, RecoveryOutcome::Kind::HOLD);
    const auto runtime = *state(e).runtime;
    EXPECT_EQ(runtime.holdReason, HoldReason::RECOVERY_REQUIRED);
    EXPECT_EQ(runtime.roundNumber, 0);
}

TEST_F(EventRecoveryTest, a_first_round_proposal_hold_returns_to_ready_and_drops_the_draft)
{
    const std::string e = startNight().event.id;
    storeNextRoundProposal(e);
    // The hold is set although a draft is stored, so the test can show that reconciling discards
    // that draft.
    rewriteRuntime(e, [&](domain::RuntimeCheckpoint& runtime) {
        runtime = holdRuntime(runtime, HoldReason::MISSING_PROPOSAL, env.clock.nowMs())->runtime;
    });
    auto reconciled =
        recovery.reconcileHeldEvent({"op", e, revision(e), HoldConfirmation::PREPARE_NEW_PROPOSAL});
    ASSERT_TRUE(reconciled) << reconciled.error();
    EventState after = state(e);
    // No round has been played, so the hold gives way to READY at round 0 and not to a changeover.
    EXPECT_EQ(after.runtime->phase, RuntimePhase::READY);
    EXPECT_EQ(after.runtime->roundNumber, 0);
    EXPECT_FALSE(after.pendingProposal);
}

TEST_F(EventRecoveryTest, a_recovery_hold_whose_records_show_the_round_still_playing_is_repaired)
{
    const std::string e = nightWithRoundOne();
    // Only the runtime is put on hold. Both games stay PLAYING, and from them recovery can tell
    // that the round still runs at minute 3 of 12.
    rewriteRuntime(e, [&](domain::RuntimeCheckpoint& runtime) {
        runtime = holdRuntime(runtime, HoldReason::RECOVERY_REQUIRED, env.clock.nowMs())->runtime;
    });
    env.clock.advanceMs(3 * kMinute);
    const auto before = revision(e);
    auto outcome = recovery.recover(e);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->kind, RecoveryOutcome::Kind::RESUMED);
    // A plain resume reports no revision; this one stored a new runtime, so it returns the
    // revision that came with it.
    EXPECT_EQ(outcome->revision, before + 1) << "the repair is announced";
    EXPECT_EQ(state(e).runtime->phase, RuntimePhase::ROUND_PLAYING);
}

TEST_F(EventRecoveryTest, games_that_do_not_make_one_round_leave_only_inspection)
{
    const std::string e = nightWithRoundOne();
    // The second game claims a later start than the first.
    auto& store = env.persistence;
    auto moved =
        store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            auto games = store.games.listByEvent(e, tx);
            if (!games)
                return games.error();
            auto game = games->back();
            // One second is enough: the two games no longer share a start, so they cannot be read
            // as one round.
            game.startedAt = *game.startedAt + 1000;
            return store.games.save(game, tx);
        });
    ASSERT_TRUE(moved.ok()) << moved.error();

    const auto assessment = recovery.assess(e);
    ASSERT_TRUE(assessment) << assessment.error();
    ASSERT_FALSE(assessment->blockers.empty());
    EXPECT_EQ(assessment->blockers.front(), "AMBIGUOUS_ACTIVE_ROUND");
    // Without a single round there is nothing to rebuild the timer from, while a retry only looks
    // at the records again and stays open.
    EXPECT_FALSE(assessment->action(RecoveryAction::REPAIR_TIMER_STATE).available);
    EXPECT_TRUE(assessment->action(RecoveryAction::RETRY_RECOVERY).available);
    EXPECT_EQ(assessment->action(RecoveryAction::RESUME_EVENT).reasonCode, "EVENT_NOT_PAUSED");
    // Called directly to show that the repair function itself refuses, not just the availability
    // flag.
    EXPECT_FALSE(repairTimer(state(e), *assessment, env.clock.nowMs()));
}

} // namespace
