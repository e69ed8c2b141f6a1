/*
 * Drives a window's start-up through real services on a temporary profile and checks which
 * bootstrap state it lands in: setup, sign-in, ready, held night or fatal error. A test builds a
 * window fixture, calls start() on its coordinator and reads the outcome from the shared
 * AppStateStore. Later windows reuse the profile directory and, where sign-in should carry over,
 * the session store. Storage has one owner at a time, so a window must be disposed or destroyed
 * before the next can open the same profile. The last tests skip the coordinator and check how the
 * services are assembled, released and their cleanup errors combined.
 */
#include "application/StartupCoordinator.h"

#include "application/BackupFacade.h"
#include "diagnostics/DiagnosticsConfig.h"
#include "persistence/DatabaseResetNotifier.h"
#include "platform/Channel.h"
#include "runtime/AttendanceService.h"
#include "runtime/StartClubEvent.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "services/auth/PinAttemptThrottle.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>

using namespace qv;
using namespace qv::application;
using shell::BootstrapState;

namespace {

// One window's coordinator on a temporary profile, with channel deliveries run by hand (the
// test thread plays the service thread).
struct WindowUnderTest
{
    // `fakeClock`, when given, is both the wall clock and the monotonic clock.
    explicit WindowUnderTest(const std::filesystem::path& profile,
                             platform::InMemoryKeyValueStore& session,
                             platform::FakeClock* fakeClock = nullptr,
                             services::PinAttemptThrottle* pinAttempts = nullptr)
        : log({"report", "1.5.0+test", "desktop-sahpool"}, clock, [](const std::string&, bool) {})
    {
        StartupCoordinator::Options options;
        options.services.profileDirectory = profile;
        options.services.preferences = &preferences;
        options.services.sessionStore = &session;
        options.services.pinAttempts = pinAttempts;
        options.services.startupLog = &log;
        // The two branches are pointers to unrelated clock classes, so one is cast to the
        // interface to give the conditional a common type. Wall clock and monotonic clock switch
        // together: with a fake clock, a single advanceMs() moves both.
        options.services.clock =
            fakeClock != nullptr ? static_cast<const platform::Clock*>(fakeClock) : &clock;
        options.services.monotonic = fakeClock != nullptr
                                         ? static_cast<const platform::MonotonicClock*>(fakeClock)
                                         : &monotonic;
        // The probe reads failingRelease at the moment of the call, so a test can start the window
        // normally, set the name later to make one release step throw, and clear it again. It
        // captures this, as the dispatcher does, so the fixture has to stay at one address.
        options.services.lifecycleProbe = [this](std::string_view action, std::string_view member) {
            if (action == "release" && member == failingRelease)
                throw std::runtime_error("cannot release " + std::string(member));
        };
        options.services.crypto = &crypto;
        // Jobs are only queued here. A message posted on the channel therefore changes nothing in
        // the window until the test calls deliver(), which fixes the moment at which the window
        // reacts.
        options.services.dispatcher = [this](std::function<void()> job) {
            deliveries.push_back(std::move(job));
        };
        options.services.pinIterations = 1000;
        options.services.consoleOutput = [](diagnostics::LogLevel, std::string_view) {};
        options.buildId = "1.5.0+test";
        options.appVersion = "1.5.0";
        coordinator = std::make_unique<StartupCoordinator>(std::move(options), state);
    }

    // Runs queued jobs in the order they arrived until none is left. Each job is moved out and
    // popped before it runs, so a job may queue further work; that work is appended and handled by
    // the same loop.
    void deliver()
    {
        while (!deliveries.empty()) {
            auto job = std::move(deliveries.front());
            deliveries.pop_front();
            job();
        }
    }
    BootstrapState current() const { return state.state().bootstrapState; }
    // The start-up log's records of one event.
    std::vector<Json> recorded(const std::string& event) const
    {
        // The snapshot is local to this call. Writing each record out and parsing it again gives
        // independent Json values that the caller can keep.
        std::vector<Json> found;
        const auto report = log.snapshot();
        for (const auto& record : report["records"])
            if (record["event"] == event)
                found.push_back(Json::parse(record.dump()));
        return found;
    }

    // A release step of the services that fails from now on ("storage", "matchingExecutor", ...).
    std::string failingRelease;

    // Declaration order matters from here to the coordinator. The constructor builds the log from
    // the clock, so the clock has to come first, and members are destroyed in reverse order.
    platform::SystemClock clock;
    platform::SteadyClock monotonic;
    platform::OpenSslCrypto crypto;
    platform::InMemoryKeyValueStore preferences;
    shell::StartupLog log;
    std::deque<std::function<void()>> deliveries;
    AppStateStore state;
    // Declared last so that it is destroyed first, while the state store, the log, the stores, the
    // clocks and the delivery queue it was given still exist.
    std::unique_ptr<StartupCoordinator> coordinator;
};

// One fixed club for the tests. Several of them depend on these values: the administrator's PIN
// 2468 is used to sign in again, and the club's name and the first name are compared with the
// state after setup.
services::SetupInput clubSetup()
{
    services::SetupInput input;
    input.name = "Riverside Badminton";
    input.admin.firstName = "Aroha";
    input.admin.lastName = "Ngata";
    input.admin.pin = "2468";
    return input;
}

// A timed night of four players on one court, its first round playing; answers its id.
std::string startTimedNight(WindowUnderTest& window)
{
    // ASSERT_* returns from the enclosing function without a value, which a function returning a
    // string cannot do, so the steps sit in a void lambda. A failed step leaves the lambda only:
    // the helper still returns, with an empty id if the night was not started, and the calling
    // test carries on.
    std::string eventId;
    [&] {
        auto& services = *window.coordinator->services();
        const auto& environment = services.environment();
        // Needs a window that is signed in with its club loaded, as it is after setup(); both
        // optional values are dereferenced unchecked.
        const std::string admin = window.state.state().currentUser->id;
        const std::string organisation = window.state.state().ownerOrganisation->id;
        auto court = services::CourtAdministration(environment).createCourt(admin, {"Court 1"});
        ASSERT_TRUE(court) << court.error();
        std::vector<std::string> players;
        for (const char* name : {"Ana", "Ben", "Cy", "Di"}) {
            auto player =
                services::PlayerAdministration(environment)
                    .createPlayer(admin, {name, "Player", 5, domain::Gender::UNSPECIFIED});
            ASSERT_TRUE(player) << player.error();
            players.push_back(player->id);
        }
        // The id given to the draft is the one StartClubEvent is asked for below, so the two must
        // stay equal. The court is passed as a default of the profile, which is why it has to be
        // created first.
        auto profileDraft = services::newClubEventProfileDraft("tpl-1", organisation, true);
        profileDraft.name = "Tuesday";
        profileDraft.defaultCourtIds = {court->id};
        profileDraft.defaultFeeMinor = 500;
        ASSERT_TRUE(
            services::ClubEventProfileAdministration(environment).create(admin, profileDraft));
        auto night = runtime::StartClubEvent(environment).start({admin, "tpl-1", {}, std::nullopt});
        ASSERT_TRUE(night) << night.error();
        eventId = night->event.id;
        // The revision is handed along: each check-in sends the one it was given and stores the
        // one that comes back, and the round generation takes the last as its expectedRevision.
        // Leaving out the update in the loop would make the next step work from an outdated
        // number.
        std::int64_t revision = night->revision;
        for (const auto& player : players) {
            auto checkedIn =
                runtime::AttendanceService(environment)
                    .checkInPlayer(
                        {{admin, eventId, player, revision}, std::nullopt, std::nullopt});
            ASSERT_TRUE(checkedIn) << checkedIn.error();
            revision = checkedIn->revision;
        }
        runtime::GenerationRequest generation;
        generation.actorUserId = admin;
        generation.eventId = eventId;
        generation.expectedRevision = revision;
        auto generated = runtime::ProposalGeneration(environment, services.matchingExecutor())
                             .generateRound(generation);
        ASSERT_TRUE(generated) << generated.error();
        auto started = runtime::RoundAcceptance(environment, &services.matchingExecutor())
                           .accept({admin, eventId, nullptr});
        ASSERT_TRUE(started) << started.error();
        // A successful result does not by itself say that the round is playing; the status tells,
        // so it is checked separately.
        ASSERT_EQ(started->status, runtime::RoundStartStatus::STARTED);
    }();
    return eventId;
}

} // namespace

// Follows one club through setup, reload, a second window and logout. What differs between the
// reload and the second window is the session store alone: the profile is the same, but the filled
// store leads to READY and the empty one to AUTHENTICATION_REQUIRED.
TEST(StartupCoordinator, a_new_club_goes_from_setup_to_ready_and_a_new_window_must_sign_in)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    {
        WindowUnderTest window(profile.path(), session);
        window.coordinator->start();
        EXPECT_EQ(window.current(), BootstrapState::SETUP_REQUIRED);
        auto organisation = window.coordinator->setup(clubSetup());
        ASSERT_TRUE(organisation) << organisation.error();
        EXPECT_EQ(window.current(), BootstrapState::READY);
        ASSERT_TRUE(window.state.state().currentUser);
        EXPECT_EQ(window.state.state().currentUser->firstName, "Aroha");

        // A reload keeps this window's session: the same store, a fresh start.
        window.coordinator->retry();
        EXPECT_EQ(window.current(), BootstrapState::READY);
        EXPECT_EQ(window.state.state().ownerOrganisation->name, "Riverside Badminton");
    }
    // A newly opened window has an empty session store.
    platform::InMemoryKeyValueStore freshSession;
    // The first window was destroyed at the end of the scope above. Were it still alive, it would
    // own the storage and this start would end in FATAL_ERROR instead of asking for a sign-in.
    WindowUnderTest window(profile.path(), freshSession);
    window.coordinator->start();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    // The PIN is the correct one, but the user id matches nobody. The answer is INVALID_PIN, so
    // the error code does not reveal that the user is unknown.
    auto wrong =
        window.coordinator->login(window.state.state().ownerOrganisation ? "nobody" : "", "2468");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().code, ErrorCode::INVALID_PIN);
    auto choices = window.coordinator->signInChoices();
    // The choices can be read while nobody is signed in, which is how the id for the login below
    // is found. The result is tested before it is dereferenced.
    ASSERT_TRUE(choices && choices->users.size() == 1);
    ASSERT_TRUE(window.coordinator->login(choices->users.front().id, "2468"));
    EXPECT_EQ(window.current(), BootstrapState::READY);
    window.coordinator->logout();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    EXPECT_FALSE(window.state.state().currentUser);
}

// Both windows live in one process and share nothing but the profile directory, so the conflict
// comes from the storage owner lock. The refused window stays usable and recovers with retry()
// once the owner has let go.
TEST(StartupCoordinator,
     a_second_window_on_the_same_data_fails_with_the_storage_code_until_the_first_closes)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore sessionA;
    platform::InMemoryKeyValueStore sessionB;
    // Held by pointer so that the window can be destroyed in the middle of the test.
    auto first = std::make_unique<WindowUnderTest>(profile.path(), sessionA);
    first->coordinator->start();
    WindowUnderTest second(profile.path(), sessionB);
    second.coordinator->start();
    EXPECT_EQ(second.current(), BootstrapState::FATAL_ERROR);
    // Taken as a copy, because the state behind it changes with the retry further down.
    const auto fatal = second.state.state().fatalError;
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->message, "Local storage is already open in another application window.");
    EXPECT_EQ(fatal->code, "STORAGE_ALREADY_IN_USE");
    EXPECT_EQ(second.log.snapshot()["firstFailure"]["errorCode"], "STORAGE_ALREADY_IN_USE");

    // dispose() is called while the fixture still exists and must report success a second time
    // too, since the fixture is destroyed only afterwards.
    ASSERT_TRUE(first->coordinator->dispose());
    ASSERT_TRUE(first->coordinator->dispose()); // idempotent
    first.reset();
    second.coordinator->retry();
    // The first window was started but its setup was not run, so the profile holds no club yet and
    // the second window is asked to create one.
    EXPECT_EQ(second.current(), BootstrapState::SETUP_REQUIRED);
}

// Only the announcement is simulated; the database itself stays as it was. The club therefore
// still exists after the restart, and the window ends in AUTHENTICATION_REQUIRED and not in
// SETUP_REQUIRED.
TEST(StartupCoordinator, a_replaced_database_signs_this_window_out_and_starts_again)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    WindowUnderTest window(profile.path(), session);
    window.coordinator->start();
    ASSERT_TRUE(window.coordinator->setup(clubSetup()));
    ASSERT_EQ(window.current(), BootstrapState::READY);

    // Another instance (an endpoint of the same channel and profile) announces a restore.
    auto other =
        platform::ChannelHub::instance().open(profile.path().string(),
                                              std::string(persistence::kDatabaseResetChannel),
                                              [](std::function<void()> job) { job(); });
    // The endpoint opened above runs its own jobs at once, but the window's copy of the message
    // waits in its queue. Without the deliver() that follows, the window would still be READY.
    other->post(persistence::DatabaseResetMessage{"generation-2"}.toJson());
    window.deliver();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    EXPECT_FALSE(window.state.state().currentUser);
    // Clearing the user from the state is not enough. A session left in the store could sign the
    // same user in again at the next start.
    EXPECT_FALSE(session.get("mossbank.auth-session"));
    other->close();
}

// Deactivating a user does not go through the sign-in of the window. The stored session still
// names the operator afterwards, and it is the next start that has to find the user inactive, drop
// the session and ask for a sign-in.
TEST(StartupCoordinator, a_session_of_a_deactivated_user_is_removed_and_sign_in_is_required)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    WindowUnderTest window(profile.path(), session);
    window.coordinator->start();
    ASSERT_TRUE(window.coordinator->setup(clubSetup()));
    // Used again after the logout and the login, which keep the same services. retry() builds new
    // ones, so this pointer must not be used after it.
    auto* services = window.coordinator->services();
    // Copied now because logging out clears currentUser, and the administrator's id is still
    // needed as the acting user later.
    const std::string adminId = window.state.state().currentUser->id;
    services::CreateUserInput operatorInput;
    operatorInput.organisationId = window.state.state().ownerOrganisation->id;
    operatorInput.firstName = "Ben";
    operatorInput.lastName = "Ora";
    operatorInput.role = domain::Role::OPERATOR;
    auto created = services->userManagement().createUser(adminId, operatorInput);
    ASSERT_TRUE(created) << created.error();
    // The operator has to have a PIN before the login below can succeed.
    ASSERT_TRUE(services->userManagement().setPin(adminId, created->id, "1357"));
    window.coordinator->logout();
    ASSERT_TRUE(window.coordinator->login(created->id, "1357"));
    ASSERT_TRUE(services->userManagement().setUserActive(adminId, created->id, false));

    window.coordinator->retry();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    EXPECT_FALSE(session.get("mossbank.auth-session"));
}

// A restore swaps the data under a running window. The window has to come back by itself, on the
// restored data and signed out, without the test calling start() or retry().
TEST(StartupCoordinator, a_restore_brings_the_window_back_signed_out_on_the_restored_data)
{
    test::TempDirectory profile;
    test::TempDirectory exports;
    platform::InMemoryKeyValueStore session;
    WindowUnderTest window(profile.path(), session);
    window.coordinator->start();
    ASSERT_TRUE(window.coordinator->setup(clubSetup()));
    BackupFacade backups(*window.coordinator);
    auto backup = backups.createBackup(exports.path());
    ASSERT_TRUE(backup) << backup.error();
    EXPECT_EQ(backup->summary.users, 1);
    EXPECT_EQ(backup->summary.events, 0);

    // The night is started after the backup was written, so it tells the data sets apart: the
    // backup counts 0 events, the safety backup made during the restore counts 1, and the restored
    // database must list none.
    startTimedNight(window);
    auto restored = backups.restoreBackup(backup->path);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(restored->safetyBackup.summary.events, 1) << "the night is kept in the safety backup";
    EXPECT_TRUE(std::filesystem::exists(restored->safetyBackup.path));
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    EXPECT_FALSE(window.state.state().currentUser);
    EXPECT_FALSE(session.get("mossbank.auth-session"));
    // The services are asked for again here, after the restore, and not kept from before it, so
    // the list is read from the restored database.
    auto events = window.coordinator->services()->persistence().events.list();
    ASSERT_TRUE(events);
    EXPECT_TRUE(events->empty());

    // Signed out, nobody may back up or restore.
    auto refused = backups.createBackup(exports.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::AUTHENTICATION_REQUIRED);
}

// A window closed while a round plays: opened again before the end of play the night simply
// continues; opened after the end of play has passed, nothing is finished behind the operator's
// back and the night is held until someone says what happened on court.
TEST(StartupCoordinator,
     a_night_closed_during_a_round_continues_before_its_end_and_is_held_after_it)
{
    // Three windows open this profile one after the other, with one fake clock and one session
    // store that outlive them. The shared store keeps the administrator signed in, so each later
    // start goes straight on to the running night.
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    platform::FakeClock clock;
    // An explicit start time, so the later instants follow from the two advances alone.
    clock.setNowMs(1'700'000'000'000);
    std::string eventId;
    {
        WindowUnderTest window(profile.path(), session, &clock);
        window.coordinator->start();
        ASSERT_TRUE(window.coordinator->setup(clubSetup()));
        eventId = startTimedNight(window);
    }

    // Returns a copy of the open night's runtime. It dereferences the session's open event without
    // a check, so it may be called only after a start that has opened a night.
    const auto roundOf = [](WindowUnderTest& window) {
        return *window.coordinator->eventSession()->state().openEvent->runtime;
    };
    // 5 × 60,000 ms is 300,000 ms: five minutes into the round, which is still before the end of
    // play.
    clock.advanceMs(5 * 60'000);
    {
        WindowUnderTest window(profile.path(), session, &clock);
        window.coordinator->start();
        EXPECT_EQ(window.current(), BootstrapState::READY);
        EXPECT_EQ(roundOf(window).phase, domain::RuntimePhase::ROUND_PLAYING);
    }
    // Together with the first step this is 5 + 40 = 45 minutes after the round started, and the
    // end of play has gone by while no window was open.
    clock.advanceMs(40 * 60'000);
    WindowUnderTest window(profile.path(), session, &clock);
    window.coordinator->start();
    EXPECT_EQ(window.current(), BootstrapState::EVENT_RECOVERY_REQUIRED);
    EXPECT_EQ(window.coordinator->eventSession()->state().recoveryReason, "MISSED_ROUND_END");
    EXPECT_EQ(roundOf(window).holdReason, domain::HoldReason::MISSED_ROUND_END);
    // The hold must leave the games as they were. A game already marked as finished here would
    // mean that the start had decided the result by itself.
    for (const auto& game : window.coordinator->eventSession()->state().openEvent->games)
        EXPECT_EQ(game.status, domain::GameStatus::PLAYING);
}

// A fault reading the running night at start: the window must not show READY over a session in
// error, but the fatal-error screen, and the start-up report says the runtime failed.
TEST(StartupCoordinator, a_running_night_that_cannot_be_read_at_start_ends_in_the_fatal_error_state)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    // The path is noted while the services exist, because the file is edited after the window has
    // been closed.
    std::filesystem::path database;
    {
        WindowUnderTest window(profile.path(), session);
        window.coordinator->start();
        ASSERT_TRUE(window.coordinator->setup(clubSetup()));
        startTimedNight(window);
        database = window.coordinator->services()->storage().databasePath();
    }
    // A stored player row that no longer passes the read checks.
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(database.string().c_str(), &connection), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(connection,
                     "PRAGMA ignore_check_constraints = ON; UPDATE players SET skill_level = 99;",
                     nullptr,
                     nullptr,
                     nullptr),
        SQLITE_OK);
    // Closed before the next window starts, so that no second connection is open on the file.
    sqlite3_close(connection);

    // The session store still holds the administrator's sign-in. The start therefore gets past
    // authentication and reaches the running night, where reading the players fails.
    WindowUnderTest window(profile.path(), session);
    window.coordinator->start();
    EXPECT_EQ(window.current(), BootstrapState::FATAL_ERROR);
    const auto fatal = window.state.state().fatalError;
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->message, "Application startup failed.");
    // The fatal error shown to the user carries no code in this case, unlike the storage conflict
    // with STORAGE_ALREADY_IN_USE. The details are in the log record instead: STARTUP_FAILED as
    // the code and the underlying error's code as errorName.
    EXPECT_FALSE(fatal->code);
    const auto failed = window.recorded("startup.failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["stage"], "runtime");
    EXPECT_EQ(failed[0]["errorCode"], "STARTUP_FAILED");
    EXPECT_EQ(failed[0]["errorName"], "PERSISTENCE_ERROR");
}

// The restart after a reset has to release the old services first. If that step throws, the
// failure must end up in the window's state and in the log, and must not escape from the delivered
// job.
TEST(StartupCoordinator,
     a_restart_after_a_replaced_database_that_cannot_release_ends_in_the_fatal_error_state)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    WindowUnderTest window(profile.path(), session);
    window.coordinator->start();
    ASSERT_TRUE(window.coordinator->setup(clubSetup()));

    // Set only after setup has succeeded, so the first start is undisturbed and the fault strikes
    // during the restart that deliver() sets off.
    window.failingRelease = "matchingExecutor";
    auto other =
        platform::ChannelHub::instance().open(profile.path().string(),
                                              std::string(persistence::kDatabaseResetChannel),
                                              [](std::function<void()> job) { job(); });
    other->post(persistence::DatabaseResetMessage{"generation-2"}.toJson());
    window.deliver();
    other->close();
    EXPECT_EQ(window.current(), BootstrapState::FATAL_ERROR);
    EXPECT_EQ(window.state.state().fatalError->message, "Application startup failed.");
    const auto failed = window.recorded("startup.failed");
    // Exactly one record: the failure is logged a single time although it passes through both the
    // release and the restart.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["stage"], "runtime");

    // "Retry startup" builds everything anew; the window is still signed out.
    window.failingRelease.clear();
    window.coordinator->retry();
    // The outcome is not READY, which shows that the session was already dropped before the failed
    // restart and does not come back with the retry.
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
}

// The wait after repeated wrong PINs belongs to the window, like its sign-in session: rebuilding
// the services ("Retry startup", Reload) must not hand a guesser a fresh set of attempts.
TEST(StartupCoordinator, the_wait_after_wrong_pins_survives_a_restart_of_the_window)
{
    // A first window creates the club and is closed. The window under test gets a different, empty
    // session store, so it starts signed out and has to use login().
    test::TempDirectory profile;
    platform::FakeClock clock;
    platform::InMemoryKeyValueStore setupSession;
    {
        WindowUnderTest window(profile.path(), setupSession, &clock);
        window.coordinator->start();
        ASSERT_TRUE(window.coordinator->setup(clubSetup()));
    }
    platform::InMemoryKeyValueStore session;
    // Owned by the test and handed to the window as a pointer. The services rebuilt by retry()
    // receive the same object, so the count of failures is not lost with them. It is declared
    // before the window and so outlives it.
    services::PinAttemptThrottle pinAttempts;
    WindowUnderTest window(profile.path(), session, &clock, &pinAttempts);
    window.coordinator->start();
    auto choices = window.coordinator->signInChoices();
    ASSERT_TRUE(choices && choices->users.size() == 1);
    const std::string admin = choices->users.front().id;
    // Uses up exactly the failures that are free of a wait; the last one starts the wait that
    // delayAfter() gives for this count.
    for (int attempt = 0; attempt < services::PinAttemptThrottle::kFreeFailures; ++attempt)
        ASSERT_FALSE(window.coordinator->login(admin, "0000"));
    const auto wait =
        services::PinAttemptThrottle::delayAfter(services::PinAttemptThrottle::kFreeFailures);

    window.coordinator->retry();
    ASSERT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    // The clock has not moved, so even the correct PIN is refused, with the same INVALID_PIN code
    // that an unknown user gets.
    auto refused = window.coordinator->login(admin, "2468");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::INVALID_PIN);

    // Moving on by exactly the wait is enough, which also shows that the refused attempt with the
    // correct PIN did not lengthen it.
    clock.advanceMs(wait);
    EXPECT_TRUE(window.coordinator->login(admin, "2468"));
    EXPECT_EQ(window.current(), BootstrapState::READY);
}

namespace {

// Inputs for assembling ApplicationServices without a coordinator. Jobs run at once, log lines are
// collected, and the probe can make one create step and one release step fail. The options hold
// pointers to the members and lambdas that capture this, so a fixture must not be copied or moved.
struct ServicesUnderTest
{
    explicit ServicesUnderTest(const std::filesystem::path& profile)
    {
        options.profileDirectory = profile;
        options.preferences = &preferences;
        options.sessionStore = &session;
        options.clock = &clock;
        options.monotonic = &clock;
        options.crypto = &crypto;
        options.dispatcher = [](std::function<void()> job) { job(); };
        options.consoleOutput = [this](diagnostics::LogLevel, std::string_view line) {
            console.emplace_back(line);
        };
        // The name is recorded before the probe throws. A member whose release fails therefore
        // still appears in released, which the expected lists below count on. Actions other than
        // "create" are recorded as releases.
        options.lifecycleProbe = [this](std::string_view action, std::string_view member) {
            (action == "create" ? created : released).emplace_back(member);
            if (action == "create" && member == failingCreate)
                throw std::runtime_error("cannot create " + std::string(member));
            if (action == "release" && member == failingRelease)
                throw std::runtime_error("cannot release " + std::string(member));
        };
    }

    platform::FakeClock clock;
    platform::OpenSslCrypto crypto;
    platform::InMemoryKeyValueStore preferences;
    platform::InMemoryKeyValueStore session;
    ApplicationServices::Options options;
    std::string failingCreate;
    std::string failingRelease;
    std::vector<std::string> created;
    std::vector<std::string> released;
    std::vector<std::string> console;
};

} // namespace

// Services assembled part-way release what exists, newest first; a release that fails is
// reported and the others still run; the assembly's own failure is what the caller gets.
TEST(ApplicationServicesAssembly, a_failed_member_releases_the_members_before_it_in_reverse_order)
{
    // The order in which the members are created, and so, read backwards, the order in which they
    // must be released. A member added to the assembly has to be entered at its place here.
    const std::vector<std::string> order{"diagnostics",
                                         "storage",
                                         "matchingExecutor",
                                         "controllerLease",
                                         "changeNotifier",
                                         "databaseResetNotifier",
                                         "persistence",
                                         "application"};
    // Starts at 1 because each round also needs the member before the failing one, order[failing -
    // 1]. The eight names give seven rounds, each with a fresh profile and fixture.
    for (std::size_t failing = 1; failing < order.size(); ++failing) {
        SCOPED_TRACE(order[failing]);
        test::TempDirectory profile;
        ServicesUnderTest fixture(profile.path());
        fixture.failingCreate = order[failing];
        // The one just before the failing member cannot be released.
        fixture.failingRelease = order[failing - 1];
        std::vector<Error> reported;
        // Collects what the cleanup reports. It is set before create(), because the failure
        // happens inside that call.
        fixture.options.onResourceCleanupError = [&](const Error& error) {
            reported.push_back(error);
        };

        auto services = ApplicationServices::create(fixture.options);
        ASSERT_FALSE(services);
        EXPECT_EQ(services.error().message, "cannot create " + order[failing]);
        // The first `failing` names in reverse. For failing = 3, order.rend() - 3 points at
        // "matchingExecutor", so the list is matchingExecutor, storage, diagnostics;
        // "controllerLease", whose creation failed, is not among them.
        const std::vector<std::string> expected(order.rend() - static_cast<std::ptrdiff_t>(failing),
                                                order.rend());
        EXPECT_EQ(fixture.released, expected);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].message, "cannot release " + order[failing - 1]);
    }
}

// No onResourceCleanupError handler is set here, so the failed release has to show up as a log
// line. The second half then proves that the failed assembly gave up the storage.
TEST(ApplicationServicesAssembly,
     a_release_failure_is_logged_by_default_and_the_storage_owner_lock_is_freed)
{
    test::TempDirectory profile;
    {
        ServicesUnderTest fixture(profile.path());
        diagnostics::DiagnosticsConfig console;
        console.consoleEnabled = true;
        // Console output is off by default. The setting is stored in the preferences before the
        // assembly, where the diagnostics find it when they are created.
        diagnostics::storeDiagnosticsConfig(&fixture.preferences, console);
        fixture.failingCreate = "application";
        fixture.failingRelease = "changeNotifier";
        ASSERT_FALSE(ApplicationServices::create(fixture.options));
        const auto logged = std::count_if(
            fixture.console.begin(), fixture.console.end(), [](const std::string& line) {
                // Both texts must be in the same line: the event's name and the word that places
                // the failure in the construction phase.
                return line.find("app.resource_cleanup_failed") != std::string::npos
                       && line.find("construction") != std::string::npos;
            });
        EXPECT_EQ(logged, 1) << ::testing::PrintToString(fixture.console);
    }
    // Nothing was left holding the data: a full assembly and open on the same profile succeed.
    ServicesUnderTest fixture(profile.path());
    auto services = ApplicationServices::create(fixture.options);
    ASSERT_TRUE(services) << services.error();
    EXPECT_TRUE((*services)->storage().open());
    EXPECT_TRUE((*services)->requestPersistentStorage());
    EXPECT_TRUE((*services)->dispose());
}

TEST(ApplicationServicesAssembly, persistent_storage_is_reported_only_for_an_existing_profile)
{
    test::TempDirectory profile;
    // The subdirectory is not created. The assembly still succeeds, because it does not open the
    // storage, but persistent storage cannot be confirmed for a directory that does not exist.
    ServicesUnderTest fixture(profile.path() / "not-made-yet");
    auto services = ApplicationServices::create(fixture.options);
    ASSERT_TRUE(services) << services.error();
    EXPECT_FALSE((*services)->requestPersistentStorage());
}

TEST(ApplicationCleanup, failures_combine_into_one_error)
{
    const auto failure = [](const char* message) {
        return Error::of(ErrorCode::UNEXPECTED_FAILURE, message);
    };
    // An empty list means that nothing failed, so the result is a success.
    EXPECT_TRUE(combineCleanupFailures({}));
    // A single failure is passed on with its own message, so the cause stays readable.
    auto one = combineCleanupFailures({failure("SQLite close timed out.")});
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().message, "SQLite close timed out.");
    // From two failures on, a general message takes their place, and the individual failures are
    // listed in the error's details.
    auto two = combineCleanupFailures({failure("first"), failure("second")});
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error().message, "Application cleanup failed.");
    EXPECT_EQ(two.error().details["failures"].size(), 2u);
}
