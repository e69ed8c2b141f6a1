#include "application/StartupCoordinator.h"

#include "persistence/DatabaseResetNotifier.h"
#include "runtime/AttendanceService.h"
#include "runtime/StartClubEvent.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "platform/Channel.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace qv;
using namespace qv::application;
using shell::BootstrapState;

namespace {

// One window's coordinator on a temporary profile, with channel deliveries run by hand (the
// test thread plays the service thread).
struct WindowUnderTest
{
    explicit WindowUnderTest(const std::filesystem::path& profile, platform::InMemoryKeyValueStore& session,
                             const platform::Clock* wallClock = nullptr)
        : log({"report", "1.5.0+test", "desktop-sahpool"}, clock, [](const std::string&, bool) {})
    {
        StartupCoordinator::Options options;
        options.services.profileDirectory = profile;
        options.services.preferences = &preferences;
        options.services.sessionStore = &session;
        options.services.startupLog = &log;
        options.services.clock = wallClock != nullptr ? wallClock : &clock;
        options.services.monotonic = &monotonic;
        options.services.crypto = &crypto;
        options.services.dispatcher = [this](std::function<void()> job) { deliveries.push_back(std::move(job)); };
        options.services.pinIterations = 1000;
        options.services.consoleOutput = [](diagnostics::LogLevel, std::string_view) {};
        options.buildId = "1.5.0+test";
        options.appVersion = "1.5.0";
        coordinator = std::make_unique<StartupCoordinator>(std::move(options), state);
    }

    void deliver()
    {
        while (!deliveries.empty()) {
            auto job = std::move(deliveries.front());
            deliveries.pop_front();
            job();
        }
    }
    BootstrapState current() const { return state.state().bootstrapState; }

    platform::SystemClock clock;
    platform::SteadyClock monotonic;
    platform::OpenSslCrypto crypto;
    platform::InMemoryKeyValueStore preferences;
    shell::StartupLog log;
    std::deque<std::function<void()>> deliveries;
    AppStateStore state;
    std::unique_ptr<StartupCoordinator> coordinator;
};

services::SetupInput clubSetup()
{
    services::SetupInput input;
    input.name = "Riverside Badminton";
    input.admin.firstName = "Aroha";
    input.admin.lastName = "Ngata";
    input.admin.pin = "2468";
    return input;
}

} // namespace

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
    WindowUnderTest window(profile.path(), freshSession);
    window.coordinator->start();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    auto wrong = window.coordinator->login(window.state.state().ownerOrganisation ? "nobody" : "", "2468");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().code, ErrorCode::INVALID_PIN);
    auto choices = window.coordinator->signInChoices();
    ASSERT_TRUE(choices && choices->users.size() == 1);
    ASSERT_TRUE(window.coordinator->login(choices->users.front().id, "2468"));
    EXPECT_EQ(window.current(), BootstrapState::READY);
    window.coordinator->logout();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    EXPECT_FALSE(window.state.state().currentUser);
}

TEST(StartupCoordinator, a_second_window_on_the_same_data_fails_with_the_storage_code_until_the_first_closes)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore sessionA;
    platform::InMemoryKeyValueStore sessionB;
    auto first = std::make_unique<WindowUnderTest>(profile.path(), sessionA);
    first->coordinator->start();
    WindowUnderTest second(profile.path(), sessionB);
    second.coordinator->start();
    EXPECT_EQ(second.current(), BootstrapState::FATAL_ERROR);
    const auto fatal = second.state.state().fatalError;
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->message, "Local storage is already open in another application window.");
    EXPECT_EQ(fatal->code, "STORAGE_ALREADY_IN_USE");
    EXPECT_EQ(second.log.snapshot()["firstFailure"]["errorCode"], "STORAGE_ALREADY_IN_USE");

    ASSERT_TRUE(first->coordinator->dispose());
    ASSERT_TRUE(first->coordinator->dispose()); // idempotent
    first.reset();
    second.coordinator->retry();
    EXPECT_EQ(second.current(), BootstrapState::SETUP_REQUIRED);
}

TEST(StartupCoordinator, a_replaced_database_signs_this_window_out_and_starts_again)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    WindowUnderTest window(profile.path(), session);
    window.coordinator->start();
    ASSERT_TRUE(window.coordinator->setup(clubSetup()));
    ASSERT_EQ(window.current(), BootstrapState::READY);

    // Another instance (an endpoint of the same channel and profile) announces a restore.
    auto other = platform::ChannelHub::instance().open(profile.path().string(),
                                                       std::string(persistence::kDatabaseResetChannel),
                                                       [](std::function<void()> job) { job(); });
    other->post(persistence::DatabaseResetMessage{"generation-2"}.toJson());
    window.deliver();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    EXPECT_FALSE(window.state.state().currentUser);
    EXPECT_FALSE(session.get("mossbank.auth-session"));
    other->close();
}

TEST(StartupCoordinator, a_session_of_a_deactivated_user_is_removed_and_sign_in_is_required)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    WindowUnderTest window(profile.path(), session);
    window.coordinator->start();
    ASSERT_TRUE(window.coordinator->setup(clubSetup()));
    auto* services = window.coordinator->services();
    const std::string adminId = window.state.state().currentUser->id;
    services::CreateUserInput operatorInput;
    operatorInput.organisationId = window.state.state().ownerOrganisation->id;
    operatorInput.firstName = "Ben";
    operatorInput.lastName = "Ora";
    operatorInput.role = domain::Role::OPERATOR;
    auto created = services->userManagement().createUser(adminId, operatorInput);
    ASSERT_TRUE(created) << created.error();
    ASSERT_TRUE(services->userManagement().setPin(adminId, created->id, "1357"));
    window.coordinator->logout();
    ASSERT_TRUE(window.coordinator->login(created->id, "1357"));
    ASSERT_TRUE(services->userManagement().setUserActive(adminId, created->id, false));

    window.coordinator->retry();
    EXPECT_EQ(window.current(), BootstrapState::AUTHENTICATION_REQUIRED);
    EXPECT_FALSE(session.get("mossbank.auth-session"));
}

// A window closed while a round plays: opened again before the end of play the night simply
// continues; opened after the end of play has passed, nothing is finished behind the operator's
// back and the night is held until someone says what happened on court.
TEST(StartupCoordinator, a_night_closed_during_a_round_continues_before_its_end_and_is_held_after_it)
{
    test::TempDirectory profile;
    platform::InMemoryKeyValueStore session;
    platform::FakeClock clock;
    clock.setNowMs(1'700'000'000'000);
    std::string eventId;
    {
        WindowUnderTest window(profile.path(), session, &clock);
        window.coordinator->start();
        ASSERT_TRUE(window.coordinator->setup(clubSetup()));
        auto& services = *window.coordinator->services();
        const auto& environment = services.environment();
        const std::string admin = window.state.state().currentUser->id;
        const std::string organisation = window.state.state().ownerOrganisation->id;
        auto court = services::CourtAdministration(environment).createCourt(admin, {"Court 1"});
        ASSERT_TRUE(court) << court.error();
        std::vector<std::string> players;
        for (const char* name : {"Ana", "Ben", "Cy", "Di"}) {
            auto player = services::PlayerAdministration(environment).createPlayer(admin, {name, "Player", 5, domain::Gender::UNSPECIFIED});
            ASSERT_TRUE(player) << player.error();
            players.push_back(player->id);
        }
        auto profileDraft = services::newClubEventProfileDraft("tpl-1", organisation, true);
        profileDraft.name = "Tuesday";
        profileDraft.defaultCourtIds = {court->id};
        profileDraft.defaultFeeMinor = 500;
        ASSERT_TRUE(services::ClubEventProfileAdministration(environment).create(admin, profileDraft));
        auto night = runtime::StartClubEvent(environment).start({admin, "tpl-1", {}, std::nullopt});
        ASSERT_TRUE(night) << night.error();
        eventId = night->event.id;
        std::int64_t revision = night->revision;
        for (const auto& player : players) {
            auto checkedIn = runtime::AttendanceService(environment).checkInPlayer({{admin, eventId, player, revision}, std::nullopt, std::nullopt});
            ASSERT_TRUE(checkedIn) << checkedIn.error();
            revision = checkedIn->revision;
        }
        runtime::GenerationRequest generation;
        generation.actorUserId = admin;
        generation.eventId = eventId;
        generation.expectedRevision = revision;
        auto generated = runtime::ProposalGeneration(environment, services.matchingExecutor()).generateRound(generation);
        ASSERT_TRUE(generated) << generated.error();
        auto started = runtime::RoundAcceptance(environment, &services.matchingExecutor()).accept({admin, eventId, nullptr});
        ASSERT_TRUE(started) << started.error();
        ASSERT_EQ(started->status, runtime::RoundStartStatus::STARTED);
    }

    const auto roundOf = [](WindowUnderTest& window) { return *window.coordinator->eventSession()->state().openEvent->runtime; };
    clock.advanceMs(5 * 60'000);
    {
        WindowUnderTest window(profile.path(), session, &clock);
        window.coordinator->start();
        EXPECT_EQ(window.current(), BootstrapState::READY);
        EXPECT_EQ(roundOf(window).phase, domain::RuntimePhase::ROUND_PLAYING);
    }
    clock.advanceMs(40 * 60'000);
    WindowUnderTest window(profile.path(), session, &clock);
    window.coordinator->start();
    EXPECT_EQ(window.current(), BootstrapState::EVENT_RECOVERY_REQUIRED);
    EXPECT_EQ(window.coordinator->eventSession()->state().recoveryReason, "MISSED_ROUND_END");
    EXPECT_EQ(roundOf(window).holdReason, domain::HoldReason::MISSED_ROUND_END);
    for (const auto& game : window.coordinator->eventSession()->state().openEvent->games)
        EXPECT_EQ(game.status, domain::GameStatus::PLAYING);
}
