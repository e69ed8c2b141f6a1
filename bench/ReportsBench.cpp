// Reports on the generated five-year club (about 500 nights), read the way the desktop program
// reads them: on the report reader's thread over a read-only connection of its own, so none of
// this holds up the storage worker a running night writes through.
//   - a player's history across five years (the most regular player): target under 300 ms
//   - one finished night's event summary: target under 100 ms
//   - the reports landing page (every event, unfiltered): target under 200 ms
//   - one night's fairness beside its random draw, and its rankings, for scale
// The history is generated once per run into a scratch profile (about half a minute). Set
// QUORVEL_BENCH_CLUB_PROFILE to a profile written by quorvel-generate-club to use a copy of it.

#include "ClubGenerator.h"
#include "SharedFixture.h"
#include "persistence/sqlite/Connection.h"
#include "reports/ReportReader.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace qv;
namespace fs = std::filesystem;

class Club
{
public:
    static Club* instance(std::string& failure)
    {
        return bench::sharedFixture<Club>([] { return std::unique_ptr<Club>(new Club()); },
                                          failure);
    }
    ~Club()
    {
        m_reader.reset();
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
    }
    Club(const Club&) = delete;
    Club& operator=(const Club&) = delete;

    reports::ReportReader& reader() { return *m_reader; }
    const std::string& nightId() const { return m_nightId; }
    const std::string& regularPlayer() const { return m_player; }

private:
    Club()
    {
        m_scratch =
            fs::temp_directory_path() / ("quorvel-bench-reports-" + std::to_string(::getpid()));
        fs::remove_all(m_scratch);
        if (const char* given = std::getenv("QUORVEL_BENCH_CLUB_PROFILE");
            given != nullptr && *given != '\0') {
            fs::copy(given, m_scratch, fs::copy_options::recursive);
        } else {
            auto club = bench::generateClubDatabase(m_scratch, bench::ClubShape{});
            if (!club)
                throw std::runtime_error(club.error().describe());
        }
        const auto file = bench::clubDatabaseFile(m_scratch);
        auto connection =
            persistence::sqlite::Connection::open(file, persistence::sqlite::OpenMode::ReadOnly);
        if (!connection)
            throw std::runtime_error("the club database did not open");
        auto player =
            connection->query("SELECT player_id FROM event_player_entries GROUP BY player_id "
                              "ORDER BY COUNT(*) DESC, player_id LIMIT 1");
        auto night = connection->query(
            "SELECT id FROM events WHERE status = 'FINISHED' ORDER BY started_at_ms, id");
        if (!player || player->empty() || !night || night->empty())
            throw std::runtime_error("the club has no player history");
        m_player = std::get<std::string>(player->front().at(0));
        m_nightId = std::get<std::string>((*night)[night->size() / 2].at(0));
        m_reader = std::make_unique<reports::ReportReader>(file);
    }

    fs::path m_scratch;
    std::string m_player;
    std::string m_nightId;
    std::unique_ptr<reports::ReportReader> m_reader;
};

template <typename R>
void measure(benchmark::State& state,
             const std::function<Result<R>(const reports::ReportingService&, Club&)>& report)
{
    std::string failure;
    auto* club = Club::instance(failure);
    if (!club) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        auto answer = club->reader()
                          .submit<R>([&](const reports::ReportingService& service) {
                              return report(service, *club);
                          })
                          .get();
        if (!answer) {
            state.SkipWithError(answer.error().describe().c_str());
            return;
        }
        benchmark::DoNotOptimize(answer);
    }
}

void BM_PlayerHistoryFiveYears(benchmark::State& state)
{
    measure<reports::PlayerHistory>(state, [](const auto& service, Club& club) {
        return service.getPlayerHistory(club.regularPlayer());
    });
    std::string failure;
    if (auto* club = Club::instance(failure)) {
        auto history = club->reader()
                           .submit<reports::PlayerHistory>([&](const auto& service) {
                               return service.getPlayerHistory(club->regularPlayer());
                           })
                           .get();
        if (history)
            state.counters["nights"] = static_cast<double>(history->eventsAttended);
    }
}

void BM_EventSummary(benchmark::State& state)
{
    measure<reports::EventSummary>(state, [](const auto& service, Club& club) {
        return service.getEventSummary(club.nightId());
    });
}

void BM_LandingPage(benchmark::State& state)
{
    measure<reports::HistoricalEvents>(
        state, [](const auto& service, Club&) { return service.listHistoricalEvents({}); });
}

void BM_NightFairness(benchmark::State& state)
{
    measure<reports::NightFairness>(
        state, [](const auto& service, Club& club) { return service.getFairness(club.nightId()); });
}

void BM_PlayerStatisticsAndRankings(benchmark::State& state)
{
    measure<reports::OrganisationRanking>(state, [](const auto& service, Club& club) {
        return service.getOrganisationRanking(club.nightId());
    });
}

BENCHMARK(BM_PlayerHistoryFiveYears)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EventSummary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LandingPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NightFairness)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayerStatisticsAndRankings)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
