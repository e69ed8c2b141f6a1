// Times matching as the club night asks it, through the adapter: projecting the stored night,
// the search and mapping the answer. Nights are generated and played round by round through
// matching (quorvel-cli simulate-matching plays the same nights), with no history or with 40
// rounds already played, in doubles at 16/4, 40/8, 80/12 and 120/20 players/courts and in
// singles at 24/12 and 120/20. Three requests per night:
//   round       a whole round for every court of a timed night (the next one, while the present
//               round plays);
//   court       the next game for one court of a game-by-game night;
//   validation  one proposed game checked against the night.
// Besides the mean time, each reports the median and 95th percentile of its iterations and the
// most heap memory one request held at once (peak_MB, counted by the allocator below); a round
// also reports a digest of its answer (answer_digest), which speed work must leave unchanged.
//
// On a shared machine times are noisy; instruction counts are not. Run under
//   valgrind --tool=callgrind --instr-atstart=no build/bin/quorvel-bench-matching
//     --benchmark_filter=... --benchmark_min_time=0.01
// to count only the measured requests (preparing the nights stays uninstrumented).
#include "matching/engine/MatchingEngine.h"
#include "runtime/matching/MatchingAdapter.h"
#include "runtime/matching/MatchingDecision.h"
#include "runtime/projection/SnapshotBuilder.h"
#include "simulation/NightSimulation.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <tuple>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

namespace {

// Heap bytes in use and the most in use since the last reset; the benchmark is single-threaded.
std::size_t g_liveBytes = 0;
std::size_t g_peakBytes = 0;

void* allocate(std::size_t size)
{
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    g_liveBytes += malloc_usable_size(pointer);
    g_peakBytes = std::max(g_peakBytes, g_liveBytes);
    return pointer;
}

void release(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    g_liveBytes -= malloc_usable_size(pointer);
    std::free(pointer);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

using namespace qv;
using matching::MatchFormat;

namespace {

const runtime::MatchingAdapter& adapter()
{
    static const runtime::MatchingAdapter instance;
    return instance;
}

// One generated night at the moment its next round is asked for.
struct Night
{
    matching::MatchingSnapshot timed;     // the present round still on court
    matching::MatchingSnapshot gameBased; // the same records, every court free, game by game
    matching::RoundSelection selection;
    domain::ProposedGame game; // the first game matching proposes for the next round
};

const Night& night(int players, int courts, bool singles, int history)
{
    static std::map<std::tuple<int, int, bool, int>, std::unique_ptr<Night>> nights;
    auto& slot = nights[{players, courts, singles, history}];
    if (slot)
        return *slot;
    simulation::SimulationOptions options;
    options.players = players;
    options.courts = courts;
    options.rounds = std::max(history, 1);
    options.format = singles ? MatchFormat::SINGLES : MatchFormat::DOUBLES;
    simulation::SimulatedNight simulated(options);
    for (int round = 0; round < history; ++round)
        (void)simulated.playWithMatching(adapter());

    auto prepared = std::make_unique<Night>();
    prepared->timed = simulated.snapshot();
    prepared->selection = simulated.nextSelection();
    prepared->gameBased = prepared->timed;
    prepared->gameBased.event.mode = matching::EventMode::GAME_BASED;
    runtime::presentPlayingGamesAsFinished(prepared->gameBased);
    const auto decision = adapter().generateRound(prepared->timed, prepared->selection);
    if (decision && decision->round && !decision->round->assignments.empty())
        prepared->game = decision->round->assignments.front();
    slot = std::move(prepared);
    return *slot;
}

// Runs `request` once per iteration and reports the spread of its times and its peak memory.
template <typename Request>
void measure(benchmark::State& state, Request&& request)
{
    std::vector<double> milliseconds;
    std::size_t peak = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        const std::size_t before = g_liveBytes;
        g_peakBytes = before;
        const auto start = std::chrono::steady_clock::now();
        auto answer = request();
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(answer);
        peak = std::max(peak, g_peakBytes - before);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double share) {
        const auto index =
            static_cast<std::size_t>(share * static_cast<double>(milliseconds.size() - 1));
        return milliseconds[index];
    };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

const Night& nightOf(const benchmark::State& state)
{
    return night(static_cast<int>(state.range(0)),
                 static_cast<int>(state.range(1)),
                 state.range(2) != 0,
                 static_cast<int>(state.range(3)));
}

void round(benchmark::State& state)
{
    const auto& prepared = nightOf(state);
    const auto first = adapter().generateRound(prepared.timed, prepared.selection);
    if (!first || !first->round) {
        state.SkipWithError("no round");
        return;
    }
    state.counters["matches"] = static_cast<double>(first->round->assignments.size());
    // FNV-1a of the answer's JSON, cut to 32 bits so that the counter shows it exactly.
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (const unsigned char c : runtime::toJson(*first).dump()) {
        digest ^= c;
        digest *= 0x100000001b3ULL;
    }
    state.counters["answer_digest"] = static_cast<double>(digest & 0xffffffffULL);
    measure(state, [&] { return adapter().generateRound(prepared.timed, prepared.selection); });
}

void court(benchmark::State& state)
{
    const auto& prepared = nightOf(state);
    measure(state, [&] { return adapter().getNextMatch(prepared.gameBased, "court-01"); });
}

void validation(benchmark::State& state)
{
    const auto& prepared = nightOf(state);
    measure(state, [&] { return adapter().validateProposedGame(prepared.timed, prepared.game); });
}

void nights(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"players", "courts", "singles", "history"});
    for (const int history : {0, 40}) {
        for (const auto& [players, courts] : {std::pair{16, 4}, {40, 8}, {80, 12}, {120, 20}})
            benchmark->Args({players, courts, 0, history});
        for (const auto& [players, courts] : {std::pair{24, 12}, {120, 20}})
            benchmark->Args({players, courts, 1, history});
    }
    benchmark->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

} // namespace

BENCHMARK(round)->Apply(nights);
BENCHMARK(court)->Apply(nights);
BENCHMARK(validation)->Apply(nights);

BENCHMARK_MAIN();
