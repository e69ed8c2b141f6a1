// Storage costs: opening and migrating an empty database through the storage worker, and one
// small write transaction through the worker and client against the same statements on a bare
// connection with the same pragmas. The difference between the last two is what the worker
// thread, the request queue and the client's logging add to every transaction.

#include "diagnostics/Logger.h"
#include "persistence/StorageClient.h"
#include "persistence/StorageWorker.h"
#include "persistence/schema/MigrationRunner.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace qv;
using namespace qv::persistence;
namespace fs = std::filesystem;

// Owns a new, empty directory for as long as the object lives. Declare it before whatever opens
// files in it, so that it is destroyed last.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        // mkdtemp writes the chosen name over the six X characters, so it needs this writable
        // string, and the string holds the real path afterwards. No benchmark can go on without
        // the directory, hence the abort.
        std::string pattern = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    [[nodiscard]] const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

const StorageOptions kDesktop{"desktop-sahpool", "/quorvel.sqlite3"};
constexpr const char* kInsertCourt =
    "INSERT INTO courts (id, name, active, created_at_ms, updated_at_ms) VALUES (?, ?, 1, ?, ?)";

// The number makes the id unique and also fills both time columns: n = 3 gives court-3, Court, 3,
// 3. Callers have to count up, as the same n would repeat the id.
sqlite::Parameters courtRow(std::int64_t n)
{
    return {"court-" + std::to_string(n), std::string("Court"), n, n};
}

// Each iteration starts with a new directory, so every migration begins from an empty database.
// Making and removing the directory are outside the timing.
void openAndMigrateEmptyDatabase(benchmark::State& state)
{
    platform::SystemClock clock;
    platform::SteadyClock steady;
    for (auto _ : state) {
        state.PauseTiming();
        auto scratch = std::make_unique<ScratchDirectory>();
        state.ResumeTiming();
        {
            // The inner block ends the client and then the worker while the clock runs, so their
            // teardown is part of the cost, and both are gone before the directory is removed.
            StorageWorker worker({scratch->path() / "webview", &clock, &steady, nullptr, {}});
            StorageClient client(worker, diagnostics::NullLogger::instance(), steady);
            // Closing is tried only after a successful start, and a failure of either is reported.
            if (!client.initialize(kDesktop) || !client.close())
                state.SkipWithError("open failed");
        }
        state.PauseTiming();
        scratch.reset();
        state.ResumeTiming();
    }
}
// Real time, because the work happens on the worker's thread and the CPU time of the calling
// thread would miss most of it.
BENCHMARK(openAndMigrateEmptyDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening and migrating come before the loop, so an iteration is three requests: begin, insert,
// commit. The library may call the function several times with more iterations; each call gets its
// own directory, so n can start from 0 again.
void writeTransactionThroughWorker(benchmark::State& state)
{
    ScratchDirectory scratch;
    platform::SystemClock clock;
    platform::SteadyClock steady;
    StorageWorker worker({scratch.path() / "webview", &clock, &steady, nullptr, {}});
    StorageClient client(worker, diagnostics::NullLogger::instance(), steady);
    if (!client.initialize(kDesktop)) {
        state.SkipWithError("open failed");
        return;
    }
    std::int64_t n = 0;
    for (auto _ : state) {
        // The chain stops at the first failure: without a begun transaction there is no insert,
        // and without an insert no commit. Each pass commits one row of its own.
        const bool ok = client.execute("BEGIN IMMEDIATE") && client.run(kInsertCourt, courtRow(++n))
                        && client.execute("COMMIT");
        if (!ok)
            state.SkipWithError("write failed");
    }
    static_cast<void>(client.close());
}
BENCHMARK(writeTransactionThroughWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The counterpart of the benchmark above, with the same insert and rows but no second thread
// between the loop and SQLite.
void writeTransactionOnBareConnection(benchmark::State& state)
{
    ScratchDirectory scratch;
    platform::SystemClock clock;
    auto connection = sqlite::Connection::open(scratch.path() / "quorvel.sqlite3");
    // The write-ahead log is chosen here because the file is new. The migrations have to run
    // before the loop, since they create the courts table it writes to.
    if (!connection || !connection->query("PRAGMA journal_mode = WAL")
        || !connection->query("PRAGMA synchronous = FULL")
        || !connection->query("PRAGMA foreign_keys = ON")
        || !schema::runMigrations(*connection, clock)) {
        state.SkipWithError("open failed");
        return;
    }
    std::int64_t n = 0;
    for (auto _ : state) {
        const bool ok = connection->execute("BEGIN IMMEDIATE")
                        && connection->run(kInsertCourt, courtRow(++n))
                        && connection->execute("COMMIT");
        if (!ok)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(writeTransactionOnBareConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

namespace {

// The fixed cost of one request: a trivial query through the worker and client, and on a bare
// connection. A transaction above is three such requests around the engine's own work.
void trivialQueryThroughWorker(benchmark::State& state)
{
    ScratchDirectory scratch;
    platform::SystemClock clock;
    platform::SteadyClock steady;
    StorageWorker worker({scratch.path() / "webview", &clock, &steady, nullptr, {}});
    StorageClient client(worker, diagnostics::NullLogger::instance(), steady);
    if (!client.initialize(kDesktop)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (!client.query("SELECT 1"))
            state.SkipWithError("query failed");
    }
    static_cast<void>(client.close());
}
BENCHMARK(trivialQueryThroughWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An in-memory database is enough here: SELECT 1 reads no table, so neither a file nor the
// migrations would change what is measured.
void trivialQueryOnBareConnection(benchmark::State& state)
{
    auto connection = sqlite::Connection::openInMemory();
    for (auto _ : state) {
        if (!connection->query("SELECT 1"))
            state.SkipWithError("query failed");
    }
}
BENCHMARK(trivialQueryOnBareConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
