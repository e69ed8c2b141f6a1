/*
 * Prepares a club night with four courts and a controller, starts its first round, and offers
 * helpers that move it through time or build requests against it. playingNight builds on
 * checkedInNight and fixes `start`, the instant from which tests count. Requests take the revision
 * current when they are built, so they have to be made right before use.
 */
#include "RecoveryNight.h"

#include "runtime/AttendanceService.h"

namespace qv::test {

using namespace qv::runtime;

RecoveryNightTest::RecoveryNightTest()
    : locks(profileDirectory.path())
    , lease(locks)
    , changes(platform::ChannelHub::instance().open(profileDirectory.path().string(),
                                                    std::string(kChangeChannel),
                                                    [](std::function<void()>) {}))
    , controller(lease, changes, env.logger)
{
    // Adds the fourth court and players p-9 to p-20. The second argument cycles through 3 to 8:
    // p-9 gets 6, p-11 gets 8 and p-12 gets 3.
    saveCourt("c-4");
    for (int n = 9; n <= 20; ++n)
        savePlayer("p-" + std::to_string(n), 3 + (n % 6));
}

RecoveryNightTest::~RecoveryNightTest()
{
    // Stops the executor while the other members still exist.
    executor.terminate();
}

std::string RecoveryNightTest::checkedInNight(int players, std::optional<bool> autoStart)
{
    ClubEventOverrides overrides;
    overrides.enabledCourtIds = std::vector<std::string>{"c-1", "c-2", "c-3", "c-4"};
    overrides.changeoverDurationSeconds = 120;
    overrides.autoStartNextRound = autoStart;
    const std::string id = startNight(overrides).event.id;
    // Control is taken before anything else happens, because the requests built below ask the
    // controller whether it still holds this event.
    EXPECT_EQ(controller.acquire(id), ControlMode::CONTROLLER);
    for (int n = 1; n <= players; ++n) {
        CheckInRequest request;
        request.actorUserId = "op";
        request.eventId = id;
        request.playerId = "p-" + std::to_string(n);
        // Read again for each player, since a check-in changes the night and the previous revision
        // would be out of date.
        request.expectedRevision = revision(id);
        auto checkedIn = AttendanceService(services).checkInPlayer(request);
        EXPECT_TRUE(checkedIn) << checkedIn.error();
    }
    return id;
}

std::string RecoveryNightTest::playingNight(std::optional<bool> autoStart)
{
    // Sixteen of the 18 play, so p-17 and p-18 wait and the next round has someone to bring in.
    const std::string id = checkedInNight(18, autoStart);
    // Taken just before the round starts, with the clock standing still, so offsets from `start`
    // are offsets from the start of play.
    start = env.clock.nowMs();
    startRound(id,
               {{"p-1", "p-2", "p-3", "p-4"},
                {"p-5", "p-6", "p-7", "p-8"},
                {"p-9", "p-10", "p-11", "p-12"},
                {"p-13", "p-14", "p-15", "p-16"}});
    return id;
}

Result<ProgressionOutcome> RecoveryNightTest::advanceAt(const std::string& eventId,
                                                        domain::Instant at)
{
    // The clock moves first, because progression decides by the current time what is due.
    env.clock.setNowMs(at);
    return progression.advance(eventId, true);
}

void RecoveryNightTest::rewriteRuntime(
    const std::string& eventId, const std::function<void(domain::RuntimeCheckpoint&)>& change)
{
    auto& store = env.persistence;
    auto done =
        store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            auto read = store.events.getRevision(eventId, tx);
            if (!runtime || !read || !runtime->has_value())
                return Error::of(ErrorCode::PERSISTENCE_ERROR, "night not readable");
            // The event and its checkpoint must carry the same revision, so the event is raised
            // first and the new number is stored in both within one transaction.
            auto next = store.events.incrementRevision(eventId, *read, tx);
            if (!next)
                return next.error();
            domain::RuntimeCheckpoint changed = **runtime;
            change(changed);
            // Set after `change` has run, so the callback cannot leave a different revision
            // behind.
            changed.revision = *next;
            return store.runtimeCheckpoints.save(changed, tx);
        });
    ASSERT_TRUE(done.ok()) << done.error();
}

RecoveryActionRequest RecoveryNightTest::action(const std::string& eventId, RecoveryAction which)
{
    RecoveryActionRequest request;
    request.actorUserId = "op";
    request.eventId = eventId;
    request.expectedRevision = revision(eventId);
    request.action = which;
    request.controllerMode = ControlMode::CONTROLLER;
    // The event id is captured by value because the callback outlives this call; the fixture
    // itself must outlive the request.
    request.controllerStillActive = [this, eventId] { return controller.isController(eventId); };
    return request;
}

ContinuationRequest RecoveryNightTest::continuation(const std::string& eventId,
                                                    std::optional<Confirmation> confirmation)
{
    ContinuationRequest request;
    request.actorUserId = "op";
    request.eventId = eventId;
    request.expectedRevision = revision(eventId);
    request.confirmation = confirmation;
    request.controllerMode = ControlMode::CONTROLLER;
    request.controllerStillActive = [this, eventId] { return controller.isController(eventId); };
    return request;
}

} // namespace qv::test
