/*
 * Checks that the migration runner brings a database to the newest schema, step by step, and that
 * it stops cleanly when it cannot. The tests open an empty in-memory database, run all migrations
 * or just the first few, and compare what SQLite itself says about tables, indexes, triggers and
 * rows with literal expectations. Running a prefix of the list stands in for an older build: rows
 * are seeded at that version and a second run does the upgrade. A fake clock fixes the recorded
 * timestamps, and a memory logger shows which steps were started, completed or failed.
 */
#include "PersistenceTestSupport.h"
#include "diagnostics/Logger.h"
#include "persistence/schema/MigrationRunner.h"
#include "persistence/schema/Migrations.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::sqlite;
using qv::persistence::schema::kCurrentSchemaVersion;
using qv::persistence::schema::Migration;
using qv::persistence::schema::runMigrations;
using qv::persistence::test::firstColumn;

namespace {

// Every call opens a separate in-memory database, so tests share no tables. The connection is
// moved out of the Result and belongs to the caller, and the data is gone once it closes.
Connection emptyDatabase()
{
    auto connection = Connection::openInMemory();
    QV_ASSERT(connection.ok());
    return std::move(*connection);
}

// Each column as "name TYPE[ NOT NULL][ DEFAULT value][ PK]", in table order.
std::string describeTable(Connection& db, const std::string& table)
{
    auto columns = db.query(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table});
    QV_ASSERT(columns.ok());
    std::string text;
    for (const auto& column : *columns) {
        if (!text.empty())
            text += ", ";
        text += *textOf(column.at(0)) + " " + *textOf(column.at(1));
        if (integerOf(column.at(2)) == 1)
            text += " NOT NULL";
        // SQLite keeps a default as the text of its expression and gives NULL where none was
        // declared, so DEFAULT 0 is printed as "DEFAULT 0" and a column without a default adds
        // nothing.
        if (!isNull(column.at(3)))
            text += " DEFAULT " + describeValue(column.at(3));
        // pk is the column's place within the primary key, counted from 1, and 0 outside it.
        // Testing for more than 0 marks each column of a composite key, such as event_id and
        // court_id in event_courts.
        if (integerOf(column.at(4)).value_or(0) > 0)
            text += " PK";
    }
    return text;
}

// Gives the versions as text but sorted as numbers by the query, so "10" follows "9" and back() is
// the highest version recorded.
std::vector<std::string> recordedVersions(Connection& db)
{
    return firstColumn(*db.query("SELECT version FROM schema_migrations ORDER BY version"));
}

} // namespace

// Every table of the newest schema with its columns in order, as the migrations must leave it.
TEST(Migrations, an_empty_database_reaches_the_newest_schema_in_twelve_recorded_steps)
{
    platform::FakeClock clock(1'700'000'000'000);
    Connection db = emptyDatabase();
    QV_ASSERT_OK(runMigrations(db, clock));

    EXPECT_EQ(
        recordedVersions(db),
        (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    // The clock stands still during the run, so the twelve timestamps collapse into a single
    // distinct value.
    EXPECT_EQ(firstColumn(*db.query("SELECT DISTINCT applied_at_ms FROM schema_migrations")),
              std::vector<std::string>{"1700000000000"});

    // Column order is part of the expectation. SQLite's ADD COLUMN puts a new column last, which
    // is why default_event_fee_minor follows updated_at_ms in organisations. A migration that adds
    // a table or column needs its counterpart here.
    const std::map<std::string, std::string> expected = {
        {"schema_migrations", "version INTEGER PK, applied_at_ms INTEGER NOT NULL"},
        {"application_settings", "id INTEGER DEFAULT 1 PK, owner_organisation_id TEXT"},
        {"organisations",
         "id TEXT NOT NULL PK, name TEXT NOT NULL, sport TEXT NOT NULL, active INTEGER NOT NULL, "
         "created_at_ms INTEGER NOT NULL, updated_at_ms INTEGER NOT NULL, default_event_fee_minor "
         "INTEGER"},
        {"users",
         "id TEXT NOT NULL PK, organisation_id TEXT NOT NULL, first_name TEXT NOT NULL, last_name "
         "TEXT NOT NULL, "
         "email TEXT, phone TEXT, gender TEXT NOT NULL, role TEXT NOT NULL, active INTEGER NOT "
         "NULL, pin_hash TEXT, "
         "pin_salt TEXT, pin_algorithm TEXT, pin_version INTEGER, created_at_ms INTEGER NOT NULL, "
         "updated_at_ms INTEGER NOT NULL"},
        {"players",
         "id TEXT NOT NULL PK, first_name TEXT NOT NULL, last_name TEXT NOT NULL, skill_level "
         "INTEGER NOT NULL, "
         "gender TEXT NOT NULL, active INTEGER NOT NULL, created_at_ms INTEGER NOT NULL, "
         "updated_at_ms INTEGER NOT NULL"},
        {"courts",
         "id TEXT NOT NULL PK, name TEXT NOT NULL, active INTEGER NOT NULL, created_at_ms INTEGER "
         "NOT NULL, "
         "updated_at_ms INTEGER NOT NULL"},
        {"events",
         "id TEXT NOT NULL PK, name TEXT NOT NULL, mode TEXT NOT NULL, format TEXT NOT NULL, "
         "status TEXT NOT NULL, "
         "configuration_json TEXT NOT NULL, created_at_ms INTEGER NOT NULL, started_at_ms INTEGER, "
         "finished_at_ms INTEGER, cancelled_at_ms INTEGER, revision INTEGER NOT NULL DEFAULT 0, "
         "fee_minor INTEGER"},
        {"event_courts",
         "event_id TEXT NOT NULL PK, court_id TEXT NOT NULL PK, enabled INTEGER NOT NULL"},
        {"event_player_entries",
         "event_id TEXT NOT NULL PK, player_id TEXT NOT NULL PK, representing_organisation_id "
         "TEXT"},
        {"event_attendance",
         "event_id TEXT NOT NULL PK, player_id TEXT NOT NULL PK, status TEXT NOT NULL, "
         "checked_in_at_ms INTEGER NOT NULL, current_available_since_ms INTEGER"},
        {"attendance_events",
         "id TEXT NOT NULL PK, event_id TEXT NOT NULL, player_id TEXT NOT NULL, event_type TEXT "
         "NOT NULL, "
         "at_ms INTEGER NOT NULL, sequence INTEGER NOT NULL"},
        {"games",
         "id TEXT NOT NULL PK, event_id TEXT NOT NULL, court_id TEXT NOT NULL, format TEXT NOT "
         "NULL, "
         "status TEXT NOT NULL, result_outcome TEXT, team1_score INTEGER, team2_score INTEGER, "
         "created_at_ms INTEGER NOT NULL, started_at_ms INTEGER, finished_at_ms INTEGER, "
         "cancelled_at_ms INTEGER"},
        {"game_players",
         "game_id TEXT NOT NULL PK, team_number INTEGER NOT NULL, player_id TEXT NOT NULL PK, "
         "position INTEGER NOT NULL"},
        {"pending_proposals",
         "id TEXT NOT NULL PK, event_id TEXT NOT NULL, kind TEXT NOT NULL, court_id TEXT, "
         "payload_json TEXT NOT NULL, "
         "created_at_ms INTEGER NOT NULL, generation_key TEXT NOT NULL, base_revision INTEGER NOT "
         "NULL"},
        {"event_runtime",
         "event_id TEXT NOT NULL PK, phase TEXT NOT NULL, round_number INTEGER NOT NULL, "
         "round_started_at_ms INTEGER, "
         "next_pick_at_ms INTEGER, playing_ends_at_ms INTEGER, next_round_starts_at_ms INTEGER, "
         "next_pick_generation_key TEXT, next_pick_completed_at_ms INTEGER, hold_reason TEXT, "
         "paused_from_phase TEXT, paused_at_ms INTEGER, auto_start_paused INTEGER NOT NULL DEFAULT "
         "0, "
         "revision INTEGER NOT NULL, updated_at_ms INTEGER NOT NULL, next_round_lock_at_ms "
         "INTEGER, "
         "next_round_locked_at_ms INTEGER, completeness_json TEXT, proposal_editing_json TEXT"},
        {"event_payments",
         "event_id TEXT NOT NULL PK, player_id TEXT NOT NULL PK, amount_minor INTEGER NOT NULL, "
         "status TEXT NOT NULL, "
         "confirmed_at_ms INTEGER"},
        {"event_player_pairings",
         "id TEXT NOT NULL PK, event_id TEXT NOT NULL, player1_id TEXT NOT NULL, player2_id TEXT "
         "NOT NULL, "
         "kind TEXT NOT NULL, created_at_ms INTEGER NOT NULL, ended_at_ms INTEGER"},
        {"club_event_profiles",
         "id TEXT NOT NULL PK, organisation_id TEXT NOT NULL, name TEXT NOT NULL, active INTEGER "
         "NOT NULL, "
         "event_type TEXT NOT NULL, playing_duration_seconds INTEGER NOT NULL, "
         "changeover_duration_seconds INTEGER NOT NULL, preparation_lead_seconds INTEGER NOT NULL, "
         "lock_lead_seconds INTEGER NOT NULL, auto_start INTEGER NOT NULL, default_fee_minor "
         "INTEGER NOT NULL, "
         "matching_policy TEXT NOT NULL, is_default INTEGER NOT NULL DEFAULT 0"},
        {"club_event_profile_courts",
         "profile_id TEXT NOT NULL PK, court_id TEXT NOT NULL PK, position INTEGER NOT NULL"},
        {"club_event_snapshots",
         "event_id TEXT NOT NULL PK, source_profile_id TEXT, playing_duration_seconds INTEGER NOT "
         "NULL, "
         "changeover_duration_seconds INTEGER NOT NULL, preparation_lead_seconds INTEGER NOT NULL, "
         "lock_lead_seconds INTEGER NOT NULL, auto_start INTEGER NOT NULL, default_fee_minor "
         "INTEGER NOT NULL, "
         "matching_policy TEXT NOT NULL"},
        {"club_event_snapshot_courts",
         "event_id TEXT NOT NULL PK, court_id TEXT NOT NULL PK, position INTEGER NOT NULL"},
        {"event_player_dispositions",
         "event_id TEXT NOT NULL PK, player_id TEXT NOT NULL PK, future_disposition TEXT NOT NULL"},
    };
    // The loop below looks only at tables named in the map. Comparing the counts as well catches a
    // table nobody listed, for instance a helper table left over from a rebuild.
    EXPECT_EQ(
        firstColumn(*db.query("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"))
            .size(),
        expected.size());
    for (const auto& [table, columns] : expected) {
        SCOPED_TRACE(table);
        EXPECT_EQ(describeTable(db, table), columns);
    }

    // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE constraints have a NULL sql
    // column. The filter drops them and leaves those the migrations create by name.
    EXPECT_EQ(firstColumn(*db.query(
                  "SELECT name || ' on ' || tbl_name FROM sqlite_schema "
                  "WHERE type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY name")),
              (std::vector<std::string>{
                  "club_event_profile_one_default_per_organisation on club_event_profiles",
                  "club_event_profiles_by_organisation on club_event_profiles",
                  "event_player_entries_by_player on event_player_entries",
                  "event_player_pairings_active_membership_insert on event_player_pairings",
                  "event_player_pairings_active_membership_update on event_player_pairings",
                  "event_player_pairings_by_event on event_player_pairings",
                  "games_by_event on games",
                  "pending_game_per_event_court on pending_proposals",
                  "pending_round_per_event on pending_proposals",
              }));
}

TEST(Migrations, running_twice_changes_nothing)
{
    platform::FakeClock clock(1000);
    Connection db = emptyDatabase();
    QV_ASSERT_OK(runMigrations(db, clock));
    // Joining version and timestamp means a row that is deleted and written again shows up as a
    // change, even if the set of versions stays the same.
    const auto before =
        firstColumn(*db.query("SELECT version || ':' || applied_at_ms FROM schema_migrations"));
    const auto schemaBefore = firstColumn(*db.query("SELECT sql FROM sqlite_schema ORDER BY name"));

    // Without this step a migration applied again would record the same instant and go unnoticed.
    // Now it would read 61000 where the first run wrote 1000.
    clock.advanceMs(60'000);
    diagnostics::MemoryLogger logger;
    // Only the second run gets a logger, so an empty log means that no step was even started.
    QV_ASSERT_OK(runMigrations(db, clock, {&logger, {}, nullptr}));
    EXPECT_EQ(
        firstColumn(*db.query("SELECT version || ':' || applied_at_ms FROM schema_migrations")),
        before);
    EXPECT_EQ(firstColumn(*db.query("SELECT sql FROM sqlite_schema ORDER BY name")), schemaBefore);
    EXPECT_TRUE(logger.entries().empty());
}

// A database of an older build keeps its runtime rows; new columns take their defaults.
TEST(Migrations, a_database_at_version_seven_is_upgraded_keeping_its_runtime_rows)
{
    platform::FakeClock clock(5000);
    Connection db = emptyDatabase();
    // Takes the steps at index 0 to 6, which are versions 1 to 7, and leaves the database as a
    // build of that age would have.
    QV_ASSERT_OK(runMigrations(db, clock, {}, schema::migrations().first(7)));
    EXPECT_EQ(recordedVersions(db).back(), "7");
    // The seed needs the tables of the first seven steps and must be in place before the upgrade,
    // since the runtime rows below refer to its events.
    QV_ASSERT_OK(db.execute(test::kClubSeed));
    // The e-1 row gives each of its time, counter and key columns a different value, so a rebuild
    // that copied one column into another would be seen. The e-2 row leaves the nullable columns
    // NULL to cover that side of the copy.
    QV_ASSERT_OK(db.execute(R"sql(
        INSERT INTO event_runtime (event_id, phase, round_number, round_started_at_ms, next_pick_at_ms,
            playing_ends_at_ms, next_round_starts_at_ms, next_pick_generation_key, next_pick_completed_at_ms,
            hold_reason, revision, updated_at_ms)
        VALUES ('e-1', 'HOLD', 3, 100, 200, 300, 400, 'gen-3', 250, 'MISSED_ROUND_END', 17, 450),
               ('e-2', 'READY', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 10);
    )sql"));

    // Applies the five steps still missing, 8 to 12, to the populated database.
    QV_ASSERT_OK(runMigrations(db, clock));
    EXPECT_EQ(recordedVersions(db).size(), 12U);
    auto rows = db.query("SELECT * FROM event_runtime ORDER BY event_id");
    QV_ASSERT_OK(rows);
    ASSERT_EQ(rows->size(), 2U);
    const Row& held = rows->at(0);
    // The first twelve entries are the values inserted above. The other seven are columns added
    // since version 7: they come out NULL, except auto_start_paused, which is NOT NULL with a
    // default of 0.
    const std::vector<std::pair<const char*, Value>> expectedHeld = {
        {"event_id", std::string("e-1")},
        {"phase", std::string("HOLD")},
        {"round_number", std::int64_t{3}},
        {"round_started_at_ms", std::int64_t{100}},
        {"next_pick_at_ms", std::int64_t{200}},
        {"playing_ends_at_ms", std::int64_t{300}},
        {"next_round_starts_at_ms", std::int64_t{400}},
        {"next_pick_generation_key", std::string("gen-3")},
        {"next_pick_completed_at_ms", std::int64_t{250}},
        {"hold_reason", std::string("MISSED_ROUND_END")},
        {"revision", std::int64_t{17}},
        {"updated_at_ms", std::int64_t{450}},
        {"paused_from_phase", std::monostate{}},
        {"paused_at_ms", std::monostate{}},
        {"auto_start_paused", std::int64_t{0}},
        {"next_round_lock_at_ms", std::monostate{}},
        {"next_round_locked_at_ms", std::monostate{}},
        {"completeness_json", std::monostate{}},
        {"proposal_editing_json", std::monostate{}},
    };
    // Columns are looked up by name below, so one that is missing from this list would go unseen.
    // Comparing the sizes, 19 on both sides, rules that out.
    ASSERT_EQ(held.size(), expectedHeld.size());
    for (const auto& [column, value] : expectedHeld) {
        SCOPED_TRACE(column);
        // Has to be an ASSERT: find() gives a null pointer for an unknown column, and the next
        // line dereferences it.
        ASSERT_NE(held.find(column), nullptr);
        EXPECT_EQ(*held.find(column), value);
    }
    // The rebuilt table accepts the new phase.
    QV_EXPECT_OK(db.run("UPDATE event_runtime SET phase = 'PAUSED', paused_from_phase = 'READY' "
                        "WHERE event_id = 'e-2'"));
}

TEST(Migrations, a_version_recorded_by_a_newer_build_is_left_alone)
{
    platform::FakeClock clock;
    Connection db = emptyDatabase();
    QV_ASSERT_OK(runMigrations(db, clock));
    // Version 13 is one more than this build knows. The runner has nothing to apply and reports
    // success, and it neither removes the row nor complains. Telling the user about a newer schema
    // falls to the integrity check, which answers SCHEMA_VERSION_INVALID for the same row.
    QV_ASSERT_OK(db.run("INSERT INTO schema_migrations (version, applied_at_ms) VALUES (13, 1)"));
    QV_ASSERT_OK(runMigrations(db, clock));
    EXPECT_EQ(recordedVersions(db).back(), "13");
}

// The step that fails is rolled back whole: its statements and its schema_migrations row.
TEST(Migrations, a_failure_inside_migration_eight_leaves_version_seven_intact)
{
    platform::FakeClock clock;
    Connection db = emptyDatabase();
    QV_ASSERT_OK(runMigrations(db, clock, {}, schema::migrations().first(7)));
    QV_ASSERT_OK(db.execute(test::kClubSeed));
    QV_ASSERT_OK(db.execute(
        "INSERT INTO event_runtime (event_id, phase, round_number, revision, updated_at_ms) "
        "VALUES ('e-1', 'CHANGEOVER', 2, 5, 99)"));
    // Index 7 holds version 8, since the list starts at version 1. The bad statement goes after
    // the real script, so the table changes of that step have already run when the failure comes
    // and there is something to roll back.
    const std::string brokenScript =
        std::string(schema::migrations()[7].script) + "INSERT INTO no_such_table VALUES (1);";
    // The shared list is copied before it is altered. Steps 9 to 12 stay in the copy, so the log
    // further down can show that they were not reached.
    std::vector<Migration> list(schema::migrations().begin(), schema::migrations().end());
    list[7].script = brokenScript;

    diagnostics::MemoryLogger logger;
    auto failed = runMigrations(db, clock, {&logger, {}, nullptr}, list);
    ASSERT_FALSE(failed);
    // The text is SQLite's own message, passed on unchanged to the caller.
    EXPECT_EQ(failed.error().message, "no such table: no_such_table");

    EXPECT_EQ(recordedVersions(db).back(), "7");
    // paused_from_phase is one of the columns added after version 7, so finding it here would mean
    // that part of the failed step had stayed.
    EXPECT_EQ(describeTable(db, "event_runtime").find("paused_from_phase"), std::string::npos);
    EXPECT_TRUE(
        db.query("SELECT name FROM sqlite_schema WHERE name = 'event_runtime_next'")->empty());
    // The row seeded at version 7 is still readable with its old phase, so the rollback restored
    // the data along with the table definition.
    EXPECT_EQ(firstColumn(*db.query("SELECT phase FROM event_runtime")),
              std::vector<std::string>{"CHANGEOVER"});
    // Later migrations were not attempted.
    EXPECT_EQ(logger.eventNames(),
              (std::vector<std::string>{"sqlite.migration_started", "sqlite.migration_failed"}));
    const auto failure = logger.entries().back();
    EXPECT_EQ(failure.level, diagnostics::LogLevel::ERROR);
    // The whole context is compared, so adding the failing SQL or the error text to the log entry
    // would break this test. Those details go to the caller through the returned error.
    EXPECT_EQ(failure.context, (Json{{"version", 8}, {"reasonCode", "MIGRATION_FAILED"}}));
}

TEST(Migrations, each_applied_step_is_logged_with_its_version_and_duration)
{
    platform::FakeClock clock;
    Connection db = emptyDatabase();
    // The first ten steps run without a logger, which leaves only versions 11 and 12 to be
    // recorded below.
    QV_ASSERT_OK(runMigrations(db, clock, {}, schema::migrations().first(10)));
    diagnostics::MemoryLogger logger;
    diagnostics::OperationContext operation{"op-1", "parent-1", std::nullopt};
    // The logger options are the logger, the operation the entries belong to and the clock that
    // durations are measured with. This clock does not move, so each duration comes out as 0.
    QV_ASSERT_OK(runMigrations(db, clock, {&logger, operation, &clock}));

    const auto entries = logger.entries();
    // Two steps with a started and a completed entry each make four, in the order 11 started, 11
    // completed, 12 started, 12 completed.
    ASSERT_EQ(entries.size(), 4U);
    EXPECT_EQ(entries[0].event, "sqlite.migration_started");
    EXPECT_EQ(entries[0].level, diagnostics::LogLevel::DEBUG);
    EXPECT_EQ(entries[0].category, "sqlite");
    EXPECT_EQ(entries[0].context, (Json{{"version", 11}}));
    EXPECT_EQ(entries[0].operation.operationId, "op-1");
    EXPECT_EQ(entries[1].event, "sqlite.migration_completed");
    EXPECT_EQ(entries[1].context, (Json{{"version", 11}, {"durationMs", 0}}));
    EXPECT_EQ(entries[3].context.at("version"), 12);
}

TEST(Migrations, corrupt_records_and_clocks_stop_the_run_before_any_step)
{
    struct Case
    {
        const char* name;
        // SQL run on the empty database before the migrations. Its version column has no type, so
        // it stores the text 'one', 0 and 9007199254740992 as they are. The last is 2^53, one more
        // than the largest integer counted as safe in a double. The clock case leaves the script
        // empty, so only the timestamp can be at fault.
        const char* setup;
        // Start value of the fake clock. It is 0 where the stored version is the problem, because
        // 0 is still a valid timestamp, and -1 in the one case that tests the clock.
        std::int64_t nowMs;
        const char* message;
    };
    // A table an older or foreign tool created without the integer key lets bad versions in.
    const Case cases[] = {
        {"text version",
         "CREATE TABLE schema_migrations (version, applied_at_ms); "
         "INSERT INTO schema_migrations VALUES ('one', 0);",
         0,
         "invalid persisted migration version"},
        {"zero version",
         "CREATE TABLE schema_migrations (version, applied_at_ms); "
         "INSERT INTO schema_migrations VALUES (0, 0);",
         0,
         "invalid persisted migration version"},
        {"unsafe version",
         "CREATE TABLE schema_migrations (version, applied_at_ms); "
         "INSERT INTO schema_migrations VALUES (9007199254740992, 0);",
         0,
         "invalid persisted migration version"},
        {"clock before the epoch", "", -1, "migration timestamp must be a non-negative integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a database of its own, because the scripts create schema_migrations and
        // a second CREATE TABLE of that name would fail.
        Connection db = emptyDatabase();
        QV_ASSERT_OK(db.execute(c.setup));
        platform::FakeClock clock(c.nowMs);
        auto failed = runMigrations(db, clock);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message, c.message);
        // organisations belongs to the migrated schema. Its absence shows that the run was refused
        // before it changed anything, not rolled back to some middle version.
        EXPECT_TRUE(
            db.query("SELECT name FROM sqlite_schema WHERE name = 'organisations'")->empty());
    }
}
