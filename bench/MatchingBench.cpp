// Times whole-round generation on realistic club nights: a mix of skill levels and genders, a
// keep-together pair, and three rounds already played so that fairness, streaks and partner
// histories all take part.
#include "matching/engine/CandidateKey.h"
#include "matching/engine/MatchingEngine.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <random>

using namespace qv::matching;

namespace {

constexpr Instant kStart = 1'700'000'000'000;
constexpr Instant kRound = 15 * 60'000;

void recordRound(EngineSnapshot& snapshot, const RoundPlan& plan)
{
    const Instant start = snapshot.now;
    const Instant end = start + kRound;
    std::vector<std::string> onCourt;
    for (const auto& assignment : plan.assignments) {
        const auto& match = assignment.match;
        std::vector<std::string_view> ids(match.players.begin(), match.players.end());
        const auto group = groupKey(ids);
        for (auto& player : snapshot.event.players) {
            const auto place = std::find(match.players.begin(), match.players.end(), player.id);
            if (place == match.players.end())
                continue;
            const bool firstTeam =
                match.teams
                && std::find(match.teams->team1.begin(), match.teams->team1.end(), player.id)
                       != match.teams->team1.end();
            auto& session = player.session;
            ++session.gamesPlayed;
            session.playingSeconds += static_cast<double>(kRound) / 1000;
            ++session.courtHistory[assignment.courtId];
            auto& groupTally = session.groups[group];
            ++groupTally.games;
            groupTally.playedAt.push_back(start);
            if (match.teams) {
                const auto& mine = firstTeam ? match.teams->team1 : match.teams->team2;
                const auto& theirs = firstTeam ? match.teams->team2 : match.teams->team1;
                for (const auto& mate : mine) {
                    if (mate != player.id) {
                        ++session.partners[mate].games;
                        session.partners[mate].playedAt.push_back(start);
                    }
                }
                for (const auto& opponent : theirs) {
                    ++session.opponents[opponent].games;
                    session.opponents[opponent].playedAt.push_back(start);
                }
            }
            onCourt.push_back(player.id);
        }
    }
    for (auto& player : snapshot.event.players) {
        const bool played = std::find(onCourt.begin(), onCourt.end(), player.id) != onCourt.end();
        player.session.consecutiveGames = played ? player.session.consecutiveGames + 1 : 0;
        if (played)
            player.availableSince = end;
    }
    snapshot.now = end;
}

EngineSnapshot clubNight(std::size_t playerCount, std::size_t courtCount)
{
    EngineSnapshot snapshot;
    snapshot.event.id = "night";
    snapshot.event.mode = EventMode::TIMER_BASED;
    snapshot.event.format = MatchFormat::DOUBLES;
    snapshot.event.startedAt = kStart;
    snapshot.now = kStart;
    std::mt19937 random(2024);
    for (std::size_t number = 1; number <= playerCount; ++number) {
        EnginePlayer player;
        player.id = fmt::format("player-{:03}", number);
        player.skillLevel = static_cast<std::int64_t>(1 + random() % 10);
        player.gender = random() % 2 == 0 ? Gender::FEMALE : Gender::MALE;
        player.availableSince = kStart;
        player.availability.events.push_back({player.id, AvailabilityEventType::ARRIVED, kStart});
        snapshot.event.players.push_back(std::move(player));
    }
    for (std::size_t number = 1; number <= courtCount; ++number) {
        EngineCourt court;
        court.id = fmt::format("court-{}", number);
        court.format = MatchFormat::DOUBLES;
        snapshot.event.courts.push_back(std::move(court));
    }
    snapshot.event.constraints = EngineConstraints{{{"player-003", "player-011"}}};

    const auto engine = MatchingEngine::create().value();
    for (int round = 0; round < 3; ++round)
        recordRound(snapshot, engine.generateRound(snapshot).plan);
    return snapshot;
}

void generateRound(benchmark::State& state)
{
    const auto snapshot = clubNight(static_cast<std::size_t>(state.range(0)),
                                    static_cast<std::size_t>(state.range(1)));
    const auto engine = MatchingEngine::create().value();
    DiagnosticSummary trace;
    for (auto _ : state) {
        auto answer = engine.generateRound(snapshot, &trace);
        benchmark::DoNotOptimize(answer);
    }
    state.counters["matches"] =
        static_cast<double>(engine.generateRound(snapshot).plan.assignments.size());
    state.counters["passes"] = static_cast<double>(trace.passCount.value_or(0));
}

void getNextMatch(benchmark::State& state)
{
    auto snapshot = clubNight(static_cast<std::size_t>(state.range(0)), 1);
    snapshot.event.mode = EventMode::GAME_BASED;
    const auto engine = MatchingEngine::create().value();
    for (auto _ : state) {
        auto answer = engine.getNextMatch(snapshot, "court-1");
        benchmark::DoNotOptimize(answer);
    }
}

} // namespace

BENCHMARK(generateRound)
    ->ArgNames({"players", "courts"})
    ->ArgsProduct({{16, 24, 40}, {4, 6, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(getNextMatch)->ArgNames({"players"})->Arg(24)->Arg(40)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
