#include "commands/SimulateCommand.h"

#include "application/ApplicationServices.h"
#include "commands/DataRootNight.h"
#include "commands/SimulatedEdits.h"
#include "domain/Game.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/KeyValueStore.h"
#include "platform/ManualScheduler.h"
#include "runtime/AttendanceService.h"
#include "runtime/ClubEventSettings.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventReader.h"
#include "runtime/StartClubEvent.h"
#include "runtime/control/EventSession.h"
#include "runtime/progression/TimerDriver.h"
#include "runtime/progression/TimerProgression.h"
#include "runtime/proposals/Games.h"
#include "runtime/proposals/PendingProposals.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "runtime/proposals/RoundCompletion.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "services/auth/UserManagement.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>

namespace qv::cli {
namespace {

using runtime::Instant;
constexpr Instant kNightStart = 1'767'000'000'000;
constexpr Instant kMinute = 60'000;
constexpr int kStepLimit = 200'000;

struct NightOptions
{
    int players = 40;
    int courts = 8;
    int minutes = 180;
    bool gameMode = false;
    bool singles = false;
    std::uint64_t seed = 1;
    bool spreadArrivals = true;
    int leavers = 0;
    // The changeover after this round has the automatic start switched off, the next changeover
    // has it switched on again; 0 leaves it alone.
    int switchAutoStartAfterRound = 0;
    // Proposal-editing sessions of the operator during a timed night.
    int edits = 0;
};

std::optional<std::int64_t>
number(const CommandLine& line, const std::string& name, std::int64_t fallback)
{
    const auto text = line.value(name);
    if (!text)
        return fallback;
    std::int64_t value = 0;
    const auto* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Wall-clock durations of one kind of call, in milliseconds.
class Timings
{
public:
    template <typename F>
    auto measure(F&& call)
    {
        const auto started = std::chrono::steady_clock::now();
        auto result = call();
        m_samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        return result;
    }

    void add(double sample) { m_samples.push_back(sample); }
    [[nodiscard]] double last() const { return m_samples.empty() ? 0.0 : m_samples.back(); }

    [[nodiscard]] Json summary() const
    {
        if (m_samples.empty())
            return Json{{"count", 0}};
        auto sorted = m_samples;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double share) {
            const auto index =
                static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
            return std::round(sorted[index] * 100.0) / 100.0;
        };
        return Json{
            {"count", sorted.size()}, {"p50Ms", at(0.5)}, {"p95Ms", at(0.95)}, {"maxMs", at(1.0)}};
    }

private:
    std::vector<double> m_samples;
};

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

// The figures of a played night, from its stored games.
Json fairness(const runtime::EventState& night,
              const std::vector<std::string>& allNight,
              std::int64_t rounds,
              bool timed)
{
    std::map<std::string, int> played;
    std::map<std::pair<std::string, std::string>, int> partners;
    std::map<std::pair<std::string, std::string>, int> opponents;
    auto pair = [](std::string a, std::string b) {
        return a < b ? std::pair(a, b) : std::pair(b, a);
    };
    std::size_t games = 0;
    for (const auto& game : night.games) {
        if (game.status == domain::GameStatus::CANCELLED)
            continue;
        ++games;
        for (const auto& team : game.teams) {
            for (const auto& id : team.playerIds)
                ++played[id];
            if (team.playerIds.size() == 2)
                ++partners[pair(team.playerIds[0], team.playerIds[1])];
        }
        if (game.teams.size() != 2)
            continue;
        for (const auto& a : game.teams[0].playerIds)
            for (const auto& b : game.teams[1].playerIds)
                ++opponents[pair(a, b)];
    }
    auto repeats = [](const auto& counts) {
        int pairs = 0;
        for (const auto& [key, count] : counts)
            if (count > 1)
                ++pairs;
        return pairs;
    };
    Json perPlayer = Json::object();
    for (const auto& player : night.players)
        if (night.findAttendance(player.id))
            perPlayer[player.id] = played[player.id];
    Json figures{{"games", games},
                 {"gamesPerPlayer", perPlayer},
                 {"repeatPartnerPairs", repeats(partners)},
                 {"repeatOpponentPairs", repeats(opponents)}};
    if (!allNight.empty()) {
        int least = std::numeric_limits<int>::max();
        int most = 0;
        for (const auto& id : allNight) {
            least = std::min(least, played[id]);
            most = std::max(most, played[id]);
        }
        figures["presentAllNight"] = allNight.size();
        figures["gamesSpread"] = most - least;
        if (timed) {
            // Everybody present all night could play every round: a round not played is sat out.
            figures["sitOutSpread"] = (rounds - least) - (rounds - most);
            figures["minSitOuts"] = rounds - most;
            figures["maxSitOuts"] = rounds - least;
        }
    }
    return figures;
}

class NightRun
{
public:
    NightRun(NightOptions options, std::filesystem::path directory)
        : m_options(options)
        , m_directory(std::move(directory))
        , m_draws(options.seed)
    {}

    ~NightRun()
    {
        m_driver.reset();
        m_session.reset();
        if (m_app) [[maybe_unused]]
            auto disposed = m_app->dispose();
    }

    Result<Json> run()
    {
        if (auto opened = open(); !opened)
            return opened.error();
        if (auto club = seedClub(); !club)
            return club.error();
        if (m_options.gameMode)
            return runGames();
        return runTimed();
    }

private:
    services::ServiceEnvironment& env() { return m_app->environment(); }
    runtime::EventController& controller() { return m_app->eventController(); }

    Result<void> open()
    {
        application::ApplicationServices::Options options;
        options.profileDirectory = m_directory;
        options.preferences = &m_preferences;
        options.sessionStore = &m_sessionStore;
        options.clock = &m_clock;
        options.monotonic = &m_clock;
        options.scheduler = &m_scheduler;
        options.crypto = &m_crypto;
        options.pinIterations = 1000;
        options.dispatcher = [this](std::function<void()> job) {
            m_posted.push_back(std::move(job));
        };
        options.consoleOutput = [](diagnostics::LogLevel, std::string_view) {};
        auto created = application::ApplicationServices::create(std::move(options));
        if (!created)
            return created.error();
        m_app = std::move(*created);
        return m_app->storage().open();
    }

    // The club: an Admin, the courts, a roster of skill levels spread over 1 to 10 and the
    // night's template on every court, all through the administration services.
    Result<void> seedClub()
    {
        services::SetupInput setup;
        setup.name = "Simulated Club";
        setup.defaultEventFeeMinor = 800;
        setup.admin.firstName = "Sim";
        setup.admin.lastName = "Admin";
        setup.admin.email = "sim.admin@example.org";
        setup.admin.pin = "2468";
        auto organisation = m_app->firstRunSetup().setup(setup);
        if (!organisation)
            return organisation.error();
        auto users = m_app->userManagement().listUsers(organisation->id);
        if (!users)
            return users.error();
        if (users->empty())
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             "The simulated Admin was not found.");
        m_actor = users->front().id;

        services::CourtAdministration courts(env());
        for (int n = 1; n <= m_options.courts; ++n) {
            m_clock.advanceMs(1);
            auto court = courts.createCourt(m_actor, {"Court " + std::to_string(n)});
            if (!court)
                return court.error();
            m_courtIds.push_back(court->id);
        }
        services::PlayerAdministration players(env());
        std::normal_distribution<double> skill(5.5, 2.0);
        for (int n = 1; n <= m_options.players; ++n) {
            const auto level = std::clamp<std::int64_t>(std::llround(skill(m_draws)), 1, 10);
            const auto gender = n % 2 == 0 ? domain::Gender::FEMALE : domain::Gender::MALE;
            auto player = players.createPlayer(
                m_actor, {"Player", "No. " + std::to_string(n), level, gender});
            if (!player)
                return player.error();
            m_playerIds.push_back(player->id);
        }
        auto id = env().newId();
        if (!id)
            return id.error();
        domain::ClubEventProfile profile;
        profile.id = *id;
        profile.organisationId = organisation->id;
        profile.name = "Simulated night";
        profile.isDefault = true;
        profile.defaultCourtIds = m_courtIds;
        profile.defaultFeeMinor = 800;
        auto stored = services::ClubEventProfileAdministration(env()).create(m_actor, profile);
        if (!stored)
            return stored.error();
        m_profileId = stored->id;
        m_clock.setNowMs(kNightStart);
        return success();
    }

    // Arrivals (all at the start, or a quarter of the roster during the first 60% of the night)
    // and departures (during the second half).
    void planArrivalsAndDepartures()
    {
        const Instant end = kNightStart + m_options.minutes * kMinute;
        std::vector<std::string> order = m_playerIds;
        std::shuffle(order.begin(), order.end(), m_draws);
        const std::size_t late = m_options.spreadArrivals ? order.size() / 4 : 0;
        std::uniform_int_distribution<Instant> arrival(
            kNightStart + kMinute, kNightStart + m_options.minutes * kMinute * 6 / 10);
        for (std::size_t n = 0; n < order.size(); ++n) {
            if (n < order.size() - late)
                m_atStart.push_back(order[n]);
            else
                m_plan.push_back({arrival(m_draws), Happening::Kind::ARRIVE, order[n]});
        }
        std::uniform_int_distribution<Instant> departure(
            kNightStart + m_options.minutes * kMinute / 2, end - 5 * kMinute);
        const int leavers = std::min<int>(m_options.leavers, static_cast<int>(m_atStart.size()));
        for (int n = 0; n < leavers; ++n) {
            m_plan.push_back({departure(m_draws),
                              Happening::Kind::LEAVE,
                              m_atStart[static_cast<std::size_t>(n)]});
            m_leaving.insert(m_atStart[static_cast<std::size_t>(n)]);
        }
        sortPlan();
    }

    void sortPlan()
    {
        std::stable_sort(m_plan.begin(), m_plan.end(), [](const Happening& a, const Happening& b) {
            return a.at < b.at;
        });
    }

    void drainPosted()
    {
        while (!m_posted.empty()) {
            auto job = std::move(m_posted.front());
            m_posted.pop_front();
            job();
        }
    }

    std::int64_t revision()
    {
        auto revision = env().persistence.events.getRevision(m_eventId);
        return revision.valueOr(0);
    }

    void noteFailure(const char* what, const Error& error)
    {
        Json failure{{"action", what},
                     {"code", error.codeName()},
                     {"message", error.message},
                     {"at", minuteOf(m_clock.nowMs())}};
        if (error.details.is_object() && error.details.contains("reasonCode"))
            failure["reasonCode"] = error.details["reasonCode"];
        m_failures.push_back(std::move(failure));
    }

    static double minuteOf(Instant at)
    {
        return static_cast<double>(at - kNightStart) / static_cast<double>(kMinute);
    }

    void checkIn(const std::string& playerId)
    {
        auto done = m_checkIns.measure([&] {
            return controller().runMutation<runtime::AttendanceResult>(
                m_eventId, [&]() -> Result<runtime::AttendanceResult> {
                    runtime::CheckInRequest request;
                    request.actorUserId = m_actor;
                    request.eventId = m_eventId;
                    request.playerId = playerId;
                    request.expectedRevision = revision();
                    auto checkedIn = runtime::AttendanceService(env()).checkInPlayer(request);
                    if (checkedIn && m_followUp)
                        runtime::runFollowUp(m_followUp->completion(),
                                             {m_actor,
                                              m_eventId,
                                              checkedIn->revision,
                                              runtime::FollowUpTrigger::CHECK_IN},
                                             *checkedIn,
                                             "Player checked in");
                    return checkedIn;
                });
        });
        if (!done)
            noteFailure("CHECK_IN", done.error());
        else
            for (const auto& warning : done->warnings)
                m_failures.push_back(
                    {{"action", "CHECK_IN_FOLLOW_UP"}, {"message", warning.message}});
    }

    void leave(const std::string& playerId)
    {
        auto night = runtime::EventReader(env()).openEvent(m_eventId);
        if (!night)
            return noteFailure("LEAVE", night.error());
        const auto* attendance = night->findAttendance(playerId);
        if (attendance == nullptr)
            return;
        Result<runtime::CommandOutcome> done = runtime::CommandOutcome{};
        const bool onCourt =
            std::any_of(night->games.begin(), night->games.end(), [&](const domain::Game& game) {
                if (game.status != domain::GameStatus::PLAYING)
                    return false;
                const auto ids = domain::playersOf(game.teams);
                return std::find(ids.begin(), ids.end(), playerId) != ids.end();
            });
        if (onCourt) {
            // On court: the player leaves once the game is over.
            done = controller().runMutation<runtime::CommandOutcome>(m_eventId, [&] {
                return runtime::ClubPlayerLifecycle(env()).setFutureDisposition(
                    {m_actor,
                     m_eventId,
                     playerId,
                     domain::FutureDisposition::LEAVE_EVENT,
                     revision()});
            });
        } else {
            auto left = controller().runMutation<runtime::AttendanceResult>(m_eventId, [&] {
                return runtime::AttendanceService(env()).leavePlayer(
                    {m_actor, m_eventId, playerId, revision()});
            });
            if (!left)
                done = left.error();
        }
        if (!done)
            return noteFailure("LEAVE", done.error());
        // A player who left at once cannot play the prepared round: the operator asks for a new
        // one, as the board would show them (otherwise the round stays blocked until somebody
        // acts).
        if (!onCourt && night->pendingProposal && night->pendingProposal->round()) {
            const auto& round = *night->pendingProposal->round();
            const bool inRound = std::any_of(
                round.assignments.begin(), round.assignments.end(), [&](const auto& game) {
                    const auto ids = domain::playersOf(game.teams);
                    return std::find(ids.begin(), ids.end(), playerId) != ids.end();
                });
            if (inRound)
                regenerate();
        }
    }

    void regenerate()
    {
        runtime::ProposalGeneration generation(env(), m_app->matchingExecutor(), controller());
        auto generated = m_roundGenerations.measure([&] {
            return controller().runMutation<runtime::GenerationResult>(m_eventId, [&] {
                runtime::GenerationRequest request;
                request.actorUserId = m_actor;
                request.eventId = m_eventId;
                request.expectedRevision = revision();
                return generation.generateRound(request);
            });
        });
        ++m_operatorRegenerations;
        if (!generated)
            noteFailure("REGENERATE", generated.error());
    }

    Result<std::string> startNight(domain::EventFormat format)
    {
        auto started =
            runtime::StartClubEvent(env()).start({m_actor, m_profileId, {}, std::nullopt});
        if (!started)
            return started.error();
        const std::string id = started->event.id;
        if (format != domain::EventFormat::DOUBLES) {
            auto stored = env().persistence.transactionManager.run(
                [&](const persistence::Transaction& tx) -> Result<void> {
                    auto event = env().persistence.events.findById(id, tx);
                    if (!event)
                        return event.error();
                    domain::Event changed = **event;
                    changed.format = format;
                    return env().persistence.events.save(changed, tx);
                });
            if (!stored)
                return stored.error();
        }
        return id;
    }

    void openSession()
    {
        runtime::EventSession::Hooks hooks;
        hooks.changed = [this](const runtime::EventSessionState&) {
            if (m_driver)
                m_driver->reevaluate();
        };
        m_session = std::make_unique<runtime::EventSession>(
            env(), controller(), m_app->changes(), std::move(hooks));
        m_session->open(m_eventId);
    }

    void buildDriver()
    {
        m_progression = std::make_unique<runtime::TimerProgression>(
            env(), m_app->matchingExecutor(), controller());
        runtime::TimerDriver::Hooks hooks;
        hooks.session = [this]() -> const runtime::EventSessionState& {
            return m_session->state();
        };
        hooks.step = [this](const std::string& eventId,
                            bool allowStart,
                            int retry) -> Result<std::optional<runtime::ProgressionStep>> {
            const auto before = m_session->state().openEvent;
            const bool picking = before && before->runtime
                                 && before->runtime->phase == domain::RuntimePhase::ROUND_PLAYING
                                 && !before->runtime->nextPickCompletedAt;
            auto outcome = m_steps.measure([&] {
                return controller().runMutation<runtime::ProgressionOutcome>(
                    eventId, [&] { return m_progression->advance(eventId, allowStart, retry); });
            });
            if (!outcome) {
                noteFailure("PROGRESSION_STEP", outcome.error());
                if (outcome.error().message.rfind("Club completion is blocked: ", 0) == 0) {
                    const std::int64_t round =
                        before && before->runtime ? before->runtime->roundNumber : 0;
                    const std::string code = outcome.error().details.value("reasonCode", "");
                    ++m_blocks[{round, code}];
                }
                return outcome.error();
            }
            if (outcome->status == "STARTED")
                ++m_automaticStarts;
            // The step that ran the automatic pick is the next round's generation.
            if (picking && outcome->status == "GENERATED")
                m_roundGenerations.add(m_steps.last());
            return outcome->step();
        };
        hooks.reload = [this] { m_session->refresh(); };
        hooks.showFailure = [this](const std::string& message) {
            m_session->showRefreshError(message);
        };
        m_driver = std::make_unique<runtime::TimerDriver>(
            m_scheduler, m_clock, m_app->logger(), std::move(hooks));
    }

    // With --switch-auto-start: the operator switches "Auto-start next round" off halfway
    // through the changeover after the chosen round, and on again halfway through the next one.
    // A countdown keeps the setting it began with, so the first switch does not stop the round
    // it counts down to, and after the second the operator starts the waiting round from the
    // board half a minute after its countdown ended.
    void planOperator()
    {
        const int round = m_options.switchAutoStartAfterRound;
        if (round == 0)
            return;
        auto night = runtime::EventReader(env()).openEvent(m_eventId);
        if (!night || !night->runtime || !night->event.configuration.timer)
            return;
        const auto& runtime = *night->runtime;
        if (runtime.phase != domain::RuntimePhase::CHANGEOVER || !runtime.nextRoundStartsAt)
            return;
        const Instant began = runtime.playingEndsAt.value_or(m_clock.nowMs());
        const Instant halfway =
            std::max(m_clock.nowMs(), began + (*runtime.nextRoundStartsAt - began) / 2);
        auto plan = [&](Instant at, Happening::Kind kind) {
            m_operatorPlan.push_back({at, kind, {}});
            std::stable_sort(m_operatorPlan.begin(),
                             m_operatorPlan.end(),
                             [](const Happening& a, const Happening& b) { return a.at < b.at; });
        };
        if (runtime.roundNumber == round && !m_switchedOff) {
            m_switchedOff = true;
            plan(halfway, Happening::Kind::AUTO_START_OFF);
        } else if (runtime.roundNumber == round + 1 && !m_switchedOn) {
            m_switchedOn = true;
            plan(halfway, Happening::Kind::AUTO_START_ON);
        }
        if (!night->event.configuration.timer->autoStart
            && m_operatorStartPlannedFor != runtime.roundNumber) {
            m_operatorStartPlannedFor = runtime.roundNumber;
            plan(*runtime.nextRoundStartsAt + kMinute / 2, Happening::Kind::OPERATOR_START);
        }
    }

    void actAtBoard(const Happening& happening)
    {
        if (happening.kind == Happening::Kind::OPERATOR_START) {
            auto started = controller().runMutation<runtime::RoundStartResult>(m_eventId, [&] {
                return runtime::RoundAcceptance(env(), &m_app->matchingExecutor(), controller())
                    .accept({m_actor, m_eventId, nullptr});
            });
            if (!started)
                return noteFailure("OPERATOR_START", started.error());
            if (started->status == runtime::RoundStartStatus::STARTED)
                ++m_operatorStarts;
            return;
        }
        const bool on = happening.kind == Happening::Kind::AUTO_START_ON;
        auto night = runtime::EventReader(env()).openEvent(m_eventId);
        if (!night || !night->clubEventSnapshot)
            return noteFailure("AUTO_START_SWITCH",
                               night ? Error::of(ErrorCode::NOT_FOUND) : night.error());
        const auto& snapshot = *night->clubEventSnapshot;
        runtime::LiveSettings settings{snapshot.playingDurationSeconds,
                                       snapshot.changeoverDurationSeconds,
                                       snapshot.nextRoundPreparationLeadSeconds,
                                       snapshot.upcomingRoundLockLeadSeconds,
                                       on,
                                       snapshot.enabledCourtIds,
                                       snapshot.defaultFeeMinor};
        auto changed = controller().runMutation<runtime::SettingsResult>(m_eventId, [&] {
            return runtime::ClubEventSettings(env()).update(
                {m_actor, m_eventId, night->revision, settings});
        });
        if (!changed)
            return noteFailure("AUTO_START_SWITCH", changed.error());
        m_autoStartSwitches.push_back({{"round", night->runtime ? night->runtime->roundNumber : 0},
                                       {"autoStartNextRound", on},
                                       {"at", minuteOf(m_clock.nowMs())}});
    }

    // A controlled timed night: the first round is generated and started by the operator, every
    // later one by the driver; check-ins and departures happen in between.
    Result<Json> runTimed()
    {
        auto id = startNight(m_options.singles ? domain::EventFormat::SINGLES
                                               : domain::EventFormat::DOUBLES);
        if (!id)
            return id.error();
        m_eventId = *id;
        if (controller().acquire(m_eventId) != runtime::ControlMode::CONTROLLER)
            return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                             "The simulated window could not take control.");
        m_followUp = std::make_unique<runtime::ProposalFollowUp>(
            env(), m_app->matchingExecutor(), controller());
        planArrivalsAndDepartures();
        for (const auto& player : m_atStart)
            checkIn(player);

        m_clock.advanceMs(kMinute);
        runtime::ProposalGeneration generation(env(), m_app->matchingExecutor(), controller());
        auto first = m_roundGenerations.measure([&] {
            return controller().runMutation<runtime::GenerationResult>(m_eventId, [&] {
                runtime::GenerationRequest request;
                request.actorUserId = m_actor;
                request.eventId = m_eventId;
                request.expectedRevision = revision();
                return generation.generateRound(request);
            });
        });
        if (!first)
            return first.error();
        auto accepted = controller().runMutation<runtime::RoundStartResult>(m_eventId, [&] {
            return runtime::RoundAcceptance(env(), &m_app->matchingExecutor(), controller())
                .accept({m_actor, m_eventId, nullptr});
        });
        if (!accepted)
            return accepted.error();

        openSession();
        buildDriver();
        m_driver->start();
        if (m_options.edits > 0)
            m_edits = std::make_unique<SimulatedEdits>(
                *m_app, m_clock, m_actor, m_eventId, m_options.edits);

        const Instant end = kNightStart + m_options.minutes * kMinute;
        std::size_t next = 0;
        std::optional<std::string> held;
        for (int steps = 0; steps < kStepLimit; ++steps) {
            drainPosted();
            const auto& session = m_session->state();
            if (session.openEvent && session.openEvent->runtime
                && session.openEvent->runtime->phase == domain::RuntimePhase::HOLD) {
                const auto& runtime = *session.openEvent->runtime;
                m_holds.push_back(
                    {{"round", runtime.roundNumber},
                     {"reasonCode", std::string(domain::enumName(*runtime.holdReason))},
                     {"at", minuteOf(m_clock.nowMs())}});
                break;
            }
            planOperator();
            const Instant editAt =
                m_edits ? m_edits->nextAt(session.openEvent ? &*session.openEvent : nullptr)
                              .value_or(std::numeric_limits<Instant>::max())
                        : std::numeric_limits<Instant>::max();
            const Instant timer = m_scheduler.nextInstantMs();
            const Instant planned =
                next < m_plan.size() ? m_plan[next].at : std::numeric_limits<Instant>::max();
            const Instant atBoard =
                std::min(m_operatorPlan.empty() ? std::numeric_limits<Instant>::max()
                                                : m_operatorPlan.front().at,
                         editAt);
            const Instant happening = std::min(planned, atBoard);
            const Instant upcoming = timer < 0 ? happening : std::min(timer, happening);
            if (upcoming == std::numeric_limits<Instant>::max() || upcoming > end)
                break;
            if (happening <= upcoming) {
                m_scheduler.advanceTo(happening);
                if (atBoard <= planned && m_edits && editAt == atBoard) {
                    m_operatorStarts += m_edits->act();
                } else if (atBoard <= planned) {
                    const Happening h = m_operatorPlan.front();
                    m_operatorPlan.erase(m_operatorPlan.begin());
                    actAtBoard(h);
                } else {
                    const Happening& h = m_plan[next++];
                    if (h.kind == Happening::Kind::ARRIVE)
                        checkIn(h.id);
                    else
                        leave(h.id);
                }
                m_session->refresh();
            } else {
                m_scheduler.advanceTo(timer);
            }
        }
        m_driver->stop();
        drainPosted();

        auto night = runtime::EventReader(env()).openEvent(m_eventId);
        if (!night)
            return night.error();
        const std::int64_t rounds = night->runtime ? night->runtime->roundNumber : 0;
        Json report = summary(*night, rounds, true);
        report["mode"] = "timed";
        report["roundsStarted"] = rounds;
        report["roundsStartedAutomatically"] = m_automaticStarts;
        report["roundsStartedByOperator"] = m_operatorStarts;
        // Every round after the first started by itself, apart from those the setting left to
        // the operator.
        report["everyRoundStartedByItself"] =
            rounds > 0 && m_automaticStarts + m_operatorStarts == rounds - 1;
        report["autoStartSwitches"] = m_autoStartSwitches;
        if (m_edits)
            report["edits"] = m_edits->report();
        report["finalPhase"] =
            night->runtime ? std::string(domain::enumName(night->runtime->phase)) : "";
        return report;
    }

    // A game-by-game night: each court gets its next game as soon as the last one ends.
    Result<Json> runGames()
    {
        auto id = env().newId();
        if (!id)
            return id.error();
        m_eventId = *id;
        domain::NewEvent input;
        input.id = m_eventId;
        input.name = "Simulated open play";
        input.mode = domain::EventMode::GAME_BASED;
        input.format =
            m_options.singles ? domain::EventFormat::SINGLES : domain::EventFormat::DOUBLES;
        input.configuration = domain::EventConfiguration::gameBased();
        input.createdAt = m_clock.nowMs();
        auto created = domain::createEvent(input);
        if (!created)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE, created.error().message);
        auto running = domain::startEvent(*created, m_clock.nowMs());
        if (!running)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE, running.error().message);
        auto stored = env().persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<void> {
                if (auto saved = env().persistence.events.save(*running, tx); !saved)
                    return saved;
                for (const auto& court : m_courtIds)
                    if (auto saved =
                            env().persistence.eventCourts.save({m_eventId, court, true}, tx);
                        !saved)
                        return saved;
                return success();
            });
        if (!stored)
            return stored.error();
        if (controller().acquire(m_eventId) != runtime::ControlMode::CONTROLLER)
            return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                             "The simulated window could not take control.");
        planArrivalsAndDepartures();
        for (const auto& player : m_atStart)
            checkIn(player);
        for (const auto& court : m_courtIds)
            m_plan.push_back({m_clock.nowMs() + kMinute, Happening::Kind::COURT_FREE, court});
        sortPlan();

        runtime::ProposalGeneration generation(env(), m_app->matchingExecutor(), controller());
        runtime::PendingProposals proposals(env(), m_app->matchingExecutor(), controller());
        runtime::Games games(env());
        std::map<std::string, std::string> gameCourt;
        std::uniform_int_distribution<Instant> length(9 * kMinute, 15 * kMinute);
        std::uniform_int_distribution<int> loserScore(8, 19);
        std::bernoulli_distribution firstWins(0.5);
        const Instant end = kNightStart + m_options.minutes * kMinute;
        int played = 0;
        for (int steps = 0; steps < kStepLimit && !m_plan.empty(); ++steps) {
            auto soonest = std::min_element(
                m_plan.begin(), m_plan.end(), [](const Happening& a, const Happening& b) {
                    return a.at < b.at;
                });
            const Happening h = *soonest;
            m_plan.erase(soonest);
            if (h.at > end && h.kind != Happening::Kind::GAME_ENDS)
                continue;
            m_clock.setNowMs(std::max(m_clock.nowMs(), h.at));
            switch (h.kind) {
            case Happening::Kind::ARRIVE:
                checkIn(h.id);
                break;
            case Happening::Kind::LEAVE:
                leave(h.id);
                break;
            case Happening::Kind::GAME_ENDS: {
                const bool first = firstWins(m_draws);
                const std::int64_t other = loserScore(m_draws);
                domain::GameResult result{first ? domain::GameOutcome::TEAM_1_WIN
                                                : domain::GameOutcome::TEAM_2_WIN,
                                          first ? 21 : other,
                                          first ? other : 21};
                auto finished =
                    controller().runMutation<runtime::GameCommandResult>(m_eventId, [&] {
                        return games.finishGame({m_actor, h.id, revision()}, result);
                    });
                if (!finished)
                    noteFailure("FINISH_GAME", finished.error());
                ++played;
                m_plan.push_back({m_clock.nowMs(), Happening::Kind::COURT_FREE, gameCourt[h.id]});
                break;
            }
            case Happening::Kind::COURT_FREE: {
                auto proposed = m_roundGenerations.measure([&] {
                    return controller().runMutation<runtime::GenerationResult>(m_eventId, [&] {
                        runtime::GenerationRequest request;
                        request.actorUserId = m_actor;
                        request.eventId = m_eventId;
                        request.expectedRevision = revision();
                        request.courtId = h.id;
                        return generation.generateGame(request);
                    });
                });
                if (!proposed) {
                    // Nobody free to play yet: look again in a minute.
                    m_plan.push_back(
                        {m_clock.nowMs() + kMinute, Happening::Kind::COURT_FREE, h.id});
                    break;
                }
                auto accepted = controller().runMutation<runtime::AcceptGameResult>(m_eventId, [&] {
                    return proposals.acceptGame({m_actor, m_eventId, revision(), h.id});
                });
                if (!accepted) {
                    noteFailure("ACCEPT_GAME", accepted.error());
                    m_plan.push_back(
                        {m_clock.nowMs() + kMinute, Happening::Kind::COURT_FREE, h.id});
                    break;
                }
                gameCourt[accepted->gameId] = h.id;
                m_plan.push_back({m_clock.nowMs() + length(m_draws),
                                  Happening::Kind::GAME_ENDS,
                                  accepted->gameId});
                break;
            }
            case Happening::Kind::AUTO_START_OFF:
            case Happening::Kind::AUTO_START_ON:
            case Happening::Kind::OPERATOR_START:
                break; // a game night has no rounds to start
            }
            drainPosted();
        }
        auto night = runtime::EventReader(env()).openEvent(m_eventId);
        if (!night)
            return night.error();
        Json report = summary(*night, 0, false);
        report["mode"] = "games";
        report["gamesFinished"] = played;
        std::size_t withResult = 0;
        for (const auto& game : night->games)
            if (game.result)
                ++withResult;
        report["gamesWithResult"] = withResult;
        return report;
    }

    Json blockList() const
    {
        Json list = Json::array();
        for (const auto& [key, tries] : m_blocks)
            list.push_back(
                {{"round", key.first}, {"reasonCode", key.second}, {"failedChecks", tries}});
        return list;
    }

    Json summary(const runtime::EventState& night, std::int64_t rounds, bool timed)
    {
        std::vector<std::string> allNight;
        for (const auto& id : m_atStart)
            if (!m_leaving.contains(id))
                allNight.push_back(id);
        Json report{{"players", m_options.players},
                    {"courts", m_options.courts},
                    {"minutes", m_options.minutes},
                    {"format", m_options.singles ? "singles" : "doubles"},
                    {"seed", m_options.seed},
                    {"arrivals", m_options.spreadArrivals ? "spread" : "all"},
                    {"leavers", m_options.leavers},
                    {"holds", m_holds},
                    {"blocks", blockList()},
                    {"operatorRegenerations", m_operatorRegenerations},
                    {"failures", m_failures},
                    {"fairness", fairness(night, allNight, rounds, timed)},
                    {"timings",
                     {{"checkIn", m_checkIns.summary()},
                      {timed ? "roundGeneration" : "gameGeneration", m_roundGenerations.summary()},
                      {"progressionStep", m_steps.summary()}}}};
        return report;
    }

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

} // namespace

std::string SimulateCommand::usage() const
{
    return "Usage: quorvel-cli simulate --players N --courts N --minutes N [--mode timed|games]\n"
           "           [--format doubles|singles] [--seed N] [--arrivals spread|all] [--leavers "
           "N]\n"
           "           [--switch-auto-start ROUND] [--edits N]\n\n"
           "Runs a whole club night on a temporary database through the program's own services:\n"
           "a club with N players (skill levels spread over 1 to 10) and N courts, a night from "
           "its\n"
           "template, check-ins (all at the start, or a quarter of the players arriving during "
           "the\n"
           "night), --leavers players leaving in the second half, and the matching worker. A "
           "timed\n"
           "night is moved by the timer driver with a clock that jumps from deadline to deadline;\n"
           "a game night plays game by game with results. Prints JSON: rounds, games per player,\n"
           "holds and blocks with their reason codes, fairness figures and the p50/p95 timings of\n"
           "check-in, round generation and the progression step. Defaults: 40 players, 8 courts,\n"
           "180 minutes, timed, doubles, seed 1, spread arrivals, no leavers.\n\n"
           "--switch-auto-start ROUND (timed nights): the operator switches \"Auto-start next "
           "round\"\n"
           "off halfway through the changeover after ROUND and on again halfway through the "
           "next\n"
           "one; a running countdown keeps the setting it began with, so the operator starts the\n"
           "round that then waits, half a minute after its countdown ended.\n\n"
           "--edits N (timed nights): N proposal-editing sessions, at most one a round; each "
           "swaps\n"
           "two proposed players and approves, in turn before the round is due, exactly when it "
           "is\n"
           "due (then started at once) and after it (then started after a fresh changeover).\n\n"
           "Crash testing (timed nights):\n"
           "  --data-root DIR  play the night on DIR, the data root the program and quorvel-cli "
           "open\n"
           "                   with QUORVEL_DATA_ROOT=DIR, setting the club up when DIR is empty.\n"
           "                   Started again on the same DIR, the command continues that night\n"
           "                   through the program's start-up path (sign-in, the running night's\n"
           "                   recovery check); a held night is taken up with Continue Event, the\n"
           "                   operator confirming that the round finished on court or that the\n"
           "                   next round had not started. The night keeps the players, courts,\n"
           "                   minutes, seed, format and arrivals it was first started with (kept\n"
           "                   in DIR/simulated-night.json). Once the night is over, a further "
           "start\n"
           "                   prints {\"night\":\"over\",...} and exits 0: play a new night on a "
           "new\n"
           "                   DIR.\n"
           "  --speed N        a clock that runs N times faster than the wall clock (default 1 "
           "with\n"
           "                   --data-root, else a temporary data root). The time a crashed night\n"
           "                   stood still counts N times too. A later start may change N.\n"
           "  --close-after M  the operator closes the program M minutes into the night, which\n"
           "                   stays running for the next start (prints "
           "{\"night\":\"closed\",...}).\n"
           "  --status         with --data-root: print the kept night (event id, status, "
           "revision,\n"
           "                   timer phase, round) as one JSON line and change nothing.\n"
           "With --data-root or --speed the output is JSON lines, each written as soon as it is\n"
           "true: {\"eventId\",\"revision\"} after each committed change of the night, and lines\n"
           "with \"night\" (started, continued, closed, over), \"continuation\" (Continue Event's "
           "outcome) or\n"
           "\"action\" (an operator action that failed). --mode games, --leavers,\n"
           "--switch-auto-start and --edits are not available with them.\n";
}

std::vector<std::string> SimulateCommand::options() const
{
    return {"players",
            "courts",
            "minutes",
            "mode",
            "format",
            "seed",
            "arrivals",
            "leavers",
            "switch-auto-start",
            "edits",
            "data-root",
            "speed",
            "close-after",
            "status"};
}

std::vector<std::string> SimulateCommand::valueOptions() const
{
    auto taking = options();
    std::erase(taking, "status");
    return taking;
}

namespace {

int runOnDataRoot(const CommandLine& line, const NightOptions& night, Console& console)
{
    const auto bad = [&](const std::string& what) {
        console.err << "quorvel-cli simulate: " << what << "\n";
        return kUsageStatus;
    };
    if (night.gameMode || night.leavers > 0 || night.switchAutoStartAfterRound > 0
        || night.edits > 0)
        return bad("--mode games, --leavers, --switch-auto-start and --edits are not available "
                   "with --data-root or --speed");
    const auto root = line.value("data-root");
    if (line.has("data-root") && (!root || root->empty()))
        return bad("--data-root takes a directory");
    if (line.has("status")) {
        if (!root)
            return bad("--status needs --data-root");
        auto status = DataRootNight::status(*root);
        if (!status) {
            console.err << "quorvel-cli simulate: " << status.error().describe() << "\n";
            return kCommandFailedStatus;
        }
        console.out << status->dump() << "\n";
        return kSuccessStatus;
    }
    std::optional<std::int64_t> speed;
    if (line.has("speed")) {
        speed = number(line, "speed", 0);
        if (!speed || *speed < 1 || *speed > 100'000)
            return bad("--speed takes a whole number from 1 to 100000");
    }

    std::optional<int> closeAfter;
    if (line.has("close-after")) {
        const auto minutes = number(line, "close-after", 0);
        if (!minutes || *minutes < 1 || *minutes > 24 * 60)
            return bad("--close-after takes a minute of the night from 1 to 1440");
        closeAfter = static_cast<int>(*minutes);
    }

    DataRootNight::Options options;
    options.closeAfterMinutes = closeAfter;
    options.fresh.players = night.players;
    options.fresh.courts = night.courts;
    options.fresh.minutes = night.minutes;
    options.fresh.seed = night.seed;
    options.fresh.spreadArrivals = night.spreadArrivals;
    options.fresh.singles = night.singles;
    options.fresh.speed = speed.value_or(1);
    options.speed = speed;
    std::error_code failed;
    std::optional<std::filesystem::path> temporary;
    if (root) {
        options.dataRoot = *root;
    } else {
        std::random_device entropy;
        temporary = std::filesystem::temp_directory_path(failed)
                    / ("quorvel-simulate-" + std::to_string(entropy()) + std::to_string(entropy()));
        if (failed)
            return bad("no temporary directory is available");
        options.dataRoot = *temporary;
    }
    auto played = DataRootNight::run(options, console.out);
    if (temporary)
        std::filesystem::remove_all(*temporary, failed);
    if (!played) {
        console.err << "quorvel-cli simulate: " << played.error().describe() << "\n";
        return kCommandFailedStatus;
    }
    return kSuccessStatus;
}

} // namespace

int SimulateCommand::run(const CommandLine& line, Console& console)
{
    const auto bad = [&](const std::string& what) {
        console.err << "quorvel-cli simulate: " << what << "\n";
        return kUsageStatus;
    };
    NightOptions options;
    const auto players = number(line, "players", options.players);
    const auto courts = number(line, "courts", options.courts);
    const auto minutes = number(line, "minutes", options.minutes);
    const auto seed = number(line, "seed", 1);
    const auto leavers = number(line, "leavers", 0);
    const auto switchAfter = number(line, "switch-auto-start", 0);
    const auto edits = number(line, "edits", 0);
    if (!players || !courts || !minutes || !seed || !leavers || !switchAfter || !edits)
        return bad("--players, --courts, --minutes, --seed, --leavers, --switch-auto-start and "
                   "--edits take whole numbers");
    if (*edits < 0 || *edits > 1000)
        return bad("--edits takes a number of sessions up to 1000");
    if (*switchAfter < 0 || *switchAfter > 1000)
        return bad("--switch-auto-start takes a round number up to 1000 (0: never)");
    if (*players < 2 || *players > 400 || *courts < 1 || *courts > 50 || *minutes < 15
        || *minutes > 24 * 60 || *seed < 0 || *leavers < 0 || *leavers > *players)
        return bad("use 2 to 400 players, 1 to 50 courts, 15 to 1440 minutes and at most as many "
                   "leavers as players");
    options.players = static_cast<int>(*players);
    options.courts = static_cast<int>(*courts);
    options.minutes = static_cast<int>(*minutes);
    options.seed = static_cast<std::uint64_t>(*seed);
    options.leavers = static_cast<int>(*leavers);
    options.switchAutoStartAfterRound = static_cast<int>(*switchAfter);
    options.edits = static_cast<int>(*edits);
    const auto mode = line.value("mode").value_or("timed");
    if (mode != "timed" && mode != "games")
        return bad("--mode is timed or games");
    options.gameMode = mode == "games";
    const auto format = line.value("format").value_or("doubles");
    if (format != "doubles" && format != "singles")
        return bad("--format is doubles or singles");
    options.singles = format == "singles";
    const auto arrivals = line.value("arrivals").value_or("spread");
    if (arrivals != "spread" && arrivals != "all")
        return bad("--arrivals is spread or all");
    options.spreadArrivals = arrivals == "spread";

    if (line.has("data-root") || line.has("speed") || line.has("status") || line.has("close-after"))
        return runOnDataRoot(line, options, console);

    std::error_code failed;
    auto directory = std::filesystem::temp_directory_path(failed);
    if (failed)
        return bad("no temporary directory is available");
    std::random_device entropy;
    directory /= "quorvel-simulate-" + std::to_string(entropy()) + std::to_string(entropy());
    std::filesystem::create_directories(directory, failed);
    if (failed)
        return bad("the temporary database could not be created");
    Result<Json> report = Error::of(ErrorCode::UNEXPECTED_FAILURE);
    {
        NightRun night(options, directory);
        report = night.run();
    }
    std::filesystem::remove_all(directory, failed);
    if (!report) {
        console.err << "quorvel-cli simulate: " << report.error().describe() << "\n";
        return 1;
    }
    console.out << report->dump(2) << "\n";
    return 0;
}

} // namespace qv::cli
