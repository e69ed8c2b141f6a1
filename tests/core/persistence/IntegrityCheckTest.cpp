/*
 * Runs the integrity check on in-memory databases at the newest schema and pins the issues, their
 * order and the statistics it returns. A test seeds rows through the fixture's connection, calls
 * check(), which reads that same connection through an executor, and compares the report in the
 * short form describe() gives. The native SQLite result and the schema version take the first two
 * places in the reports, so the findings a test provokes start at index 2. Rows that foreign keys
 * would reject have to go in through writeUnchecked().
 */
#include "persistence/IntegrityCheck.h"

#include "PersistenceTestSupport.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::sqlite;

namespace {

class Integrity : public ::testing::Test
{
protected:
    // Builds a new IntegrityCheck on each call, so a test can change the database and check again,
    // as the schema version test does.
    Result<IntegrityReport> check()
    {
        return IntegrityCheck(m_executor, m_clock).checkCurrentDatabase();
    }

    // Dangling rows can only be written with foreign keys switched off, as an older build or a
    // damaged file might have left them.
    void writeUnchecked(const std::string& script)
    {
        ASSERT_TRUE(m_db.execute("PRAGMA foreign_keys = OFF").ok());
        QV_ASSERT_OK(m_db.execute(script));
        ASSERT_TRUE(m_db.execute("PRAGMA foreign_keys = ON").ok());
    }

    // Gives one line per issue in report order: the code, then a space and the record reference if
    // there is one, as in "DANGLING_EVENT event_courts:2". Severity and message are left out, so
    // tests that care about them look at the issue itself.
    static std::vector<std::string> describe(const IntegrityReport& report)
    {
        std::vector<std::string> lines;
        for (const auto& issue : report.issues) {
            std::string line = issue.code;
            if (issue.recordReference)
                line += " " + *issue.recordReference;
            lines.push_back(line);
        }
        return lines;
    }

    // Members are built in this order and depend on it: the database is migrated with the clock,
    // and the executor is made from the database.
    platform::FakeClock m_clock{1'710'000'000'000};
    Connection m_db = test::migratedDatabase(m_clock);
    test::ConnectionExecutor m_executor{m_db};
};

} // namespace

TEST_F(Integrity, an_empty_current_database_passes)
{
    auto report = check();
    QV_ASSERT_OK(report);
    EXPECT_TRUE(report->ok);
    // Nothing advances the fake clock, so the report carries its starting instant.
    EXPECT_EQ(report->checkedAt, 1'710'000'000'000);
    ASSERT_EQ(report->issues.size(), 2U);
    EXPECT_EQ(report->issues[0],
              (IntegrityIssue{IntegritySeverity::INFO,
                              "SQLITE_INTEGRITY_OK",
                              "SQLite native integrity check passed.",
                              std::nullopt}));
    EXPECT_EQ(report->issues[1],
              (IntegrityIssue{IntegritySeverity::INFO,
                              "SCHEMA_VERSION_OK",
                              "Database schema version 12 is current.",
                              std::nullopt}));
    // The twelve rows of schema_migrations are in the database by now, yet the count is 0:
    // migration records are not part of recordsChecked.
    EXPECT_EQ(
        report->toJson().at("statistics"),
        (Json{{"recordsChecked", 0}, {"infoCount", 2}, {"warningCount", 0}, {"errorCount", 0}}));
}

TEST_F(Integrity, the_schema_version_must_be_the_current_one)
{
    // Versions 1 to 12 stay recorded, so the highest version decides: 13 is reported although 12
    // is there too.
    QV_ASSERT_OK(m_db.run("INSERT INTO schema_migrations (version, applied_at_ms) VALUES (13, 0)"));
    auto newer = check();
    QV_ASSERT_OK(newer);
    EXPECT_FALSE(newer->ok);
    EXPECT_EQ(newer->issues[1],
              (IntegrityIssue{IntegritySeverity::ERROR,
                              "SCHEMA_VERSION_INVALID",
                              "Expected schema version 12; found 13.",
                              std::nullopt}));

    // With no rows left there is no highest version, and the message says null instead of a
    // number.
    QV_ASSERT_OK(m_db.run("DELETE FROM schema_migrations"));
    EXPECT_EQ(check()->issues[1].message, "Expected schema version 12; found null.");
}

// A game or proposal on a court its event does not have is an error; a court the event has but
// switched off is not.
TEST_F(Integrity, games_and_proposals_must_use_courts_assigned_to_their_event)
{
    QV_ASSERT_OK(m_db.execute(test::kClubSeed));
    // Court c-1 is assigned but disabled, so g-on-disabled passes. Court c-2 exists, which
    // satisfies the foreign keys, but has no event_courts row, so g-unassigned and pp-game are
    // both reported. The round proposal has a NULL court and is passed over.
    QV_ASSERT_OK(m_db.execute(R"sql(
        INSERT INTO event_courts (event_id, court_id, enabled) VALUES ('e-1', 'c-1', 0);
        INSERT INTO games (id, event_id, court_id, format, status, created_at_ms)
            VALUES ('g-on-disabled', 'e-1', 'c-1', 'DOUBLES', 'PLAYING', 0),
                   ('g-unassigned', 'e-1', 'c-2', 'DOUBLES', 'PLAYING', 0);
        INSERT INTO pending_proposals (id, event_id, kind, court_id, payload_json, created_at_ms, generation_key,
            base_revision) VALUES ('pp-game', 'e-1', 'GAME', 'c-2', '{}', 0, 'k', 0),
                                  ('pp-round', 'e-1', 'ROUND', NULL, '{}', 0, 'k', 0);
    )sql"));
    auto report = check();
    QV_ASSERT_OK(report);
    EXPECT_FALSE(report->ok);
    EXPECT_EQ(describe(*report),
              (std::vector<std::string>{"SQLITE_INTEGRITY_OK",
                                        "SCHEMA_VERSION_OK",
                                        "EVENT_COURT_INCONSISTENT games:g-unassigned",
                                        "EVENT_COURT_INCONSISTENT pending_proposals:pp-game"}));
    EXPECT_EQ(report->issues[2].message, "Game or proposal Court is not assigned to its Event.");
    // 1 organisation, 4 players, 2 courts, 2 events, 1 event court, 2 games, 2 proposals.
    EXPECT_EQ(report->statistics.recordsChecked, 14);
    EXPECT_EQ(report->statistics.errorCount, 2);
}

TEST_F(Integrity, records_that_refer_to_missing_records_are_reported_one_by_one)
{
    QV_ASSERT_OK(m_db.execute(test::kClubSeed));
    // Each row but the first breaks one reference: a missing event, organisation (twice), game and
    // player. The valid e-1 row comes first, so the dangling event court is reported as
    // event_courts:2.
    writeUnchecked(R"sql(
        INSERT INTO event_courts (event_id, court_id, enabled) VALUES ('e-1', 'c-1', 1), ('e-gone', 'c-1', 1);
        INSERT INTO users (id, organisation_id, first_name, last_name, gender, role, active, created_at_ms,
            updated_at_ms) VALUES ('u-1', 'org-gone', 'A', 'B', 'OTHER', 'ADMIN', 1, 0, 0);
        INSERT INTO application_settings (id, owner_organisation_id) VALUES (1, 'org-gone');
        INSERT INTO game_players (game_id, team_number, player_id, position) VALUES ('g-gone', 1, 'p-a', 1);
        INSERT INTO event_payments (event_id, player_id, amount_minor, status) VALUES ('e-1', 'p-gone', 500, 'UNPAID');
    )sql");
    auto report = check();
    QV_ASSERT_OK(report);
    EXPECT_FALSE(report->ok);
    // Issues are grouped by code and do not follow the order of the inserts: users was written
    // before application_settings but is listed after it.
    EXPECT_EQ(describe(*report),
              (std::vector<std::string>{"SQLITE_INTEGRITY_OK",
                                        "SCHEMA_VERSION_OK",
                                        "DANGLING_EVENT event_courts:2",
                                        "MISSING_PLAYER event_payments:1",
                                        "MISSING_ORGANISATION application_settings:1",
                                        "MISSING_ORGANISATION users:u-1",
                                        "ORPHAN_GAME_PLAYER game_players:1"}));
    EXPECT_EQ(report->issues[2].message, "Record references a missing Event.");
    EXPECT_EQ(report->issues[6].message, "GamePlayer references a missing Game or Player.");
}

TEST_F(Integrity, an_attendance_history_out_of_order_is_a_warning)
{
    QV_ASSERT_OK(m_db.execute(test::kClubSeed));
    // Only p-a has a sound history, with sequences 1, 2 at times 10, 20. The others break one rule
    // each: p-b starts at sequence 2, p-c goes back in time from 30 to 20, and p-d jumps from
    // sequence 1 to 3.
    QV_ASSERT_OK(m_db.execute(R"sql(
        INSERT INTO event_attendance (event_id, player_id, status, checked_in_at_ms)
            VALUES ('e-1', 'p-a', 'AVAILABLE', 10), ('e-1', 'p-b', 'AVAILABLE', 10), ('e-1', 'p-c', 'LEFT', 10),
                   ('e-1', 'p-d', 'PAUSED', 10);
        INSERT INTO attendance_events (id, event_id, player_id, event_type, at_ms, sequence) VALUES
            ('a1', 'e-1', 'p-a', 'CHECKED_IN', 10, 1), ('a2', 'e-1', 'p-a', 'PAUSED', 20, 2),
            ('b1', 'e-1', 'p-b', 'CHECKED_IN', 10, 2),
            ('c1', 'e-1', 'p-c', 'CHECKED_IN', 30, 1), ('c2', 'e-1', 'p-c', 'LEFT', 20, 2),
            ('d1', 'e-1', 'p-d', 'CHECKED_IN', 10, 1), ('d3', 'e-1', 'p-d', 'PAUSED', 20, 3);
    )sql"));
    auto report = check();
    QV_ASSERT_OK(report);
    EXPECT_TRUE(report->ok); // warnings do not fail the check
    EXPECT_EQ(describe(*report),
              (std::vector<std::string>{"SQLITE_INTEGRITY_OK",
                                        "SCHEMA_VERSION_OK",
                                        "ATTENDANCE_SEQUENCE_INVALID e-1:p-b",
                                        "ATTENDANCE_SEQUENCE_INVALID e-1:p-c",
                                        "ATTENDANCE_SEQUENCE_INVALID e-1:p-d"}));
    EXPECT_EQ(report->issues[2].severity, IntegritySeverity::WARNING);
    EXPECT_EQ(report->statistics.warningCount, 3);
}

TEST_F(Integrity, a_check_that_cannot_run_fails_the_whole_result)
{
    // The check has to read game_players to find orphans. With the table gone that query fails,
    // and the caller gets an error instead of a report with a part left out.
    writeUnchecked("DROP TABLE game_players");
    auto report = check();
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(report.error().message, "Database integrity check failed.");
}
