/*
 * Drives a stored club night through pick, lock check, end of play, changeover and next start by
 * calling TimerProgression::advance at chosen times. playingNight comes first in each test: it
 * takes control, checks players in, starts round 1 and sets `start`, from which later times are
 * counted. advanceAt then sets the clock and makes one advance, and the result is read back from
 * storage through state and clock. Steps build on each other's stored results, so tests walk
 * through 600 s, 660 s and 720 s in order before the moment they examine. A blocked check comes
 * back as an error, while a hold is a successful outcome whose status is HOLD.
 */
#include "runtime/progression/TimerProgression.h"

#include "NightFixture.h"
#include "runtime/AttendanceService.h"
#include "runtime/ClubEventSettings.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/control/EventController.h"
#include "runtime/matching/MatchingExecutor.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using namespace qv::runtime;
using domain::HoldReason;
using domain::RuntimePhase;

namespace {

constexpr Instant kSecond = 1000;

// A controlling window's timed club night on four courts with the real matching worker: 720 s
// of play, the next round picked 120 s and locked (by default) 60 s before the end, a 120 s
// changeover and the automatic start. Round 1 plays p-1 to p-16; p-17 and p-18 wait.
class TimerProgressionTest : public test::NightTest
{
protected:
    // The lease needs the locks, and the controller needs both lease and channel, so this order
    // has to match the member declarations. The function given to open ignores the callback it
    // receives.
    TimerProgressionTest()
        : locks(profileDirectory.path())
        , lease(locks)
        , changes(platform::ChannelHub::instance().open(profileDirectory.path().string(),
                                                        std::string(kChangeChannel),
                                                        [](std::function<void()>) {}))
        , controller(lease, changes, env.logger)
    {
        // Together with p-1 to p-8 the loop makes twenty players, of whom playingNight checks in
        // eighteen. p-19 and p-20 stay outside the night, which a later test relies on. The second
        // argument cycles through 3 to 8: p-12 gets 3, p-17 gets 8.
        saveCourt("c-4");
        for (int n = 9; n <= 20; ++n)
            savePlayer("p-" + std::to_string(n), 3 + (n % 6));
    }

    // Stops the executor before any member or the base fixture is destroyed, since it holds
    // pointers into `env`.
    ~TimerProgressionTest() override { executor.terminate(); }

    // Starts the night and its first round; answers the event id. `start` is round 1's start.
    std::string
    playingNight(std::int64_t lockLead = 60, std::int64_t changeover = 120, bool autoStart = true)
    {
        ClubEventOverrides overrides;
        overrides.enabledCourtIds = std::vector<std::string>{"c-1", "c-2", "c-3", "c-4"};
        overrides.upcomingRoundLockLeadSeconds = lockLead;
        overrides.changeoverDurationSeconds = changeover;
        overrides.autoStartNextRound = autoStart;
        const std::string id = startNight(overrides).event.id;
        // advance refuses to work without control of the event. EXPECT is used here because
        // gtest's ASSERT macros return void and cannot stand in a function that returns a string.
        EXPECT_EQ(controller.acquire(id), ControlMode::CONTROLLER);
        for (int n = 1; n <= 18; ++n) {
            CheckInRequest request;
            request.actorUserId = "op";
            request.eventId = id;
            request.playerId = "p-" + std::to_string(n);
            // Read anew for each player, so that the request names the revision stored after the
            // previous check-in.
            request.expectedRevision = revision(id);
            auto checkedIn = AttendanceService(services).checkInPlayer(request);
            EXPECT_TRUE(checkedIn) << checkedIn.error();
        }
        // Taken directly before the round starts, so that it equals the stored roundStartedAt.
        // Taken any earlier, the offsets in the tests could miss their deadlines.
        start = env.clock.nowMs();
        startRound(id,
                   {{"p-1", "p-2", "p-3", "p-4"},
                    {"p-5", "p-6", "p-7", "p-8"},
                    {"p-9", "p-10", "p-11", "p-12"},
                    {"p-13", "p-14", "p-15", "p-16"}});
        return id;
    }

    // Makes a single advance, even when `at` lies beyond several deadlines. No test here passes
    // false for allowStart, the flag the driver uses to suppress a start while it is blocked.
    Result<ProgressionOutcome>
    advanceAt(const std::string& eventId, Instant at, bool allowStart = true)
    {
        env.clock.setNowMs(at);
        return progression.advance(eventId, allowStart);
    }

    // Returns a copy of the stored checkpoint, not the time, which is env.clock. Changing the copy
    // has no effect until it goes through saveRuntime, and the event must already have a runtime.
    domain::RuntimeCheckpoint clock(const std::string& eventId) { return *state(eventId).runtime; }

    // The operator's "Auto-start next round" in the live settings, everything else unchanged.
    void switchAutoStart(const std::string& eventId, bool on)
    {
        const auto night = state(eventId);
        // Refers into `night`, so that copy has to stay alive until the settings are built.
        const auto& snapshot = *night.clubEventSnapshot;
        LiveSettings settings{snapshot.playingDurationSeconds,
                              snapshot.changeoverDurationSeconds,
                              snapshot.nextRoundPreparationLeadSeconds,
                              snapshot.upcomingRoundLockLeadSeconds,
                              on,
                              snapshot.enabledCourtIds,
                              snapshot.defaultFeeMinor};
        // Sends the revision of the same read the settings were taken from, so the values and the
        // expected revision belong together.
        auto changed =
            ClubEventSettings(services).update({"op", eventId, night.revision, settings});
        // A failed ASSERT leaves this helper only. The calling test carries on with the old
        // setting, though it is marked as failed.
        ASSERT_TRUE(changed) << changed.error();
    }

    // Writes the checkpoint directly, past the services and without a call to incrementRevision,
    // to set up states that the steps themselves would not produce.
    void saveRuntime(const domain::RuntimeCheckpoint& runtime)
    {
        auto saved =
            env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
                return env.persistence.runtimeCheckpoints.save(runtime, tx);
            });
        ASSERT_TRUE(saved.ok()) << saved.error();
    }

    // Members are built from top to bottom: `progression` comes after the executor and controller
    // it is given, and the controller after its lease and channel.
    MatchingExecutor executor{{&env.logger, &env.clock, &env.clock, &env.crypto, {}}};
    test::TempDirectory profileDirectory;
    platform::LockService locks;
    ControllerLease lease;
    ChangeNotifier changes;
    EventController controller;
    TimerProgression progression{services, executor, controller};
    Instant start = 0;
};

class TimerProgressionLockLead : public TimerProgressionTest,
                                 public ::testing::WithParamInterface<std::int64_t>
{};

// With a lock lead of 0 there is no lock point: the check runs, and locks, at the end of play.
INSTANTIATE_TEST_SUITE_P(LockLeads, TimerProgressionLockLead, ::testing::Values(60, 0));

TEST_P(TimerProgressionLockLead, a_round_is_picked_checked_ended_and_the_next_one_starts_by_itself)
{
    {
        const std::int64_t lockLead = GetParam();
        const std::string e = playingNight(lockLead);

        // One second before the pick is due. Success with nothing done is the normal answer
        // between deadlines, not an error.
        auto early = advanceAt(e, start + 599 * kSecond);
        ASSERT_TRUE(early) << early.error();
        EXPECT_FALSE(early->didSomething());

        auto picked = advanceAt(e, start + 600 * kSecond);
        ASSERT_TRUE(picked) << picked.error();
        EXPECT_EQ(picked->status, "GENERATED");
        auto night = state(e);
        ASSERT_TRUE(night.pendingProposal && night.pendingProposal->round());
        // The key carries the number of the round in play, so the proposal for round 2 ends in
        // ":1:next-pick".
        EXPECT_EQ(night.pendingProposal->id, e + ":1:next-pick");
        EXPECT_EQ(night.pendingProposal->round()->assignments.size(), 4u);
        EXPECT_EQ(night.runtime->nextPickCompletedAt, start + 600 * kSecond);

        auto atLock = advanceAt(e, start + 660 * kSecond);
        ASSERT_TRUE(atLock) << atLock.error();
        // A lead of 60 s puts the lock at 720 - 60 = 660 s. With a lead of 0 the same moment
        // passes without a step and leaves no lock time.
        if (lockLead > 0) {
            EXPECT_EQ(atLock->status, "COMPLETENESS_VERIFIED");
            EXPECT_EQ(clock(e).nextRoundLockedAt, start + 660 * kSecond);
        } else {
            EXPECT_FALSE(atLock->didSomething());
            EXPECT_FALSE(clock(e).nextRoundLockedAt);
        }

        auto ended = advanceAt(e, start + 720 * kSecond);
        ASSERT_TRUE(ended) << ended.error();
        night = state(e);
        EXPECT_EQ(night.runtime->phase, RuntimePhase::CHANGEOVER);
        // The end of play keeps an existing lock time (660 s) and stamps its own (720 s) only when
        // there is none yet.
        EXPECT_EQ(night.runtime->nextRoundLockedAt, start + (lockLead > 0 ? 660 : 720) * kSecond);
        ASSERT_TRUE(night.runtime->completeness);
        // Ending the round changes the night, so the check has to carry the revision that results.
        // If it lagged behind, it would count as stale and the start at 840 s would need a new
        // check.
        EXPECT_EQ(night.runtime->completeness->checkedRevision, night.revision);
        for (const auto& game : night.games)
            EXPECT_EQ(game.status, domain::GameStatus::FINISHED);

        auto started = advanceAt(e, start + 840 * kSecond);
        ASSERT_TRUE(started) << started.error();
        EXPECT_EQ(started->status, "STARTED");
        night = state(e);
        EXPECT_EQ(night.runtime->phase, RuntimePhase::ROUND_PLAYING);
        EXPECT_EQ(night.runtime->roundNumber, 2);
        EXPECT_EQ(night.runtime->roundStartedAt, start + 840 * kSecond);
        // The start consumes the proposal: once round 2 is playing, none may be left pending.
        EXPECT_FALSE(night.pendingProposal);
    }
}

TEST_F(TimerProgressionTest, a_late_round_end_finishes_at_the_planned_end_and_keeps_the_next_start)
{
    const std::string e = playingNight();
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));

    // Thirty seconds late. The games are still recorded as finished at 720 s and the next start
    // stays at 840 s, so the delay shortens the changeover from 120 s to 90 s.
    auto ended = advanceAt(e, start + 750 * kSecond);
    ASSERT_TRUE(ended) << ended.error();
    auto night = state(e);
    EXPECT_EQ(night.runtime->phase, RuntimePhase::CHANGEOVER);
    EXPECT_EQ(night.runtime->nextRoundStartsAt, start + 840 * kSecond);
    ASSERT_EQ(night.games.size(), 4u);
    for (const auto& game : night.games) {
        EXPECT_EQ(game.status, domain::GameStatus::FINISHED);
        EXPECT_EQ(game.finishedAt, start + 720 * kSecond);
    }
}

TEST_F(TimerProgressionTest, without_a_changeover_a_round_end_more_than_a_second_late_holds)
{
    // Without a changeover the next start coincides with the end of play at 720 s, so there is no
    // pause that could absorb a delay.
    const std::string e = playingNight(60, 0);
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));

    // Two seconds late is enough to hold here, although thirty seconds were accepted with a
    // changeover. The games stay PLAYING because the missed end was not carried out.
    auto held = advanceAt(e, start + 722 * kSecond);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(held->status, "HOLD");
    auto night = state(e);
    EXPECT_EQ(night.runtime->phase, RuntimePhase::HOLD);
    EXPECT_EQ(night.runtime->holdReason, HoldReason::MISSED_ROUND_END);
    for (const auto& game : night.games)
        EXPECT_EQ(game.status, domain::GameStatus::PLAYING);
}

struct LateStart
{
    // Already in milliseconds and added to the planned start as it is, unlike the times in
    // AutoStartSwitch, which are multiplied when used.
    Instant late;
    const char* status;
    RuntimePhase phase;
};

class TimerProgressionLateStart : public TimerProgressionTest,
                                  public ::testing::WithParamInterface<LateStart>
{};

// The cases lie on both sides of the five-second limit: 844 s still starts round 2, 846 s holds.
INSTANTIATE_TEST_SUITE_P(
    Lateness,
    TimerProgressionLateStart,
    ::testing::Values(LateStart{4 * kSecond, "STARTED", RuntimePhase::ROUND_PLAYING},
                      LateStart{6 * kSecond, "HOLD", RuntimePhase::HOLD}));

TEST_P(TimerProgressionLateStart, an_automatic_start_more_than_five_seconds_late_holds)
{
    {
        const LateStart& c = GetParam();
        const std::string e = playingNight();
        ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
        ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));
        ASSERT_TRUE(advanceAt(e, start + 720 * kSecond));

        auto outcome = advanceAt(e, start + 840 * kSecond + c.late);
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->status, c.status);
        const auto runtime = clock(e);
        EXPECT_EQ(runtime.phase, c.phase);
        // The reason is compared only for a hold, because the case that starts has none to expect.
        if (c.phase == RuntimePhase::HOLD) {
            EXPECT_EQ(runtime.holdReason, HoldReason::MISSED_ROUND_START);
        }
    }
}

// What goes wrong between the lock check at 660 s, which succeeded, and the end of play at 720 s.
enum class BeforeRoundEnd
{
    WORKER_FAILS,
    PROPOSED_PLAYER_DEACTIVATED
};

struct RoundEndCase
{
    // Becomes part of the generated test name, where gtest accepts only letters, digits and
    // underscores.
    const char* name;
    BeforeRoundEnd before;
    RuntimePhase phase;
    // Empty for a case that must not hold. It is compared directly with the stored reason, so an
    // unexpected reason fails the test too.
    std::optional<HoldReason> hold;
};

class TimerProgressionRoundEnd : public TimerProgressionTest,
                                 public ::testing::WithParamInterface<RoundEndCase>
{};

// A failed worker still leads to the changeover, because this check does without the worker. A
// deactivated player makes the prepared round unplayable and leads to a hold.
INSTANTIATE_TEST_SUITE_P(Checks,
                         TimerProgressionRoundEnd,
                         ::testing::Values(RoundEndCase{"WorkerFails",
                                                        BeforeRoundEnd::WORKER_FAILS,
                                                        RuntimePhase::CHANGEOVER,
                                                        std::nullopt},
                                           RoundEndCase{"PlayerDeactivated",
                                                        BeforeRoundEnd::PROPOSED_PLAYER_DEACTIVATED,
                                                        RuntimePhase::HOLD,
                                                        HoldReason::INVALID_PROPOSAL}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The end of play checks the prepared round against the night's records alone: only a round
// that can no longer be played holds the timer.
TEST_P(TimerProgressionRoundEnd, the_round_end_checks_the_prepared_round_against_the_records)
{
    const RoundEndCase& c = GetParam();
    const std::string e = playingNight();
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));
    if (c.before == BeforeRoundEnd::WORKER_FAILS) {
        executor.reportWorkerError(MatchingWorkerError::WORKER_ERROR);
    } else {
        // Copied out, because state returns a temporary and a reference to its round would dangle
        // after this line.
        const auto round = *state(e).pendingProposal->round();
        const std::string proposed = round.assignments.front().teams[0].playerIds[0];
        // findPlayer points into a temporary state, so the player has to be copied within the same
        // expression.
        domain::Player player = *state(e).findPlayer(proposed);
        // Goes straight into the player records without incrementRevision, so the end of play has
        // to look at the players themselves to notice it.
        player.active = false;
        auto saved =
            env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
                return env.persistence.players.save(player, tx);
            });
        ASSERT_TRUE(saved) << saved.error();
    }

    auto ended = advanceAt(e, start + 720 * kSecond);
    ASSERT_TRUE(ended) << ended.error();
    const auto night = state(e);
    EXPECT_EQ(night.runtime->phase, c.phase);
    EXPECT_EQ(night.runtime->holdReason, c.hold);
    // Play ends in both cases, even when the timer then holds. After a missed round end, by
    // contrast, the games are left PLAYING.
    for (const auto& game : night.games)
        EXPECT_EQ(game.status, domain::GameStatus::FINISHED);
}

// The times are plain seconds in spite of the Instant type and are multiplied by kSecond where
// they are used. The last two fields are the expected phase and round after both steps.
struct AutoStartSwitch
{
    const char* name;
    bool startsOn;
    // Seconds after round 1's start: the switch, then the steps after it.
    Instant switchedAt;
    Instant firstStepAt;
    Instant secondStepAt;
    RuntimePhase phase;
    std::int64_t roundNumber;
};

class TimerProgressionAutoStartSwitch : public TimerProgressionTest,
                                        public ::testing::WithParamInterface<AutoStartSwitch>
{};

// The changeover of round 1 runs from 720 s to 840 s.
INSTANTIATE_TEST_SUITE_P(
    Switches,
    TimerProgressionAutoStartSwitch,
    ::testing::Values(
        AutoStartSwitch{
            "OffDuringTheCountdown", true, 760, 840, 846, RuntimePhase::ROUND_PLAYING, 2},
        AutoStartSwitch{
            "OnAfterTheCountdownEnded", false, 850, 851, 860, RuntimePhase::CHANGEOVER, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Switched off at 760 s, the countdown still starts round 2 at 840 s, and the step at 846 s finds
// it playing. Switched on at 850 s, after a countdown that began without automatic start, the
// steps at 851 s and 860 s leave round 1 in its changeover.
TEST_P(TimerProgressionAutoStartSwitch,
       the_running_countdown_keeps_the_automatic_start_it_began_with)
{
    const AutoStartSwitch& c = GetParam();
    const std::string e = playingNight(60, 120, c.startsOn);
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 720 * kSecond));
    ASSERT_EQ(clock(e).phase, RuntimePhase::CHANGEOVER);
    // Lets the countdown run out under the old setting first. Without this step the late switch
    // would be tested on a countdown whose end had not been handled yet.
    if (c.switchedAt > 840) {
        ASSERT_TRUE(advanceAt(e, start + 840 * kSecond));
    }

    env.clock.setNowMs(start + c.switchedAt * kSecond);
    switchAutoStart(e, !c.startsOn);
    for (const Instant at : {c.firstStepAt, c.secondStepAt}) {
        auto step = advanceAt(e, start + at * kSecond);
        ASSERT_TRUE(step) << step.error();
    }
    const auto night = state(e);
    EXPECT_EQ(night.runtime->phase, c.phase);
    EXPECT_EQ(night.runtime->roundNumber, c.roundNumber);
    // A late switch to automatic start must not be taken for a missed start: 851 s is more than
    // five seconds past 840 s, yet no hold may follow.
    EXPECT_FALSE(night.runtime->holdReason);
    // The new setting applies from the round that starts next.
    EXPECT_EQ(night.event.configuration.timer->autoStart,
              c.roundNumber == 2 ? !c.startsOn : c.startsOn);
}

TEST_F(TimerProgressionTest,
       a_failing_check_at_the_lock_point_blocks_the_round_until_a_check_succeeds)
{
    const std::string e = playingNight();
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
    // A player of the prepared round is going away after this round: the round cannot be used.
    const auto round = *state(e).pendingProposal->round();
    // Picks the first proposed player who is also on court now. p-17 and p-18 are skipped because
    // they wait in round 1 and have no game to leave after. Sixteen proposed seats hold at most
    // these two, so someone is found.
    std::string leaving;
    for (const auto& game : round.assignments)
        for (const auto& id : domain::playersOf(game.teams))
            if (leaving.empty() && id != "p-17" && id != "p-18")
                leaving = id;
    auto away = ClubPlayerLifecycle(services).setFutureDisposition(
        {"op", e, leaving, domain::FutureDisposition::GO_AWAY, revision(e)});
    ASSERT_TRUE(away) << away.error();

    const Error blocked = test::failureOf(advanceAt(e, start + 660 * kSecond));
    EXPECT_EQ(blocked.code, ErrorCode::PROPOSAL_INVALID);
    // rfind with position 0 tests for a prefix: it answers 0 only if the message begins with this
    // text.
    EXPECT_EQ(blocked.message.rfind("Club completion is blocked: ", 0), 0u) << blocked.message;
    EXPECT_EQ(blocked.details["reasonCode"], "NEXT_ROUND_PLAYER_UNAVAILABLE");
    auto runtime = clock(e);
    ASSERT_TRUE(runtime.completeness && runtime.completeness->blockedReason);
    // The checkpoint stores the bare reason, and the prefix is added just for the error message.
    EXPECT_EQ("Club completion is blocked: " + *runtime.completeness->blockedReason,
              blocked.message);
    // The lock time stays empty after a failed check, so the lock is still due and the next
    // advance tries again.
    EXPECT_FALSE(runtime.nextRoundLockedAt);
    EXPECT_TRUE(env.logger.find("round.completeness_blocked"));

    // The player stays after all: the next try verifies the round and the block is gone.
    auto stays = ClubPlayerLifecycle(services).setFutureDisposition(
        {"op", e, leaving, domain::FutureDisposition::RETURN_TO_WAITING, revision(e)});
    ASSERT_TRUE(stays) << stays.error();
    // Five seconds on, the delay the driver uses for a block. The lock is stamped with the time of
    // the successful check, 665 s, not the planned 660 s.
    auto retried = advanceAt(e, start + 665 * kSecond);
    ASSERT_TRUE(retried) << retried.error();
    EXPECT_EQ(retried->status, "COMPLETENESS_VERIFIED");
    runtime = clock(e);
    ASSERT_TRUE(runtime.completeness);
    EXPECT_FALSE(runtime.completeness->blockedReason);
    EXPECT_EQ(runtime.nextRoundLockedAt, start + 665 * kSecond);
}

TEST_F(TimerProgressionTest,
       a_block_in_the_changeover_stops_the_start_and_a_later_success_gives_a_fresh_changeover)
{
    const std::string e = playingNight();
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 720 * kSecond));
    // The check went stale and the next one fails: the round start must not happen.
    const auto round = *state(e).pendingProposal->round();
    // A separate copy, because the intact `round` is needed to repair the proposal later.
    domain::ProposedRound broken = round;
    broken.assignments.front().teams[0].playerIds[0] = "p-20"; // never checked in
    auto night = state(e);
    domain::PendingProposal pending = *night.pendingProposal;
    const auto policies = pending.assignmentPolicies;
    pending.proposal = broken;
    // The policies are emptied together with the altered round. The originals were kept above and
    // go back with it.
    pending.assignmentPolicies = std::vector<domain::AssignmentPolicy>{};
    // The return type is given because the branches return different types, which a lambda cannot
    // reconcile by deduction.
    auto saved = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<void> {
            if (auto stored = env.persistence.pendingProposals.save(pending, tx); !stored)
                return stored;
            // Raising the revision leaves the stored check behind at the old one. The step at 840
            // s then has to check again instead of relying on the result from the end of play.
            auto next = env.persistence.events.incrementRevision(e, night.revision, tx);
            if (!next)
                return next.error();
            return success();
        });
    ASSERT_TRUE(saved) << saved.error();

    // The start is due at this very moment, but the failed check comes first: phase and round
    // number stay as they were.
    EXPECT_EQ(test::failureOf(advanceAt(e, start + 840 * kSecond)).code,
              ErrorCode::PROPOSAL_INVALID);
    EXPECT_EQ(clock(e).phase, RuntimePhase::CHANGEOVER);
    EXPECT_EQ(clock(e).roundNumber, 1);

    // Restores the proposal without raising the revision again. The failed check is still on
    // record, so the next advance has to repeat it.
    pending.proposal = round;
    pending.assignmentPolicies = policies;
    saved = env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.pendingProposals.save(pending, tx);
    });
    ASSERT_TRUE(saved) << saved.error();
    auto verified = advanceAt(e, start + 845 * kSecond);
    ASSERT_TRUE(verified) << verified.error();
    EXPECT_EQ(verified->status, "COMPLETENESS_VERIFIED");
    const auto runtime = clock(e);
    EXPECT_EQ(runtime.phase, RuntimePhase::CHANGEOVER);
    // The planned start at 840 s has passed, so success begins a full changeover from the moment
    // of the check: 845 + 120 = 965 s. The same advance therefore verifies but does not start the
    // round.
    EXPECT_EQ(runtime.nextRoundStartsAt, start + (845 + 120) * kSecond);
}

TEST_F(TimerProgressionTest, editing_holds_the_changeover_but_never_the_end_of_play)
{
    const std::string e = playingNight();
    ASSERT_TRUE(advanceAt(e, start + 600 * kSecond));
    ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));
    auto runtime = clock(e);
    // The edit names the key of the pending pick and begins at the current test time, 660 s, after
    // the lock check has passed.
    runtime.proposalEditing = domain::ProposalEditingState{
        "s1", *runtime.nextPickGenerationKey, "op", {}, env.clock.nowMs(), {}, false};
    saveRuntime(runtime);

    auto notYet = advanceAt(e, start + 700 * kSecond);
    ASSERT_TRUE(notYet) << notYet.error();
    EXPECT_EQ(notYet->status, "PROPOSAL_EDITING");
    // Still being edited, yet play ends on time. Only work on the prepared round waits for the
    // editor.
    auto ended = advanceAt(e, start + 720 * kSecond);
    ASSERT_TRUE(ended) << ended.error();
    EXPECT_EQ(clock(e).phase, RuntimePhase::CHANGEOVER);

    auto held = advanceAt(e, start + 840 * kSecond);
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(held->status, "PROPOSAL_EDITING");
    EXPECT_EQ(clock(e).phase, RuntimePhase::CHANGEOVER);
    EXPECT_EQ(clock(e).roundNumber, 1);
    const auto names = env.logger.eventNames();
    // Steps at 700 s and 840 s were both answered with PROPOSAL_EDITING, but a single log entry is
    // expected, so repeated steps do not flood the log.
    EXPECT_EQ(std::count(names.begin(), names.end(), "timer.proposal_automation_suppressed"), 1);
}

TEST_F(TimerProgressionTest,
       without_automatic_pick_or_proposal_the_changeover_holds_its_automatic_start)
{
    const std::string e = playingNight();
    auto saved = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<void> {
            auto event = env.persistence.events.findById(e, tx);
            if (!event)
                return event.error();
            // The first dereference opens the Result, the second the optional inside it. Only the
            // error is tested before, so the event must exist, as it does after playingNight.
            domain::Event changed = **event;
            changed.configuration.timer->autoPick = false;
            return env.persistence.events.save(changed, tx);
        });
    ASSERT_TRUE(saved) << saved.error();

    auto picked = advanceAt(e, start + 600 * kSecond);
    ASSERT_TRUE(picked) << picked.error();
    EXPECT_FALSE(picked->didSomething());
    // With no proposal there is nothing to start, so ending play also pauses the automatic start.
    // For a paused start the driver arms no timer, and the night waits instead of retrying.
    auto ended = advanceAt(e, start + 720 * kSecond);
    ASSERT_TRUE(ended) << ended.error();
    const auto runtime = clock(e);
    EXPECT_EQ(runtime.phase, RuntimePhase::CHANGEOVER);
    EXPECT_TRUE(runtime.autoStartPaused);
    EXPECT_FALSE(state(e).pendingProposal);
}

TEST_F(TimerProgressionTest, an_observer_never_advances_the_clock)
{
    const std::string e = playingNight();
    controller.release();
    // The end of play is due at this time, so the refusal comes from the missing control and not
    // from a lack of work. The stored phase must stay unchanged.
    env.clock.setNowMs(start + 720 * kSecond);
    EXPECT_EQ(test::failureOf(progression.advance(e, true)).code, ErrorCode::NOT_EVENT_CONTROLLER);
    EXPECT_EQ(clock(e).phase, RuntimePhase::ROUND_PLAYING);
}

} // namespace
