#pragma once

#include "application/ApplicationServices.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/KeyValueStore.h"
#include "platform/ManualScheduler.h"
#include "runtime/EventState.h"
#include "runtime/control/EventSession.h"
#include "runtime/progression/TimerDriver.h"
#include "runtime/progression/TimerProgression.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundCompletion.h"
#include "simulation/NightReport.h"
#include "simulation/SimulatedEdits.h"
#include "simulation/SimulatedNight.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qv::simulation {

using runtime::Instant;
inline constexpr Instant kNightStart = 1'767'000'000'000;
inline constexpr Instant kMinute = 60'000;
inline constexpr int kStepLimit = 200'000;

// Something the club does at an instant: a player arrives or leaves, a game ends.
struct Happening
{
    enum class Kind
    {
        ARRIVE,
        LEAVE,
        GAME_ENDS,
        COURT_FREE,
        // The operator's doings at the board: the live setting, and Start Round.
        AUTO_START_OFF,
        AUTO_START_ON,
        OPERATOR_START
    };
    Instant at = 0;
    Kind kind = Kind::ARRIVE;
    std::string id;
};

// One simulated night on its own database. The club is seeded in ClubSeeding.cpp, the arrivals
// and departures planned in ArrivalPlan.cpp; TimedNight.cpp and GameNight.cpp drive the two
// kinds of night and NightReport.cpp gathers the figures.
class NightRun
{
public:
    NightRun(NightOptions options, std::filesystem::path directory);
    ~NightRun();
    NightRun(const NightRun&) = delete;
    NightRun& operator=(const NightRun&) = delete;

    Result<Json> run();

private:
    services::ServiceEnvironment& env() { return m_app->environment(); }
    runtime::EventController& controller() { return m_app->eventController(); }

    Result<void> open();
    // The club: an Admin, the courts, a roster of skill levels spread over 1 to 10 and the
    // night's template on every court, all through the administration services.
    Result<void> seedClub();
    void planArrivalsAndDepartures();
    void sortPlan();
    void drainPosted();
    std::int64_t revision();
    void noteFailure(const char* what, const Error& error);
    static double minuteOf(Instant at);
    void checkIn(const std::string& playerId);
    void leave(const std::string& playerId);
    void regenerate();
    Result<std::string> startNight(domain::EventFormat format);

    void openSession();
    void buildDriver();
    void planOperator();
    void actAtBoard(const Happening& happening);
    Result<Json> runTimed();
    Result<Json> runGames();

    Json blockList() const;
    Json summary(const runtime::EventState& night, std::int64_t rounds, NightMode mode);

    NightOptions m_options;
    std::filesystem::path m_directory;
    std::mt19937_64 m_draws;
    platform::FakeClock m_clock{kNightStart};
    platform::ManualScheduler m_scheduler{m_clock};
    platform::OpenSslCrypto m_crypto;
    platform::InMemoryKeyValueStore m_preferences;
    platform::InMemoryKeyValueStore m_sessionStore;
    std::deque<std::function<void()>> m_posted;
    std::unique_ptr<application::ApplicationServices> m_app;
    std::unique_ptr<runtime::EventSession> m_session;
    std::unique_ptr<runtime::TimerProgression> m_progression;
    std::unique_ptr<runtime::TimerDriver> m_driver;
    std::unique_ptr<runtime::ProposalFollowUp> m_followUp;
    std::unique_ptr<SimulatedEdits> m_edits;
    std::string m_actor;
    std::string m_profileId;
    std::string m_eventId;
    std::vector<std::string> m_courtIds;
    std::vector<std::string> m_playerIds;
    std::vector<std::string> m_atStart;
    std::set<std::string> m_leaving;
    std::vector<Happening> m_plan;
    // The operator's actions at the board, by instant.
    std::vector<Happening> m_operatorPlan;
    bool m_switchedOff = false;
    bool m_switchedOn = false;
    std::int64_t m_operatorStartPlannedFor = -1;
    int m_operatorStarts = 0;
    Json m_autoStartSwitches = Json::array();
    Timings m_checkIns;
    Timings m_roundGenerations;
    Timings m_steps;
    int m_automaticStarts = 0;
    Json m_holds = Json::array();
    // Failed cutoff checks per round and reason code (the driver retries every five seconds).
    std::map<std::pair<std::int64_t, std::string>, int> m_blocks;
    int m_operatorRegenerations = 0;
    Json m_failures = Json::array();
};

} // namespace qv::simulation
