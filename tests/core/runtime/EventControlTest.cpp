/*
 * Drives event control through two simulated windows in one process, which contend for a claim on
 * an Event through locks in a shared profile directory. Opening a session takes the claim or
 * leaves the window observing; commands then pass through the controller's gate, and a successful
 * one that left a revision is published to the other window. Deliveries wait in that window's
 * inbox until the test runs them, so a test can check what was announced before the session
 * reacts. The later tests put a night's clock on HOLD and follow the session into and out of
 * recovery, including what it logs.
 */
#include "NightFixture.h"
#include "runtime/AttendanceService.h"
#include "runtime/EventAdministration.h"
#include "runtime/TimerRuntime.h"
#include "runtime/control/EventSession.h"
#include "runtime/recovery/EventRecovery.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <deque>

using namespace qv;
using namespace qv::runtime;

namespace {

// One window's control pieces on a shared profile directory; channel deliveries are queued and
// run by hand, as the window's service loop would run them.
struct ControlWindow
{
    // The channel is opened under the profile path, so two windows built on one directory hear
    // each other. The job handler and the session callback both capture this, so the object must
    // stay at the address where it was constructed.
    ControlWindow(const std::filesystem::path& profile,
                  const services::ServiceEnvironment& environment)
        : locks(profile)
        , lease(locks)
        , changes(platform::ChannelHub::instance().open(
              profile.string(),
              std::string(kChangeChannel),
              [this](std::function<void()> job) { inbox.push_back(std::move(job)); }))
        , controller(lease, changes, logger)
        , session(environment,
                  controller,
                  changes,
                  {[this](const EventSessionState& s) {
                       ++notifications;
                       last = s;
                   },
                   {}})
    {}

    // Runs until the inbox is empty, so a job queued by a running job is handled in the same call.
    // Each job is moved out and popped before it runs, which keeps the queue consistent if the job
    // pushes another.
    void deliver()
    {
        while (!inbox.empty()) {
            auto job = std::move(inbox.front());
            inbox.pop_front();
            job();
        }
    }

    // Declaration order is construction order here: the lease needs the locks, the controller
    // needs the lease, notifier and logger, and the session needs the controller. The inbox
    // precedes the notifier because the notifier's handler pushes into it, and it is likewise
    // destroyed after the notifier.
    diagnostics::MemoryLogger logger;
    platform::LockService locks;
    ControllerLease lease;
    std::deque<std::function<void()>> inbox;
    ChangeNotifier changes;
    EventController controller;
    EventSession session;
    int notifications = 0;
    EventSessionState last;
};

struct RevisionValue
{
    std::int64_t revision;
};

// The revision is optional because a command may succeed without leaving one; the gate accepts
// this shape and decides at run time whether there is something to announce.
struct MaybeRevision
{
    std::optional<std::int64_t> revision;
};

// Carries a result but no revision member, so the concept rejects it at compile time.
struct NoRevision
{
    int gameCount = 0;
};

// A command result that does not say which revision it left cannot go through the gate.
static_assert(AnnouncesRevision<RevisionValue>);
static_assert(AnnouncesRevision<MaybeRevision>);
static_assert(!AnnouncesRevision<NoRevision>);

} // namespace

TEST(ChangeMessage, only_the_exact_shape_is_a_change)
{
    EXPECT_EQ(ChangeMessage::fromJson({{"eventId", "e1"}, {"revision", 4}}),
              (ChangeMessage{"e1", 4}));
    // Each row breaks the shape in one way: not an object, an extra key, a fraction, a blank id, a
    // negative revision, a number too large, an id that is not a string, and a missing revision.
    // The large value is 2 to the power 53, the point from which a double can no longer tell every
    // integer from its neighbour.
    const Json refused[] = {
        Json::array({"e1", 4}),
        {{"eventId", "e1"}, {"revision", 4}, {"extra", 1}},
        {{"eventId", "e1"}, {"revision", 1.5}},
        {{"eventId", " "}, {"revision", 1}},
        {{"eventId", "e1"}, {"revision", -1}},
        {{"eventId", "e1"}, {"revision", 9007199254740992.0}},
        {{"eventId", 7}, {"revision", 1}},
        {{"eventId", "e1"}},
    };
    for (const auto& value : refused)
        EXPECT_FALSE(ChangeMessage::fromJson(value)) << value.dump();
}

class EventControlTest : public test::NightTest
{};

TEST_F(EventControlTest, one_window_controls_the_other_observes_refreshes_and_is_refused)
{
    // Both windows must use this same directory; with one each they would not compete for the
    // claim and both could control.
    test::TempDirectory profileDirectory;
    const auto night = startNight();
    const std::string eventId = night.event.id;
    ControlWindow first(profileDirectory.path(), services);
    ControlWindow second(profileDirectory.path(), services);

    // The order matters: the first session to open takes the claim, and the second still becomes
    // READY but only observes.
    first.session.open(eventId);
    second.session.open(eventId);
    EXPECT_EQ(first.last.mode, ControlMode::CONTROLLER);
    EXPECT_EQ(second.last.mode, ControlMode::OBSERVER);
    EXPECT_EQ(first.last.status, SessionStatus::READY);
    EXPECT_EQ(second.last.status, SessionStatus::READY);
    // Baseline for the rest of the test: the check-in expects this revision and leaves the next
    // one, shown + 1.
    const std::int64_t shown = second.last.openEvent->revision;

    // The observer's commands are refused at the gate and never run.
    bool ran = false;
    // The command only records that it was called. A refusal alone would not prove that the gate
    // checks control before running it, so the flag is checked as well.
    auto refused =
        second.controller.runMutation<RevisionValue>(eventId, [&]() -> Result<RevisionValue> {
            ran = true;
            return RevisionValue{shown + 1};
        });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::NOT_EVENT_CONTROLLER);
    EXPECT_EQ(refused.error().message, "This application instance does not control the Event.");
    EXPECT_FALSE(ran);

    // The controller checks a player in through the gate; the announcement reaches the
    // observer (never the sender), which re-reads only for a newer revision.
    auto checkedIn = first.controller.runMutation<AttendanceResult>(eventId, [&] {
        CheckInRequest request;
        request.actorUserId = "op";
        request.eventId = eventId;
        request.playerId = "p-1";
        // The command must name the revision it was based on. Nothing has changed since the
        // observer read it, so the observer's value is also current for the controller.
        request.expectedRevision = shown;
        return AttendanceService(services).checkInPlayer(request);
    });
    ASSERT_TRUE(checkedIn) << checkedIn.error();
    // The delivery is queued but not yet run, so the observer still shows the old revision until
    // deliver() is called.
    EXPECT_TRUE(first.inbox.empty());
    ASSERT_EQ(second.inbox.size(), 1U);
    second.deliver();
    EXPECT_EQ(second.last.openEvent->revision, shown + 1);
    EXPECT_TRUE(second.last.openEvent->findAttendance("p-1"));

    // An announcement of a revision already shown causes no read.
    const int before = second.notifications;
    first.changes.publish({eventId, shown + 1});
    second.deliver();
    EXPECT_EQ(second.notifications, before);

    // Closing the controller frees the claim; a window that opens afterwards controls.
    first.session.close();
    // The observer does not take over by itself in this test; retry() makes it try for the claim
    // again, which succeeds only because the first session has already let go.
    second.session.retry();
    EXPECT_EQ(second.last.mode, ControlMode::CONTROLLER);
}

TEST_F(EventControlTest, a_missing_event_is_reported_and_its_claim_released)
{
    test::TempDirectory profileDirectory;
    ControlWindow window(profileDirectory.path(), services);
    window.session.open("no-such-event");
    EXPECT_EQ(window.last.status, SessionStatus::NOT_FOUND);
    EXPECT_EQ(window.last.message, "The Event was not found.");
    // A claim left behind would keep an Event id locked that no session is showing, so the lease
    // must hold nothing after the failed open.
    EXPECT_FALSE(window.lease.heldEventId());
}

TEST_F(EventControlTest, a_held_night_that_is_ended_needs_no_recovery)
{
    test::TempDirectory profileDirectory;
    const std::string eventId = startNight().event.id;
    AttendanceService attendance(services);
    // Each check-in moves the revision on, so it is read again for every player; reusing the first
    // value would make the second check-in stale.
    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(
            attendance.checkInPlayer({{"op", eventId, "p-" + std::to_string(n), revision(eventId)},
                                      std::nullopt,
                                      std::nullopt}));
    startRound(eventId, {{"p-1", "p-2", "p-3", "p-4"}});
    env.clock.advanceMs(30 * 60'000); // the window was closed through the end of play
    // Recovery runs before the window exists and stores the HOLD, so the session below meets a
    // night that is already held when it opens.
    auto held = EventRecovery(services).recover(eventId);
    ASSERT_TRUE(held) << held.error();
    ASSERT_EQ(held->kind, RecoveryOutcome::Kind::HOLD);

    ControlWindow window(profileDirectory.path(), services);
    window.session.open(eventId);
    EXPECT_EQ(window.last.status, SessionStatus::RECOVERY_REQUIRED);

    // The operator ends the night instead of recovering it: the clock stays HOLD as stored,
    // and the window leaves recovery.
    ASSERT_TRUE(EventAdministration(services).finishEvent({"admin", eventId, revision(eventId)}));
    window.session.refresh();
    // The stored phase is still HOLD, so the phase alone cannot decide the session's status: a
    // FINISHED event is READY whatever its clock says, and it shows no recovery reason.
    EXPECT_EQ(window.last.status, SessionStatus::READY);
    EXPECT_FALSE(window.last.recoveryReason);
    EXPECT_EQ(window.last.openEvent->event.status, domain::EventStatus::FINISHED);
    EXPECT_EQ(window.last.openEvent->runtime->phase, domain::RuntimePhase::HOLD);
}

TEST_F(EventControlTest, the_gate_announces_a_revision_only_when_the_command_left_one)
{
    test::TempDirectory profileDirectory;
    const std::string eventId = startNight().event.id;
    ControlWindow first(profileDirectory.path(), services);
    ControlWindow second(profileDirectory.path(), services);
    first.session.open(eventId);
    second.session.open(eventId);

    // The command succeeds with an empty revision, so the gate returns success and publishes
    // nothing.
    ASSERT_TRUE(
        first.controller.runMutation<MaybeRevision>(eventId, [] { return MaybeRevision{}; }));
    EXPECT_TRUE(second.inbox.empty());
    // The command changes no stored data; the 7 it returns is enough for the gate to publish. The
    // message is counted in the inbox and left undelivered, since only the announcement is under
    // test.
    ASSERT_TRUE(
        first.controller.runMutation<MaybeRevision>(eventId, [] { return MaybeRevision{7}; }));
    ASSERT_EQ(second.inbox.size(), 1U);
}

namespace {

// Moves the night's clock to HOLD with the reason, as a failed start would leave it.
void holdNight(test::ServiceTestEnvironment& env,
               const std::string& eventId,
               domain::HoldReason reason)
{
    auto& store = env.persistence;
    auto held =
        store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            // The checkpoint and the revision are read in the same transaction that writes them
            // back, so the increment is based on the revision belonging to this checkpoint.
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            auto read = store.events.getRevision(eventId, tx);
            // A failed read of either value and a night with no stored checkpoint end the same
            // way, with an error that reaches the assertion below.
            if (!runtime || !read || !runtime->has_value())
                return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not readable");
            auto moved = holdRuntime(**runtime, reason, env.clock.nowMs());
            if (!moved)
                return moved.error();
            // The revision is raised before the checkpoint is saved because the checkpoint has to
            // carry the new number; saving first would store the HOLD under the old one.
            auto next = store.events.incrementRevision(eventId, *read, tx);
            if (!next)
                return next.error();
            moved->runtime.revision = *next;
            return store.runtimeCheckpoints.save(moved->runtime, tx);
        });
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on and
    // notices a failed setup through its own checks.
    ASSERT_TRUE(held.ok()) << held.error();
}

} // namespace

TEST_F(EventControlTest, a_held_night_is_reconciled_through_the_session_that_holds_it)
{
    test::TempDirectory profileDirectory;
    const std::string eventId = startNight().event.id;
    holdNight(env, eventId, domain::HoldReason::MISSING_PROPOSAL);
    // Stored as an inactive user, so the table below can tell a known but inactive actor from one
    // who does not exist.
    env.seedUser("gone", domain::Role::OPERATOR, false);
    ControlWindow first(profileDirectory.path(), services);
    ControlWindow second(profileDirectory.path(), services);
    first.session.open(eventId);
    second.session.open(eventId);
    ASSERT_EQ(first.last.status, SessionStatus::RECOVERY_REQUIRED);
    const std::int64_t held = first.last.openEvent->revision;
    const auto confirm = HoldConfirmation::PREPARE_NEW_PROPOSAL;

    // One refused request, the window it is sent through and the expected error. A null message
    // means that only the code is compared.
    struct Refusal
    {
        HeldEventReconciliation request;
        ControlWindow* window;
        ErrorCode code;
        const char* message;
    };
    // The accepted request is op, this Event, the held revision and the confirmation, sent through
    // the first window. Each row changes exactly one of these: the Event, the window, the actor
    // (unknown, then inactive) or the revision, so each error has a single cause.
    const Refusal refusals[] = {
        {{"op", "another-event", held, confirm},
         &first,
         ErrorCode::INVALID_RUNTIME_STATE,
         "Event recovery is unavailable."},
        {{"op", eventId, held, confirm},
         &second,
         ErrorCode::NOT_EVENT_CONTROLLER,
         "This application instance does not control the Event."},
        {{"nobody", eventId, held, confirm},
         &first,
         ErrorCode::AUTHENTICATION_REQUIRED,
         "An authenticated User is required."},
        {{"gone", eventId, held, confirm}, &first, ErrorCode::USER_INACTIVE, nullptr},
        {{"op", eventId, held - 1, confirm},
         &first,
         ErrorCode::STALE_REVISION,
         "The Event revision has changed."},
    };
    for (const auto& refusal : refusals) {
        const Error error =
            test::failureOf(refusal.window->session.reconcileHeldEvent(refusal.request));
        EXPECT_EQ(error.code, refusal.code) << refusal.request.actorUserId;
        if (refusal.message) {
            EXPECT_EQ(error.message, refusal.message);
        }
    }
    // After all five refusals the stored revision is untouched and the observer has heard nothing,
    // so the request below can still use the same held revision.
    EXPECT_EQ(revision(eventId), held);
    EXPECT_TRUE(second.inbox.empty());

    // The controller reconciles: it shows the night ready again and the observer is told.
    auto reconciled = first.session.reconcileHeldEvent({"op", eventId, held, confirm});
    ASSERT_TRUE(reconciled) << reconciled.error();
    EXPECT_EQ(*reconciled, held + 1);
    // The first window is updated without a deliver() call: it receives no announcement of its own
    // change, so its session must bring its state up to date as part of reconciling.
    EXPECT_EQ(first.last.status, SessionStatus::READY);
    EXPECT_EQ(first.last.openEvent->revision, held + 1);
    EXPECT_EQ(first.last.openEvent->runtime->phase, domain::RuntimePhase::READY);
    ASSERT_EQ(second.inbox.size(), 1U);
    second.deliver();
    EXPECT_EQ(second.last.status, SessionStatus::READY);
}

TEST_F(EventControlTest, opening_and_retrying_a_held_night_are_logged)
{
    test::TempDirectory profileDirectory;
    const std::string eventId = startNight().event.id;
    holdNight(env, eventId, domain::HoldReason::MISSED_ROUND_START);
    ControlWindow window(profileDirectory.path(), services);
    window.session.open(eventId);
    // Session records are looked up in env.logger, the environment's logger, and not in the
    // window's own logger, which was handed to the controller.
    const auto opened = env.logger.find("club_event.opened");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->context["eventId"], eventId);
    EXPECT_TRUE(opened->context.contains("durationMs"));
    EXPECT_TRUE(opened->record);

    // Nothing is changed between opening and retrying, so the retry finds the same revision and
    // the same reason. That is why both changed flags below are false and the outcome is a
    // warning.
    window.session.retry();
    const auto requested = env.logger.find("recovery.retry_requested");
    ASSERT_TRUE(requested);
    EXPECT_EQ(requested->context["previousRevision"], revision(eventId));
    EXPECT_EQ(requested->context["previousReason"], "MISSED_ROUND_START");
    const auto stillHeld = env.logger.find("recovery.retry_still_hold");
    ASSERT_TRUE(stillHeld);
    EXPECT_EQ(stillHeld->level, diagnostics::LogLevel::WARN);
    EXPECT_EQ(stillHeld->context["reasonCode"], "MISSED_ROUND_START");
    EXPECT_EQ(stillHeld->context["revisionChanged"], false);
    EXPECT_EQ(stillHeld->context["reasonChanged"], false);
    EXPECT_TRUE(stillHeld->record);
}
