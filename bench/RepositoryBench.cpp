// Reading one club night the way the event reader does: everything stored about one 60-player
// night, in one transaction, through the storage worker, on a five-year club history. Each
// repetition is one read, so the p95 below is the p95 of single reads.
//
// The history is generated once per run into a scratch profile (about half a minute). Set
// QUORVEL_BENCH_CLUB_PROFILE to a profile written by quorvel-generate-club to reuse it; the
// benchmark then reads its latest night and a night from the middle of its history.

#include "ClubGenerator.h"
#include "SharedFixture.h"
#include "diagnostics/Logger.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/StorageClient.h"
#include "persistence/StorageWorker.h"
#include "persistence/sqlite/Connection.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv;
using namespace qv::persistence;
namespace fs = std::filesystem;

struct Nights
{
    std::string running;
    std::string typical;
};

// The generated (or given) club, opened through a storage worker as the program opens it.
class Club
{
public:
    // The club, opened on first use; nullptr (with the reason in `failure`) when it could not
    // be generated or opened.
    static Club* instance(std::string& failure)
    {
        return bench::sharedFixture<Club>([] { return std::unique_ptr<Club>(new Club()); },
                                          failure);
    }

    ~Club()
    {
        m_bare.reset();
        m_executor.reset();
        m_connection.reset();
        m_persistence.reset();
        if (m_client)
            (void)m_client->close();
        m_client.reset();
        m_worker.reset();
        if (!m_scratch.empty()) {
            std::error_code ignored;
            fs::remove_all(m_scratch, ignored);
        }
    }
    Club(const Club&) = delete;
    Club& operator=(const Club&) = delete;

    PersistenceBundle& persistence() { return *m_persistence; }
    // The same repositories on a connection of this thread, without the worker in between.
    PersistenceBundle& bare() { return *m_bare; }
    const Nights& nights() const { return m_nights; }

private:
    Club()
    {
        fs::path profile;
        if (const char* given = std::getenv("QUORVEL_BENCH_CLUB_PROFILE");
            given != nullptr && *given != '\0') {
            profile = given;
            m_nights = nightsOf(profile);
        } else {
            m_scratch =
                fs::temp_directory_path() / ("quorvel-bench-club-" + std::to_string(::getpid()));
            profile = m_scratch;
            auto club = bench::generateClubDatabase(profile, bench::ClubShape{});
            if (!club) {
                std::error_code ignored;
                fs::remove_all(m_scratch, ignored);
                throw std::runtime_error(club.error().describe());
            }
            m_nights = {club->runningNightId, club->typicalNightId};
        }
        m_worker = std::make_unique<StorageWorker>(
            StorageWorker::Config{profile, &m_clock, &m_steady, nullptr, {}});
        m_client = std::make_unique<StorageClient>(
            *m_worker, diagnostics::NullLogger::instance(), m_steady);
        if (!m_client->initialize({"desktop-sahpool", "/quorvel.sqlite3"}))
            throw std::runtime_error("the club database did not open");
        m_persistence = std::make_unique<PersistenceBundle>(PersistenceServices{
            *m_client, diagnostics::NullLogger::instance(), m_clock, m_steady, &m_crypto});
        auto connection = sqlite::Connection::open(bench::clubDatabaseFile(profile));
        if (!connection)
            throw std::runtime_error("the club database did not open a second time");
        m_connection = std::make_unique<sqlite::Connection>(std::move(connection).value());
        m_executor = std::make_unique<ConnectionExecutor>(*m_connection);
        m_bare = std::make_unique<PersistenceBundle>(PersistenceServices{
            *m_executor, diagnostics::NullLogger::instance(), m_clock, m_steady, &m_crypto});
    }

    // The newest night and one from the middle of a history written earlier.
    static Nights nightsOf(const fs::path& profile)
    {
        auto connection =
            sqlite::Connection::open(bench::clubDatabaseFile(profile), sqlite::OpenMode::ReadOnly);
        if (!connection)
            throw std::runtime_error("cannot open the given club");
        auto rows = connection->query("SELECT id FROM events e WHERE EXISTS (SELECT 1 FROM "
                                      "club_event_snapshots s WHERE s.event_id = e.id) "
                                      "ORDER BY created_at_ms");
        if (!rows || rows->empty())
            throw std::runtime_error("the given club has no nights");
        return {*sqlite::textOf(rows->back().at(0)),
                *sqlite::textOf(rows->at(rows->size() / 2).at(0))};
    }

    fs::path m_scratch;
    Nights m_nights;
    platform::SystemClock m_clock;
    platform::SteadyClock m_steady;
    platform::OpenSslCrypto m_crypto;
    std::unique_ptr<StorageWorker> m_worker;
    std::unique_ptr<StorageClient> m_client;
    std::unique_ptr<PersistenceBundle> m_persistence;
    std::unique_ptr<sqlite::Connection> m_connection;
    std::unique_ptr<ConnectionExecutor> m_executor;
    std::unique_ptr<PersistenceBundle> m_bare;
};

// Everything the event reader gathers for one night, with the attendance history.
Result<std::size_t> readNight(PersistenceBundle& persistence, const std::string& eventId)
{
    return persistence.transactionManager.run([&](const Transaction& tx) -> Result<std::size_t> {
        std::size_t records = 0;
        const auto add = [&](const auto& result) -> Result<void> {
            if (!result)
                return result.error();
            if constexpr (requires { result->size(); })
                records += result->size();
            else
                records += result->has_value() ? 1 : 0;
            return success();
        };
        for (auto step : {add(persistence.events.findById(eventId, tx)),
                          add(persistence.players.list(tx)),
                          add(persistence.courts.list(tx)),
                          add(persistence.attendance.listByEvent(eventId, tx)),
                          add(persistence.attendance.listEventsByEvent(eventId, tx)),
                          add(persistence.eventCourts.listByEvent(eventId, tx)),
                          add(persistence.eventPlayerEntries.listByEvent(eventId, tx)),
                          add(persistence.eventPlayerDispositions.listByEvent(eventId, tx)),
                          add(persistence.games.listByEvent(eventId, tx)),
                          add(persistence.eventPlayerPairings.listByEvent(eventId, tx)),
                          add(persistence.clubEventSnapshots.findByEvent(eventId, tx)),
                          add(persistence.pendingProposals.listByEvent(eventId, tx)),
                          add(persistence.runtimeCheckpoints.findByEvent(eventId, tx)),
                          add(persistence.eventPayments.listByEvent(eventId, tx))}) {
            if (!step)
                return step.error();
        }
        auto revision = persistence.events.getRevision(eventId, tx);
        if (!revision)
            return revision.error();
        return records + 1;
    });
}

double percentile95(const std::vector<double>& samples)
{
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
    return sorted.at(std::max<std::size_t>(rank, 1) - 1);
}

void readNightBenchmark(benchmark::State& state, bool running, bool bare = false)
{
    std::string failure;
    Club* club = Club::instance(failure);
    if (club == nullptr) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const std::string& eventId = running ? club->nights().running : club->nights().typical;
    std::size_t records = 0;
    for (auto _ : state) {
        auto read = readNight(bare ? club->bare() : club->persistence(), eventId);
        if (!read) {
            state.SkipWithError(read.error().describe().c_str());
            return;
        }
        records = *read;
    }
    state.counters["records"] = static_cast<double>(records);
}

void readRunningNight(benchmark::State& state)
{
    readNightBenchmark(state, true);
}
void readFinishedNight(benchmark::State& state)
{
    readNightBenchmark(state, false);
}
// What the worker, its queue and the client add: the same read on this thread's connection.
void readFinishedNightOnBareConnection(benchmark::State& state)
{
    readNightBenchmark(state, false, true);
}

BENCHMARK(readRunningNight)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(400)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);
BENCHMARK(readFinishedNight)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(400)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);

BENCHMARK(readFinishedNightOnBareConnection)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(400)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);

} // namespace
