/*
 * Checks when the driver's one timer is due and what happens when it fires. The table test hands
 * stored event states straight to nextDriverDeadline, while the fixture tests run a TimerDriver on
 * a fake clock and a hand-moved scheduler. The driver sees the night through the session hook, so
 * a test changes `session` or the prepared answer `next` and then calls start, reevaluate or
 * advanceTo to make it take effect. The hooks record step calls, reloads and failure messages,
 * which the assertions compare with armedFor and pendingCount.
 */
#include "runtime/progression/TimerDriver.h"

#include "diagnostics/Logger.h"
#include "platform/ManualScheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv;
using namespace qv::runtime;
using domain::RuntimePhase;

namespace {

constexpr Instant kStart = 1'700'000'000'000;
// Instants count milliseconds, so second offsets must be multiplied by this before they are added
// to kStart.
constexpr Instant kSecond = 1000;

// A club night in round 1 that started at kStart: 720 s of play, pick 120 s and lock 60 s
// before the end, 120 s changeover, automatic pick and start.
EventState roundOne()
{
    EventState state;
    state.event.id = "e1";
    state.event.status = domain::EventStatus::RUNNING;
    state.event.mode = domain::EventMode::TIMER_BASED;
    // The 60 s lock lead is not among these values. It exists in this state only as the stored
    // nextRoundLockAt below.
    state.event.configuration = domain::EventConfiguration::timerBased({720, 120, 120, true, true});
    state.clubEventSnapshot = domain::ClubEventSnapshot{};
    state.revision = 5;
    domain::RuntimeCheckpoint runtime;
    runtime.eventId = "e1";
    runtime.phase = RuntimePhase::ROUND_PLAYING;
    runtime.roundNumber = 1;
    runtime.roundStartedAt = kStart;
    // The instants are absolute and follow from 720 s of play: 720 - 120 = 600 for the pick, 720 -
    // 60 = 660 for the lock, 720 + 120 = 840 for the next start.
    runtime.nextPickAt = kStart + 600 * kSecond;
    runtime.nextRoundLockAt = kStart + 660 * kSecond;
    runtime.playingEndsAt = kStart + 720 * kSecond;
    runtime.nextRoundStartsAt = kStart + 840 * kSecond;
    // Event id, round in play and a fixed suffix. Completeness and editing records carry the same
    // key to show that they belong to this prepared round, so the three must match.
    runtime.nextPickGenerationKey = "e1:1:next-pick";
    runtime.revision = 5;
    state.runtime = runtime;
    return state;
}

// The same night after its play has ended, with pick and lock already stamped so neither is still
// outstanding. `checked` decides whether a current completeness result is stored, which separates
// waiting for the start at 840 s from checking again within five seconds.
EventState changeover(bool checked)
{
    auto state = roundOne();
    auto& runtime = *state.runtime;
    runtime.phase = RuntimePhase::CHANGEOVER;
    runtime.nextPickCompletedAt = kStart + 600 * kSecond;
    runtime.nextRoundLockedAt = kStart + 660 * kSecond;
    // The result is current because it names the state's own key and revision (5). With either one
    // different it would no longer describe this state.
    if (checked)
        runtime.completeness = domain::RoundCompleteness{"e1:1:next-pick",
                                                         state.revision,
                                                         domain::CompletenessOutcome::ALREADY_FULL,
                                                         {},
                                                         {},
                                                         {}};
    return state;
}

TEST(TimerDriverDeadline, follows_the_stored_clock)
{
    // `localBlock` is handed over apart from the state because the driver keeps it itself and does
    // not store it. An empty `expected` means that no timer may be armed.
    struct Case
    {
        const char* name;
        EventState state;
        Instant now;
        bool localBlock;
        std::optional<Instant> expected;
    };
    // A stored block is a completeness record with a reason but no revision or outcome, so it
    // cannot pass for a successful check.
    auto blocked = changeover(false);
    blocked.runtime->completeness = domain::RoundCompleteness{
        "e1:1:next-pick", {}, {}, {}, "No playable assignments are available.", {}};
    // The check is valid and a start time is stored, so the pause flag alone has to suppress the
    // deadline.
    auto heldStart = changeover(true);
    heldStart.runtime->autoStartPaused = true;
    // The edit belongs to the round being prepared, so the pick at 600 s is passed over and the
    // end of play at 720 s is the next deadline.
    auto editing = roundOne();
    editing.runtime->proposalEditing =
        domain::ProposalEditingState{"s1", "e1:1:next-pick", "op", {}, kStart, {}, false};
    auto picked = roundOne();
    picked.runtime->nextPickCompletedAt = kStart + 600 * kSecond;
    auto playingBlocked = picked;
    playingBlocked.runtime->completeness = blocked.runtime->completeness;
    auto paused = roundOne();
    paused.runtime->phase = RuntimePhase::PAUSED;

    // Retries are counted from `now` and cut off at the end of play: a block at 700 s gives 705 s,
    // but at 718 s the sum of 723 s becomes 720 s. In the changeover a block at 830 s gives 835 s,
    // even when a valid check would otherwise wait for 840 s.
    const std::vector<Case> cases{
        {"before the pick: the pick", roundOne(), kStart, false, kStart + 600 * kSecond},
        {"picked: the lock point", picked, kStart + 610 * kSecond, false, kStart + 660 * kSecond},
        {"editing never stops the end of play", editing, kStart, false, kStart + 720 * kSecond},
        {"a block retries in five seconds while playing",
         playingBlocked,
         kStart + 700 * kSecond,
         false,
         kStart + 705 * kSecond},
        {"a block never retries beyond the end of play",
         playingBlocked,
         kStart + 718 * kSecond,
         false,
         kStart + 720 * kSecond},
        {"a checked changeover: its start",
         changeover(true),
         kStart + 730 * kSecond,
         false,
         kStart + 840 * kSecond},
        {"a stale check: within five seconds",
         changeover(false),
         kStart + 730 * kSecond,
         false,
         kStart + 735 * kSecond},
        {"a stored block: five seconds",
         blocked,
         kStart + 830 * kSecond,
         false,
         kStart + 835 * kSecond},
        {"a local block: five seconds",
         changeover(true),
         kStart + 830 * kSecond,
         true,
         kStart + 835 * kSecond},
        {"a held automatic start: nothing", heldStart, kStart + 730 * kSecond, false, std::nullopt},
        {"paused: nothing", paused, kStart, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextDriverDeadline(c.state, c.now, c.localBlock, 0), c.expected) << c.name;
}

class TimerDriverTest : public ::testing::Test
{
protected:
    // READY together with CONTROLLER is what lets the driver arm. Tests that expect no timer
    // change one of the two.
    TimerDriverTest()
    {
        clock.setNowMs(kStart);
        session.status = SessionStatus::READY;
        session.mode = ControlMode::CONTROLLER;
        session.openEvent = roundOne();
    }

    // The hooks capture the fixture, so a driver must not outlive it. The tests keep theirs as a
    // local variable, which is destroyed first.
    std::unique_ptr<TimerDriver> makeDriver()
    {
        TimerDriver::Hooks hooks;
        // The return type is spelled out because a plain lambda would return a copy of the session
        // instead of a reference to the live one.
        hooks.session = [this]() -> const EventSessionState& { return session; };
        hooks.step = [this](const std::string& eventId, bool allowStart, int retry) {
            // The call is recorded before onStep runs and `next` is read after it, so onStep can
            // alter the session, or even the answer, of the step in progress.
            steps.push_back({eventId, allowStart, retry, clock.nowMs()});
            if (onStep)
                onStep();
            return next;
        };
        hooks.reload = [this] { ++reloads; };
        hooks.showFailure = [this](const std::string& message) { failures.push_back(message); };
        return std::make_unique<TimerDriver>(scheduler, clock, logger, std::move(hooks));
    }

    struct Step
    {
        std::string eventId;
        bool allowStart;
        int retry;
        Instant at;
    };

    // Must stay above the scheduler, which is constructed from it. Advancing the scheduler moves
    // this clock too, so a recorded step carries the time it was due.
    platform::FakeClock clock;
    platform::ManualScheduler scheduler{clock};
    diagnostics::MemoryLogger logger;
    EventSessionState session;
    Result<std::optional<ProgressionStep>> next = std::optional<ProgressionStep>();
    std::vector<Step> steps;
    std::function<void()> onStep;
    std::vector<std::string> failures;
    int reloads = 0;
};

TEST_F(TimerDriverTest, arms_one_timer_and_runs_the_step_when_it_fires)
{
    auto driver = makeDriver();
    driver->start();
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_EQ(driver->armedFor(), kStart + 600 * kSecond);
    driver->reevaluate();
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "re-arming replaces the timer";

    // The pick is stored, so the next deadline is the lock point.
    next = std::optional<ProgressionStep>(ProgressionStep{6, std::nullopt});
    // Plays the part of storage: the pick is stamped while the step runs, so the driver finds it
    // done when it computes the next deadline.
    onStep = [this] {
        session.openEvent->revision = 6;
        session.openEvent->runtime->nextPickCompletedAt = clock.nowMs();
    };
    scheduler.advanceTo(kStart + 600 * kSecond);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].eventId, "e1");
    EXPECT_TRUE(steps[0].allowStart);
    EXPECT_EQ(steps[0].at, kStart + 600 * kSecond);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(driver->armedFor(), kStart + 660 * kSecond);
    EXPECT_TRUE(logger.find("timer.driver_action_completed"));

    // A step that changes nothing does not fire again at once.
    onStep = {};
    next = std::optional<ProgressionStep>(ProgressionStep{6, std::nullopt});
    scheduler.advanceTo(kStart + 660 * kSecond);
    EXPECT_EQ(steps.size(), 2u);
    // The lock at 660 s is still outstanding and already due. Arming for it again would fire
    // without end, so the driver waits five seconds: 660 + 5 = 665.
    EXPECT_EQ(driver->armedFor(), kStart + 665 * kSecond);
}

TEST_F(TimerDriverTest, a_failed_step_is_shown_and_retried_five_seconds_later)
{
    session.openEvent = changeover(false);
    // The clock has to be set before start, because the unchecked changeover is armed from the
    // current time: 730 + 5 = 735.
    clock.setNowMs(kStart + 730 * kSecond);
    auto driver = makeDriver();
    driver->start();
    next = Error::of(ErrorCode::PROPOSAL_INVALID,
                     "Club completion is blocked: No playable assignments are available.");
    scheduler.advanceTo(kStart + 735 * kSecond);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(failures,
              std::vector<std::string>{
                  "Club completion is blocked: No playable assignments are available."});
    EXPECT_TRUE(driver->locallyBlocked());
    EXPECT_EQ(driver->armedFor(), kStart + 740 * kSecond);

    // The session is untouched between the two steps, so it is this successful answer that lifts
    // the driver's own block.
    next = std::optional<ProgressionStep>(ProgressionStep{7, std::string("COMPLETENESS_VERIFIED")});
    scheduler.advanceTo(kStart + 740 * kSecond);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_FALSE(steps[1].allowStart) << "a local block suppresses the start";
    EXPECT_EQ(steps[1].retry, 2) << "both were cutoff attempts for one key";
    EXPECT_FALSE(driver->locallyBlocked());
}

TEST_F(TimerDriverTest, arms_nothing_for_an_observer_a_stopped_driver_or_a_held_night)
{
    auto driver = makeDriver();
    // Set after the driver was built but before it starts. It takes effect because the session is
    // read through the hook.
    session.mode = ControlMode::OBSERVER;
    driver->start();
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    session.mode = ControlMode::CONTROLLER;
    session.status = SessionStatus::RECOVERY_REQUIRED;
    driver->reevaluate();
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    session.status = SessionStatus::READY;
    // The driver was started while it could not arm anything, and a reevaluate is enough once the
    // session is ready and controlling.
    driver->reevaluate();
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    driver->stop();
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // An hour passes the pick, lock, end and start times, so a timer that survived stop would show
    // up in `steps`.
    scheduler.advanceTo(kStart + 3600 * kSecond);
    EXPECT_TRUE(steps.empty());
}

TEST_F(TimerDriverTest, a_step_that_raises_blocks_and_backs_off)
{
    TimerDriver::Hooks hooks;
    hooks.session = [this]() -> const EventSessionState& { return session; };
    // The body only throws, so its return type would be deduced as void and would not fit the
    // hook. The exception has to be caught by the driver: the user sees a fixed message without
    // the exception's text, and the retry is set for 600 + 5 = 605 s.
    hooks.step = [](const std::string&, bool, int) -> Result<std::optional<ProgressionStep>> {
        throw std::runtime_error("storage vanished");
    };
    hooks.showFailure = [this](const std::string& message) { failures.push_back(message); };
    TimerDriver raising(scheduler, clock, logger, std::move(hooks));
    raising.start();
    scheduler.advanceTo(kStart + 600 * kSecond);
    EXPECT_EQ(
        failures,
        std::vector<std::string>{
            "The automatic timer action failed. Check the pending proposal before continuing."});
    EXPECT_TRUE(raising.locallyBlocked());
    EXPECT_EQ(raising.armedFor(), kStart + 605 * kSecond);
}

} // namespace
