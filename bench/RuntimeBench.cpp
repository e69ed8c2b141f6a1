// One check-in during a running night, end to end: the attendance service call with its
// permission check, revision check, attendance, history entry, event entry, payment and
// revision step, in one transaction committed through the real storage worker, on a five-year
// club history with 60 players present. Beside it, the same amount of SQL as one hand-written
// transaction on a bare connection to the same database, with the same pragmas: what is left
// between the two is what services, repositories, row checks and the worker add.
//
// The history is generated once per run into a scratch profile (about half a minute). Set
// QUORVEL_BENCH_CLUB_PROFILE to a profile written by quorvel-generate-club to use a copy of it.
// Each repetition is one command, so the p95 below is the p95 of single commands.

#include "ClubGenerator.h"
#include "SharedFixture.h"
#include "application/LocalStorage.h"
#include "diagnostics/Logger.h"
#include "persistence/PersistenceBundle.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "runtime/AttendanceService.h"
#include "runtime/EventReader.h"
#include "services/ServiceEnvironment.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using bench::check;

// Exactly this many players are present once the night is prepared: prepareNight() sends players
// home above this number and checks new ones in below it.
constexpr int kPresent = 60;
// Has to cover both benchmarks and the topping-up of the night, since an id is handed out once. At
// most 60 go to prepareNight() and 400 to each benchmark, so 60 + 400 + 400 = 860 of the 1200 can
// be used. Raise it together with the repetitions.
constexpr int kFreshPlayers = 1200;

// Counts the statements that reach the storage client, so the bare transaction can be made the
// same size.
class CountingExecutor final : public persistence::SqlExecutor
{
public:
    // Keeps a reference and owns nothing, so the inner executor has to outlive this one. Club's
    // destructor keeps to that by dropping the wrapper before the storage.
    explicit CountingExecutor(persistence::SqlExecutor& inner)
        : m_inner(inner)
    {}
    // A script counts as one statement however many it holds, because the count is of calls that
    // reach the client. The count goes up before the call is passed on, so a failing call is
    // counted too.
    Result<void> execute(const std::string& script,
                         const diagnostics::OperationContext& operation) override
    {
        ++statements;
        return m_inner.execute(script, operation);
    }
    Result<std::vector<persistence::sqlite::Row>>
    query(const std::string& sql,
          const persistence::sqlite::Parameters& parameters,
          const diagnostics::OperationContext& operation) override
    {
        ++statements;
        return m_inner.query(sql, parameters, operation);
    }
    Result<std::int64_t> run(const std::string& sql,
                             const persistence::sqlite::Parameters& parameters,
                             const diagnostics::OperationContext& operation) override
    {
        ++statements;
        return m_inner.run(sql, parameters, operation);
    }

    // A running total that is not set back between commands. Callers read it before and after the
    // work and take the difference.
    std::atomic<std::int64_t> statements{0};

private:
    persistence::SqlExecutor& m_inner;
};

// A copy of the generated (or given) club, opened as the desktop program opens it, with its
// running night topped up to 60 players present and a pool of players who have not come yet.
class Club
{
public:
    // There is one call site, so both benchmarks get the same Club and the costly set-up runs
    // once. After a failed build the second benchmark gets nullptr and the same reason, without
    // another attempt. The constructor is private, which is why the lambda uses new here and not
    // make_unique.
    static Club* instance(std::string& failure)
    {
        return bench::sharedFixture<Club>([] { return std::unique_ptr<Club>(new Club()); },
                                          failure);
    }

    ~Club()
    {
        // Goes from user to used: the services refer to the persistence bundle, the bundle to the
        // counting executor, and that to the storage's client. Both connections to the database
        // have to be gone before its directory is removed.
        m_bare.reset();
        m_services.reset();
        m_persistence.reset();
        m_counting.reset();
        if (m_storage)
            (void)m_storage->close();
        m_storage.reset();
        // The overload with an error code reports a failed removal there and does not throw, which
        // matters inside a destructor. A directory left behind does not fail the run.
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
    }
    Club(const Club&) = delete;
    Club& operator=(const Club&) = delete;

    services::ServiceEnvironment& services() { return *m_services; }
    persistence::PersistenceBundle& persistence() { return *m_persistence; }
    persistence::sqlite::Connection& bare() { return *m_bare; }
    CountingExecutor& counting() { return *m_counting; }
    const std::string& nightId() const { return m_nightId; }
    const std::string& actorId() const { return m_actorId; }
    const std::string& ownerId() const { return m_ownerId; }
    // A player who has never been to the night.
    std::string freshPlayer()
    {
        // Stops rather than starting again at the front: a player handed out before already has
        // rows for this night, so another check-in would not be that of a newcomer.
        if (m_nextFresh >= m_fresh.size())
            throw std::runtime_error("the pool of new players ran out");
        return m_fresh[m_nextFresh++];
    }
    // The number prepareNight() ended on. The benchmarks do not update it.
    std::int64_t presentCount() const { return m_present; }

private:
    Club()
    {
        // The process id keeps two runs at the same time out of each other's directory.
        m_scratch =
            fs::temp_directory_path() / ("quorvel-bench-runtime-" + std::to_string(::getpid()));
        // A directory left under the same name has to go first, since the copy below fails on
        // files that already exist.
        fs::remove_all(m_scratch);
        // A variable that is set but empty counts as not set, and the club is then generated.
        if (const char* given = std::getenv("QUORVEL_BENCH_CLUB_PROFILE");
            given != nullptr && *given != '\0') {
            // The benchmarks write to the database, so they work on a copy and the given profile
            // stays as it was.
            fs::copy(given, m_scratch, fs::copy_options::recursive);
        } else {
            auto club = bench::generateClubDatabase(m_scratch, bench::ClubShape{});
            if (!club)
                throw std::runtime_error(club.error().describe());
        }
        m_storage = std::make_unique<application::LocalStorage>(
            application::LocalStorage::Options{m_scratch, nullptr, &m_clock, &m_steady, {}});
        check(m_storage->open(), "the club database did not open");
        // Wraps the client after the storage has opened, so whatever opening sends is not in the
        // count. Everything the repositories send goes through this wrapper.
        m_counting = std::make_unique<CountingExecutor>(m_storage->client());
        m_persistence =
            std::make_unique<persistence::PersistenceBundle>(persistence::PersistenceServices{
                *m_counting, diagnostics::NullLogger::instance(), m_clock, m_steady, &m_crypto});
        m_services = std::make_unique<services::ServiceEnvironment>(services::ServiceEnvironment{
            *m_persistence, m_clock, m_steady, m_crypto, diagnostics::NullLogger::instance()});
        // Runs before the bare connection exists, so the set-up writes have no second connection
        // to the same file beside them.
        prepareNight();

        auto connection = persistence::sqlite::Connection::open(m_storage->databasePath());
        if (!connection)
            throw std::runtime_error("the club database did not open a second time");
        m_bare = std::make_unique<persistence::sqlite::Connection>(std::move(connection).value());
        // SQLite keeps both settings per connection and not in the file, so this second connection
        // has to set them itself. Without FULL its commits could sync less than the worker's, and
        // the comparison would be off.
        check(m_bare->execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"),
              "bare pragmas");
    }

    // Finds the night, the owner organisation and an operator, saves the pool of new players, then
    // brings attendance to kPresent through the real service, so the rows look as the program
    // would have left them. Whatever is missing or fails throws, which sharedFixture() turns into
    // the reason the benchmarks report.
    void prepareNight()
    {
        auto& store = *m_persistence;
        auto running = runtime::EventReader(*m_services).findRunningEvent();
        // Two cases in one test: the lookup itself failed, or it worked and found no running
        // night. The owner organisation below is tested the same way.
        if (!running || !running->has_value())
            throw std::runtime_error("the club has no running night");
        m_nightId = (*running)->id;
        auto owner = store.organisations.getOwnerOrganisationId();
        if (!owner || !owner->has_value())
            throw std::runtime_error("the club has no owner organisation");
        m_ownerId = **owner;
        auto users = store.users.listByOrganisation(m_ownerId);
        if (!users)
            throw std::runtime_error(users.error().describe());
        // The loop does not stop at a match, so with several active operators the last one listed
        // is used. An inactive one is passed over, as the service checks the actor's permission.
        for (const domain::User& user : *users) {
            if (user.active && user.role == domain::Role::OPERATOR)
                m_actorId = user.id;
        }
        if (m_actorId.empty())
            throw std::runtime_error("the club has no active operator");

        // Players who have not come yet, made in one go.
        check(store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            // One transaction for all 1200 players means one commit rather than 1200. The first
            // failed save ends the loop, and its error reaches check(), which throws.
            for (int n = 0; n < kFreshPlayers; ++n) {
                domain::Player player{"bench-player-" + std::to_string(n),
                                      "Bench",
                                      "Player" + std::to_string(n),
                                      1 + n % 10,
                                      domain::Gender::UNSPECIFIED,
                                      true,
                                      {},
                                      {}};
                if (auto saved = store.players.save(player, tx); !saved)
                    return saved;
                m_fresh.push_back(player.id);
            }
            return success();
        }),
              "new players");

        auto attendance = store.attendance.listByEvent(m_nightId);
        if (!attendance)
            throw std::runtime_error(attendance.error().describe());
        // Players who left keep their attendance record, so the number of records would be too
        // high; those with status LEFT are not counted.
        m_present = std::count_if(
            attendance->begin(), attendance->end(), [](const domain::Attendance& record) {
                return record.status != domain::AttendanceStatus::LEFT;
            });
        runtime::AttendanceService service(*m_services);
        // Sends players home while too many are present: with 64 present the first four who have
        // not left go, and the loop stops at 60. With 60 or fewer it stops at the first record.
        for (const domain::Attendance& record : *attendance) {
            if (m_present <= kPresent)
                break;
            if (record.status == domain::AttendanceStatus::LEFT)
                continue;
            // Read again for each player, because a finished command moves the revision on and the
            // next one has to name the current value.
            auto revision = store.events.getRevision(m_nightId);
            if (!revision)
                throw std::runtime_error(revision.error().describe());
            auto done = service.leavePlayer({m_actorId, m_nightId, record.playerId, *revision});
            if (!done)
                throw std::runtime_error(done.error().describe());
            --m_present;
        }
        // The other direction: with 57 present, three players from the pool check in. After a
        // shortening above, the number is already 60 and nothing happens here.
        while (m_present < kPresent) {
            auto revision = store.events.getRevision(m_nightId);
            if (!revision)
                throw std::runtime_error(revision.error().describe());
            auto done = service.checkInPlayer(
                {{m_actorId, m_nightId, freshPlayer(), *revision}, std::nullopt, 800});
            if (!done)
                throw std::runtime_error(done.error().describe());
            ++m_present;
        }
    }

    fs::path m_scratch;
    // The clocks and the crypto are declared before the storage and services that are given them,
    // so they are destroyed after those.
    platform::SystemClock m_clock;
    platform::SteadyClock m_steady;
    platform::OpenSslCrypto m_crypto;
    std::unique_ptr<application::LocalStorage> m_storage;
    std::unique_ptr<CountingExecutor> m_counting;
    std::unique_ptr<persistence::PersistenceBundle> m_persistence;
    std::unique_ptr<services::ServiceEnvironment> m_services;
    std::unique_ptr<persistence::sqlite::Connection> m_bare;
    std::string m_nightId;
    std::string m_actorId;
    std::string m_ownerId;
    // Ids in the order they were saved. m_nextFresh is the index of the next one to hand out and
    // does not go back.
    std::vector<std::string> m_fresh;
    std::size_t m_nextFresh = 0;
    std::int64_t m_present = 0;
};

// Takes the nearest rank, so the result is a time that was really measured: for 400 samples the
// rank is 0.95 * 400 = 380, which is index 379 after sorting. With one sample the rank is 1 and
// the index 0. An empty list makes at() throw.
double percentile95(const std::vector<double>& samples)
{
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(sorted.size())));
    return sorted.at(std::max<std::size_t>(rank, 1) - 1);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A new player checks in with tonight's fee; afterwards (not timed) the player leaves again, so
// every check-in meets the same 60 players present.
void checkInThroughTheStorageWorker(benchmark::State& state)
{
    std::string failure;
    Club* club = Club::instance(failure);
    if (club == nullptr) {
        state.SkipWithError(failure.c_str());
        return;
    }
    runtime::AttendanceService attendance(club->services());
    std::int64_t statements = 0;
    for (auto _ : state) {
        // The revision is read before the clock and the statement count start, so this read is in
        // neither figure.
        auto revision = club->persistence().events.getRevision(club->nightId());
        if (!revision) {
            state.SkipWithError(revision.error().describe().c_str());
            return;
        }
        const std::string player = club->freshPlayer();
        // Taken after the revision read, and compared before the player leaves again, so the
        // difference is the SQL of the check-in alone.
        const std::int64_t before = club->counting().statements.load();
        const auto start = std::chrono::steady_clock::now();
        auto checkedIn = attendance.checkInPlayer(
            {{club->actorId(), club->nightId(), player, *revision}, std::nullopt, 800});
        // With manual time this value is the whole measurement of the iteration. It is set before
        // the result is looked at, so a failed check-in ends the benchmark through SkipWithError
        // below.
        state.SetIterationTime(secondsSince(start));
        statements = club->counting().statements.load() - before;
        if (!checkedIn) {
            state.SkipWithError(checkedIn.error().describe().c_str());
            return;
        }
        // Uses the revision the check-in returned, so no further read is needed. The player's
        // record stays with status LEFT, which is why the next repetition takes another player
        // from the pool.
        auto left =
            attendance.leavePlayer({club->actorId(), club->nightId(), player, checkedIn->revision});
        if (!left) {
            state.SkipWithError(left.error().describe().c_str());
            return;
        }
    }
    // The count of the last check-in, for comparison with the fixed 16 of the bare transaction.
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["present"] = static_cast<double>(club->presentCount());
}

// The statements of one check-in, written by hand: the reads of the actor, event, player,
// revision, attendance, entry, owner organisation and payment, the four inserts and the
// revision step: the same sixteen statements, BEGIN and COMMIT included, as the service sends.
Result<void> bareCheckIn(persistence::sqlite::Connection& db,
                         Club& club,
                         const std::string& player,
                         std::int64_t now,
                         const std::string& historyId)
{
    using persistence::sqlite::Parameters;
    const std::string& event = club.nightId();
    // Both lists are built before BEGIN, so the write lock is not held meanwhile, though the
    // caller's clock is already running. The sum to keep: BEGIN, the revision read, 8 reads, 4
    // inserts, the revision step and COMMIT make 1 + 1 + 8 + 4 + 1 + 1 = 16. Whoever changes a
    // list has to change the counter in checkInAsBareTransaction() as well.
    std::vector<std::pair<const char*, Parameters>> reads = {
        {"SELECT * FROM users WHERE id = ?", {club.actorId()}},
        {"SELECT * FROM events WHERE id = ?", {event}},
        {"SELECT * FROM players WHERE id = ?", {player}},
        {"SELECT * FROM event_attendance WHERE event_id = ? AND player_id = ?", {event, player}},
        {"SELECT * FROM event_player_entries WHERE event_id = ? AND player_id = ?",
         {event, player}},
        {"SELECT owner_organisation_id FROM application_settings WHERE id = 1", {}},
        {"SELECT * FROM organisations WHERE id = ?", {club.ownerId()}},
        {"SELECT * FROM event_payments WHERE event_id = ? AND player_id = ?", {event, player}},
    };
    std::vector<std::pair<const char*, Parameters>> writes = {
        {"INSERT INTO event_attendance (event_id, player_id, status, checked_in_at_ms, "
         "current_available_since_ms) VALUES (?, ?, 'AVAILABLE', ?, ?)",
         {event, player, now, now}},
        {"INSERT INTO attendance_events (id, event_id, player_id, event_type, at_ms, sequence) "
         "VALUES (?, ?, ?, 'CHECKED_IN', ?, 1)",
         {historyId, event, player, now}},
        {"INSERT INTO event_player_entries (event_id, player_id, representing_organisation_id) "
         "VALUES (?, ?, ?)",
         {event, player, club.ownerId()}},
        {"INSERT INTO event_payments (event_id, player_id, amount_minor, status) VALUES (?, ?, "
         "800, 'UNPAID')",
         {event, player}},
    };
    // IMMEDIATE takes SQLite's write lock at once and not at the first insert. When that fails no
    // transaction is open, so the function returns without a rollback.
    if (auto begun = db.execute("BEGIN IMMEDIATE"); !begun)
        return begun;
    // A lambda, so that each early return inside it ends at the one rollback below. COMMIT is part
    // of it, because a failed commit can leave the transaction open.
    const auto body = [&]() -> Result<void> {
        auto revision = db.query("SELECT revision FROM events WHERE id = ?", Parameters{event});
        if (!revision)
            return revision.error();
        for (const auto& [sql, parameters] : reads) {
            if (auto read = db.query(sql, parameters); !read)
                return read.error();
        }
        for (const auto& [sql, parameters] : writes) {
            if (auto written = db.run(sql, parameters); !written)
                return written.error();
        }
        // The write lock has been held since BEGIN, so no other connection can have moved the
        // revision since it was read, and the condition in the update still matches.
        const auto current = persistence::sqlite::integerOf(revision->front().at(0));
        auto stepped =
            db.run("UPDATE events SET revision = revision + 1 WHERE id = ? AND revision = ?",
                   Parameters{event, *current});
        if (!stepped)
            return stepped.error();
        return db.execute("COMMIT");
    };
    auto done = body();
    if (!done)
        (void)db.execute("ROLLBACK");
    return done;
}

// Each check-in is committed and not undone, so the night grows by one player per repetition. It
// is registered after the service benchmark, which by default then runs first and meets the 60
// prepared players.
void checkInAsBareTransaction(benchmark::State& state)
{
    std::string failure;
    Club* club = Club::instance(failure);
    if (club == nullptr) {
        state.SkipWithError(failure.c_str());
        return;
    }
    // Static because the benchmark function is called once per repetition. A local counter would
    // start again each time and give every history entry the id bare-1; this one goes from bare-1
    // to bare-400.
    static std::int64_t historyNumber = 0;
    for (auto _ : state) {
        const std::string player = club->freshPlayer();
        const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        const auto start = std::chrono::steady_clock::now();
        auto done = bareCheckIn(
            club->bare(), *club, player, now, "bare-" + std::to_string(++historyNumber));
        state.SetIterationTime(secondsSince(start));
        if (!done) {
            state.SkipWithError(done.error().describe().c_str());
            return;
        }
    }
    // A fixed number, since the bare connection does not pass through CountingExecutor. It has to
    // agree with the lists in bareCheckIn().
    state.counters["statements"] = 16;
}

// One iteration per repetition gives 400 separate times, where more iterations would be averaged
// into one and hide the slow commands. Manual time leaves out the revision read before the
// check-in and the leaving after it.
BENCHMARK(checkInThroughTheStorageWorker)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(400)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);
// Same settings as above, so that the two p95 values can be compared.
BENCHMARK(checkInAsBareTransaction)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(400)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);

} // namespace
