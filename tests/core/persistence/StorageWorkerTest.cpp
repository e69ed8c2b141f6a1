/*
 * Tests the storage worker on real directories: opening, migrating, locking, refusing and closing.
 * An open checks the options, loads the module, takes the owner lock, installs the pool, opens the
 * database and migrates it, and the start-up events record how far it got. The tests arrange files
 * or a second instance so that a chosen step fails, then check the error code, the stage and
 * events in the failure record, and that the lock is free again. One test talks to the worker
 * without a client, because it needs overlapping requests.
 */
#include "StorageHarness.h"
#include "persistence/StartupFailure.h"
#include "persistence/schema/Migrations.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::test;
namespace fs = std::filesystem;

namespace {

// Makes the missing parent directories first. The stream is a temporary that closes at the end of
// its statement, so the content is on file before any storage opens it; empty content still
// creates the file.
void writeFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Answers the first event of that name, or null if it is absent. The pointer leads into the
// caller's list and dies when that list is cleared or destroyed.
const StartupEvent* findEvent(const std::vector<StartupEvent>& events, std::string_view name)
{
    for (const auto& event : events) {
        if (event.event == name)
            return &event;
    }
    return nullptr;
}

} // namespace

TEST(StorageWorker, opens_and_migrates_the_database_in_the_pool_directory_with_durable_settings)
{
    qv::test::TempDirectory root;
    const fs::path profile = root / "webview";
    StorageInstance instance(profile);

    auto opened = instance.open();
    QV_ASSERT_OK(opened);
    EXPECT_EQ(opened->filename, "/quorvel.sqlite3");
    EXPECT_EQ(opened->storage, "OPFS");
    // The leading slash of the filename means the root of the pool directory, not of the file
    // system: "/quorvel.sqlite3" ends up inside quorvel-sahpool.
    EXPECT_TRUE(fs::is_regular_file(profile / "quorvel-sahpool" / "quorvel.sqlite3"));
    EXPECT_FALSE(ownerLockIsFree(profile));

    auto& client = *instance.client;
    // These settings are read through the client because synchronous and foreign_keys belong to a
    // connection; a second connection to the same file would show its own values.
    EXPECT_EQ(firstColumn(*client.query("PRAGMA journal_mode")), std::vector<std::string>{"wal"});
    EXPECT_EQ(firstColumn(*client.query("PRAGMA synchronous")),
              std::vector<std::string>{"2"}); // FULL
    EXPECT_EQ(firstColumn(*client.query("PRAGMA foreign_keys")), std::vector<std::string>{"1"});
    EXPECT_EQ(firstColumn(*client.query("SELECT max(version) FROM schema_migrations")),
              std::vector<std::string>{"12"});

    // The exact order is part of the check: the owner lock is taken before the pool is installed
    // and the database opened, and migration comes last.
    EXPECT_EQ(instance.receivedNames(),
              (std::vector<std::string>{"sqlite.module.load.started",
                                        "sqlite.module.load.succeeded",
                                        "storage.database.open.started",
                                        "storage.owner.acquired",
                                        "storage.pool.install.started",
                                        "storage.pool.install.succeeded",
                                        "storage.database.open.succeeded",
                                        "storage.database.migrate.started",
                                        "storage.database.migrate.succeeded"}));
    const auto* loaded = findEvent(instance.received, "sqlite.module.load.succeeded");
    // Compared with the linked library instead of a fixed text, so that upgrading SQLite does not
    // break the test.
    EXPECT_EQ(loaded->sqliteVersion, std::string(sqlite3_libversion()));
    EXPECT_EQ(loaded->vfs, "opfs-sahpool");
    const auto* pool = findEvent(instance.received, "storage.pool.install.succeeded");
    EXPECT_EQ(pool->poolCapacity, 8);
    EXPECT_EQ(pool->vfs, "opfs-sahpool");
    EXPECT_EQ(findEvent(instance.received, "storage.owner.acquired")->durationMs, 0);

    // Opening again with the same settings answers at once; other settings are refused.
    instance.received.clear();
    // The list is empty beforehand and stays empty, which shows that no opening step ran a second
    // time.
    QV_EXPECT_OK(instance.open());
    EXPECT_TRUE(instance.received.empty());
    // Only the mode differs here, and that is enough to be refused while the storage is open.
    auto other = instance.client->initialize(StorageOptions{"browser-opfs", "/quorvel.sqlite3"});
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message,
              "SQLite worker is already initialized with different storage settings.");

    QV_ASSERT_OK(client.close());
    // Closing also produces an event, which the client hands on by the time close returns.
    EXPECT_EQ(instance.receivedNames().back(), "storage.closed");
    EXPECT_TRUE(ownerLockIsFree(profile));
    auto closed = client.query("SELECT 1");
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().message, "SQLite worker must be initialized before use.");
}

TEST(StorageWorker, options_are_checked_before_storage_is_touched)
{
    struct Case
    {
        const char* mode;
        const char* filename;
        const char* message;
    };
    // Shared by the rows whose mode is known but whose filename is refused.
    const char* durable = "SQLite worker requires a durable OPFS filename (absolute for SAH-pool).";
    // The desktop mode refuses "/other.sqlite3" even though it is absolute, and also a relative or
    // empty name. The browser mode refuses blanks and ":memory:", which would keep nothing on
    // disk.
    const Case cases[] = {
        {"sqlite-memory", "/quorvel.sqlite3", "Unknown SQLite storage mode."},
        {"desktop-sahpool", "/other.sqlite3", durable},
        {"desktop-sahpool", "quorvel.sqlite3", durable},
        {"desktop-sahpool", "", durable},
        {"browser-opfs", "  ", durable},
        {"browser-opfs", ":memory:", durable},
    };
    qv::test::TempDirectory root;
    // One instance serves all the cases. A refused call must therefore leave no settings behind,
    // or a later row would get a message about different settings instead of its own.
    StorageInstance instance(root / "webview");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.filename);
        auto refused = instance.client->initialize(StorageOptions{c.mode, c.filename});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, c.message);
    }
    // Neither building the instance nor a refused call creates the profile directory, and no
    // start-up event is raised.
    EXPECT_FALSE(fs::exists(root / "webview"));
    EXPECT_TRUE(instance.received.empty());
}

TEST(StorageWorker, a_second_instance_on_the_same_profile_is_refused_until_the_first_closes)
{
    qv::test::TempDirectory root;
    const fs::path profile = root / "webview";
    // Building both instances on one profile is fine, as the lock is taken when storage is opened.
    StorageInstance first(profile);
    StorageInstance second(profile);
    QV_ASSERT_OK(first.open());

    auto refused = second.open();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::STORAGE_ALREADY_IN_USE);
    EXPECT_EQ(refused.error().message,
              "Local storage is already open in another application window.");
    const auto failure = startupFailureFromError(refused.error());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, "database-open");
    // The denied event explains the refusal inside the failure record, beside the general code of
    // the error.
    const auto* denied = findEvent(failure->events, "storage.owner.denied");
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(denied->errorCode, "STORAGE_ALREADY_IN_USE");
    EXPECT_EQ(denied->level, StartupEventLevel::ERROR);
    // The events reach the start-up log once, with the failure.
    EXPECT_EQ(second.received, failure->events);

    // The refusal does not spoil the second worker: once the lock is free, the same instance opens
    // normally.
    QV_ASSERT_OK(first.client->close());
    QV_EXPECT_OK(second.open());
}

// Data of the older layout must be carried over first; a stray file is enough to stop.
TEST(StorageWorker, data_of_the_older_layout_requires_migration_first)
{
    struct Case
    {
        const char* name;
        bool marker;
        bool pooledDatabase;
        bool opens;
    };
    // With the older file present, opening needs both the marker and the pool database. Either one
    // alone is treated like neither.
    const Case cases[] = {
        {"older file only", false, false, false},
        {"older file and pool database but no marker", false, true, false},
        {"older file and marker but no pool database", true, false, false},
        {"older file, marker and pool database", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case keeps the files of one row from satisfying the next.
        qv::test::TempDirectory root;
        const fs::path profile = root / "webview";
        writeFile(profile / "quorvel.sqlite3", "");
        if (c.marker)
            writeFile(profile / "quorvel-sahpool-migration-complete.v1", "");
        // SQLite takes an empty file for a new database, so the last case can open and be
        // migrated.
        if (c.pooledDatabase)
            writeFile(profile / "quorvel-sahpool" / "quorvel.sqlite3", "");
        StorageInstance instance(profile);
        auto opened = instance.open();
        if (c.opens) {
            QV_EXPECT_OK(opened);
            continue;
        }
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, ErrorCode::STORAGE_MIGRATION_REQUIRED);
        EXPECT_EQ(startupFailureFromError(opened.error())->stage, "database-open");
        // The refusal must give the lock back, or the data could not be carried over while this
        // worker lives.
        EXPECT_TRUE(ownerLockIsFree(profile));
    }
}

// Breaks a different step of opening in each case and follows the error from its code down to the
// events. The later the step, the more there is to undo, above all the owner lock.
TEST(StorageWorker, open_failures_are_classified_and_release_the_owner_lock)
{
    struct Case
    {
        const char* name;
        std::function<fs::path(const fs::path& root)> prepare; // answers the profile directory
        ErrorCode code;
        const char* stage;
        const char* cause;
        const char* failedEvent;
    };
    const Case cases[] = {
        {"profile directory cannot exist",
         [](const fs::path& root) {
             // A file stands where the parent directory should be, so the profile cannot be
             // created. The lock attempt fails for that reason, which is reported as unavailable
             // storage and not as storage in use.
             writeFile(root / "blocker", "a file where a directory belongs");
             return root / "blocker" / "webview";
         },
         ErrorCode::OPFS_UNAVAILABLE,
         "database-open",
         "Error",
         "storage.owner.denied"},
        {"pool directory is a file",
         [](const fs::path& root) {
             // The profile itself is usable here, so the failure comes one step later, when the
             // pool directory is needed.
             writeFile(root / "webview" / "quorvel-sahpool", "not a directory");
             return root / "webview";
         },
         ErrorCode::SAHPOOL_INSTALL_FAILED,
         "pool-install",
         "Error",
         "storage.pool.install.failed"},
        {"database file is not a database",
         [](const fs::path& root) {
             // The bytes are not a SQLite header, and the file is not empty, so it cannot pass for
             // a new database. The engine itself rejects it, hence the cause "SQLiteError" where
             // the other rows have "Error".
             writeFile(root / "webview" / "quorvel-sahpool" / "quorvel.sqlite3",
                       std::string(4096, 'x'));
             return root / "webview";
         },
         ErrorCode::DATABASE_OPEN_FAILED,
         "database-open",
         "SQLiteError",
         "storage.database.open.failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::TempDirectory root;
        const fs::path profile = c.prepare(root.path());
        StorageInstance instance(profile);
        auto opened = instance.open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, c.code);
        const auto failure = startupFailureFromError(opened.error());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->stage, c.stage);
        EXPECT_EQ(failure->technicalCause, c.cause);
        // This is the event of the step that broke. The general storage.database.open.failed is
        // expected in all the cases as well, with the code that the caller receives.
        const auto* event = findEvent(failure->events, c.failedEvent);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->level, StartupEventLevel::ERROR);
        EXPECT_EQ(findEvent(failure->events, "storage.database.open.failed")->errorCode,
                  errorCodeName(c.code));
        // No lock can be taken under a profile directory that cannot exist, so the check would
        // tell nothing in that case.
        if (c.code != ErrorCode::OPFS_UNAVAILABLE) {
            EXPECT_TRUE(ownerLockIsFree(profile));
        }
    }
}

TEST(StorageWorker, a_failed_migration_closes_the_database_and_releases_the_lock)
{
    qv::test::TempDirectory root;
    const fs::path profile = root / "webview";
    {
        // A database at version 3 that already holds a table migration 4 wants to create.
        fs::create_directories(profile / "quorvel-sahpool");
        // This connection lives in an inner block and is closed before the worker opens the same
        // file.
        auto db = sqlite::Connection::open(profile / "quorvel-sahpool" / "quorvel.sqlite3");
        QV_ASSERT_OK(db);
        platform::FakeClock clock;
        // Applies the first three migrations only, so the worker has to continue with the fourth.
        QV_ASSERT_OK(schema::runMigrations(*db, clock, {}, schema::migrations().first(3)));
        // The table is already there when migration 4 tries to create it, which makes that
        // migration fail in the engine.
        QV_ASSERT_OK(db->execute("CREATE TABLE event_player_pairings (id TEXT)"));
    }
    StorageInstance instance(profile);
    auto opened = instance.open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, ErrorCode::DATABASE_MIGRATION_FAILED);
    EXPECT_EQ(opened.error().message, "Local database setup could not finish.");
    const auto failure = startupFailureFromError(opened.error());
    EXPECT_EQ(failure->stage, "database-migrate");
    EXPECT_EQ(failure->technicalCause, "SQLiteError");
    // The failed migration is the last event, so nothing after it was attempted or reported.
    EXPECT_EQ(failure->events.back().event, "storage.database.migrate.failed");
    EXPECT_EQ(failure->events.back().errorCode, "DATABASE_MIGRATION_FAILED");

    EXPECT_TRUE(ownerLockIsFree(profile));
    // The client can still be asked, but the worker counts as not open after the failed migration.
    auto query = instance.client->query("SELECT 1");
    ASSERT_FALSE(query);
    EXPECT_EQ(query.error().code, ErrorCode::STORAGE_NOT_OPEN);

    // Reads the file directly, without the worker. Version 3 is still the highest, so neither the
    // failed migration nor a later one was recorded.
    auto db = sqlite::Connection::open(profile / "quorvel-sahpool" / "quorvel.sqlite3");
    EXPECT_EQ(firstColumn(*db->query("SELECT max(version) FROM schema_migrations")),
              std::vector<std::string>{"3"});
}

TEST(StorageWorker, the_older_browser_mode_cannot_open_and_the_mode_cannot_change_afterwards)
{
    qv::test::TempDirectory root;
    StorageInstance instance(root / "webview");

    // The options pass the checks and the module loads with the "opfs" storage layer; the failure
    // comes afterwards, when the database is to be opened.
    auto browser = instance.client->initialize(StorageOptions{"browser-opfs", "/quorvel.sqlite3"});
    ASSERT_FALSE(browser);
    EXPECT_EQ(browser.error().code, ErrorCode::DATABASE_OPEN_FAILED);
    EXPECT_EQ(
        findEvent(startupFailureFromError(browser.error())->events, "sqlite.module.load.succeeded")
            ->vfs,
        "opfs");

    // Although the first open failed, its mode stays in force for this worker. The valid desktop
    // settings are therefore refused at module load, before the database is reached.
    auto desktop = instance.open();
    ASSERT_FALSE(desktop);
    EXPECT_EQ(desktop.error().code, ErrorCode::SQLITE_MODULE_LOAD_FAILED);
    const auto failure = startupFailureFromError(desktop.error());
    EXPECT_EQ(failure->stage, "module-load");
    EXPECT_EQ(failure->events.back().event, "sqlite.module.load.failed");
}

TEST(StorageWorker, a_second_initialize_joins_one_under_way_with_the_same_settings)
{
    qv::test::TempDirectory root;
    // Gate and clock are declared before the worker, which refers to both, so they outlive it.
    Gate gate;
    platform::FakeClock clock;
    // Used without a client because initialize here returns a future, which lets the test start
    // further requests while the first is held.
    StorageWorker worker(
        {root / "webview", &clock, &clock, nullptr, [&gate](std::string_view method) {
             if (method == "INITIALIZE")
                 gate.wait();
         }});
    // The hook stops this request at the gate, so it is still under way during the next two calls.
    auto first = worker.initialize(desktopOptions());
    auto joined = worker.initialize(desktopOptions());
    auto different = worker.initialize(StorageOptions{"browser-opfs", "/other.sqlite3"});
    // Waiting zero seconds proves that the answer is already there: the mismatch is refused at
    // once and does not queue behind the held request.
    ASSERT_EQ(different.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_FALSE(different.get());
    EXPECT_EQ(different.get().error().message,
              "SQLite worker is initializing with different storage settings.");

    // Has to come before the two get calls below, which would otherwise wait forever.
    gate.open();
    QV_EXPECT_OK(first.get());
    QV_EXPECT_OK(joined.get());
    // One initialisation ran: its events appear once.
    auto events = worker.drainStartupEvents().get();
    QV_ASSERT_OK(events);
    // Two runs would have left two load events; a single one shows that the second request shared
    // the first one's work.
    EXPECT_EQ(std::count_if(
                  events->begin(),
                  events->end(),
                  [](const StartupEvent& e) { return e.event == "sqlite.module.load.started"; }),
              1);
}

TEST(StorageWorker, run_answers_the_change_count_and_query_the_rows)
{
    qv::test::TempDirectory root;
    StorageInstance instance(root / "webview");
    QV_ASSERT_OK(instance.open());
    auto& client = *instance.client;
    QV_ASSERT_OK(client.execute(kClubSeed));
    // Three of the four seeded players have a skill level of 5 or more, so the count is 3 and only
    // p-c stays active for the query below.
    auto changed = client.run("UPDATE players SET active = ? WHERE skill_level >= ?",
                              {std::int64_t{0}, std::int64_t{5}});
    QV_ASSERT_OK(changed);
    EXPECT_EQ(*changed, 3);
    auto rows = client.query("SELECT id, active FROM players WHERE active = ? ORDER BY id",
                             {std::int64_t{1}});
    QV_ASSERT_OK(rows);
    ASSERT_EQ(rows->size(), 1U);
    // The columns follow the select list, so index 0 in the next check is the id.
    EXPECT_EQ(rows->front().columnNames(), (std::vector<std::string>{"id", "active"}));
    EXPECT_EQ(*sqlite::textOf(rows->front().at(0)), "p-c");
}
