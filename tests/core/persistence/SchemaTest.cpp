/*
 * Runs SQL directly against a freshly migrated database to pin down what the schema itself
 * enforces, with no repository in between. One test walks a table of cases, each a setup and a
 * single statement that must be accepted or refused, and undoes each case through a savepoint. The
 * other deletes an event and checks which rows go with it, which block the deletion and which
 * stay. Both start from the club seed, whose ids, such as org-1, e-1, e-2, c-1 and p-a, the
 * statements use.
 */
#include "PersistenceTestSupport.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::sqlite;
using qv::persistence::test::firstColumn;

namespace {

// Has to equal the trigger's text exactly. The test also uses it to recognise the cases whose
// whole message is compared.
constexpr const char* kPairingMessage = "player already belongs to an active event pairing";

class Schema : public ::testing::Test
{
protected:
    // Runs after the members are built, so the tables already exist when the seed fills them. A
    // failed assertion here keeps the test body from running on a half-filled database.
    void SetUp() override { ASSERT_TRUE(m_db.execute(test::kClubSeed).ok()); }

    // Declared before the connection because members are initialised in declaration order and the
    // connection's initialiser takes the clock. Destruction runs the other way, so the clock
    // outlives the connection.
    platform::FakeClock m_clock;
    Connection m_db = test::migratedDatabase(m_clock);
};

// The order of these columns is the order of the values in templateRow; change both together.
constexpr const char* kTemplateColumns = "INSERT INTO club_event_profiles (id, organisation_id, "
                                         "name, active, event_type, playing_duration_seconds, "
                                         "changeover_duration_seconds, preparation_lead_seconds, "
                                         "lock_lead_seconds, auto_start, default_fee_minor, "
                                         "matching_policy, is_default) VALUES ";

// Only the values that the cases vary are parameters; the rest is fixed and valid, so a refusal
// points at one of them. A preparation lead of 120 with a lock lead of 60 is accepted, while 120
// with 120 is refused.
std::string templateRow(const char* id, const char* name, int preparation, int lock, int isDefault)
{
    return std::string(kTemplateColumns) + "('" + id + "', 'org-1', '" + name
           + "', 1, 'TIMER_BASED', 600, 60, " + std::to_string(preparation) + ", "
           + std::to_string(lock) + ", 1, 500, 'BALANCED_CLUB_PLAY', " + std::to_string(isDefault)
           + ")";
}

// The smaller player id goes first: p-a with p-b is accepted, p-b with p-a breaks a CHECK.
// Creation is fixed at 10, which leaves room for the later end instants 15 and 20 in the cases.
// There is no closing semicolon, so setups join statements with their own.
std::string pairing(const char* id, const char* event, const char* first, const char* second)
{
    return std::string("INSERT INTO event_player_pairings (id, event_id, player1_id, player2_id, "
                       "kind, created_at_ms) "
                       "VALUES ('")
           + id + "', '" + event + "', '" + first + "', '" + second + "', 'KEEP_TOGETHER', 10)";
}

} // namespace

// Each case runs its setup, then one statement, and expects it accepted or refused with the
// given message (a prefix for CHECK and UNIQUE failures, which add the constraint's text).
TEST_F(Schema, constraints_accept_and_refuse_rows_as_the_rules_say)
{
    // Cases append the values in this column order. In the one-score case, 21 lands in team1_score
    // and NULL in team2_score, and the row is refused because scores come as a pair.
    const std::string game =
        "INSERT INTO games (id, event_id, court_id, format, status, result_outcome, team1_score, "
        "team2_score, created_at_ms) VALUES ";
    // A ROUND proposal has no court and is limited to one per event, while GAME proposals are
    // limited to one per event and court. SQLite treats NULLs as distinct in a unique index, so
    // uniqueness over event and court alone would not stop a second ROUND row.
    const std::string proposal = "INSERT INTO pending_proposals (id, event_id, kind, court_id, "
                                 "payload_json, created_at_ms, generation_key, "
                                 "base_revision) VALUES ";
    struct Case
    {
        const char* name;
        // Must succeed, or the case proves nothing; it may hold several statements.
        std::string setup;
        std::string statement;
        const char* refusal; // nullptr: accepted
    };
    // The pairing cases check that only active pairings count, on update as well as on insert. For
    // example, pr-1 with p-a ends at 20 and pr-2 then pairs p-a again, which is allowed; clearing
    // the end of pr-1 would put p-a in two active pairings, so that update is refused. Changing
    // only the creation instant of an active pairing is accepted, so a row does not conflict with
    // itself.
    const Case cases[] = {
        {"the settings row is always row 1",
         "",
         "INSERT INTO application_settings (id, owner_organisation_id) VALUES (2, 'org-1')",
         "CHECK constraint failed"},
        {"the settings row defaults to row 1",
         "",
         "INSERT INTO application_settings (owner_organisation_id) VALUES ('org-1')",
         nullptr},
        {"one score without the other",
         "",
         game + "('g-1', 'e-1', 'c-1', 'DOUBLES', 'FINISHED', NULL, 21, NULL, 0)",
         "CHECK constraint failed"},
        {"a result before the game finished",
         "",
         game + "('g-1', 'e-1', 'c-1', 'DOUBLES', 'PLAYING', 'TEAM_1_WIN', NULL, NULL, 0)",
         "CHECK constraint failed"},
        {"a finished game with its result",
         "",
         game + "('g-1', 'e-1', 'c-1', 'DOUBLES', 'FINISHED', 'TEAM_2_WIN', 15, 21, 0)",
         nullptr},
        {"a second round proposal for one event",
         proposal + "('pp-1', 'e-1', 'ROUND', NULL, '{}', 0, 'k', 0)",
         proposal + "('pp-2', 'e-1', 'ROUND', NULL, '{}', 0, 'k', 0)",
         "UNIQUE constraint failed"},
        {"game proposals for two courts of one event",
         proposal + "('pp-1', 'e-1', 'GAME', 'c-1', '{}', 0, 'k', 0)",
         proposal + "('pp-2', 'e-1', 'GAME', 'c-2', '{}', 0, 'k', 0)",
         nullptr},
        {"two game proposals for one court",
         proposal + "('pp-1', 'e-1', 'GAME', 'c-1', '{}', 0, 'k', 0)",
         proposal + "('pp-2', 'e-1', 'GAME', 'c-1', '{}', 0, 'k', 0)",
         "UNIQUE constraint failed"},
        {"a round proposal naming a court",
         "",
         proposal + "('pp-1', 'e-1', 'ROUND', 'c-1', '{}', 0, 'k', 0)",
         "CHECK constraint failed"},
        {"a second active pairing for a player",
         pairing("pr-1", "e-1", "p-a", "p-b"),
         pairing("pr-2", "e-1", "p-a", "p-c"),
         kPairingMessage},
        {"a second active pairing for the other partner",
         pairing("pr-1", "e-1", "p-a", "p-b"),
         pairing("pr-2", "e-1", "p-b", "p-c"),
         kPairingMessage},
        {"a pairing after the first one ended",
         pairing("pr-1", "e-1", "p-a", "p-b")
             + "; UPDATE event_player_pairings SET ended_at_ms = 20 WHERE id = 'pr-1'",
         pairing("pr-2", "e-1", "p-a", "p-c"),
         nullptr},
        {"the same players at another event",
         pairing("pr-1", "e-1", "p-a", "p-b"),
         pairing("pr-2", "e-2", "p-a", "p-b"),
         nullptr},
        {"an ended pairing added beside an active one",
         pairing("pr-1", "e-1", "p-a", "p-b"),
         "INSERT INTO event_player_pairings (id, event_id, player1_id, player2_id, kind, "
         "created_at_ms, ended_at_ms) "
         "VALUES ('pr-2', 'e-1', 'p-a', 'p-c', 'KEEP_TOGETHER', 10, 15)",
         nullptr},
        {"reactivating an ended pairing that now conflicts",
         pairing("pr-1", "e-1", "p-a", "p-b")
             + "; UPDATE event_player_pairings SET ended_at_ms = 20 WHERE id = 'pr-1'; "
             + pairing("pr-2", "e-1", "p-a", "p-c"),
         "UPDATE event_player_pairings SET ended_at_ms = NULL WHERE id = 'pr-1'",
         kPairingMessage},
        {"updating an active pairing itself",
         pairing("pr-1", "e-1", "p-a", "p-b"),
         "UPDATE event_player_pairings SET created_at_ms = 11 WHERE id = 'pr-1'",
         nullptr},
        {"a pairing with the larger identifier first",
         "",
         pairing("pr-1", "e-1", "p-b", "p-a"),
         "CHECK constraint failed"},
        {"a template whose lock lead equals its preparation lead",
         "",
         templateRow("t-1", "Club night", 120, 120, 0),
         "CHECK constraint failed"},
        {"a template with a blank name",
         "",
         templateRow("t-1", "   ", 120, 60, 0),
         "CHECK constraint failed"},
        {"two default templates of one organisation",
         templateRow("t-1", "Club night", 120, 60, 1),
         templateRow("t-2", "Social", 120, 60, 1),
         "UNIQUE constraint failed"},
        {"a default and a plain template",
         templateRow("t-1", "Club night", 120, 60, 1),
         templateRow("t-2", "Social", 120, 60, 0),
         nullptr},
        {"a skill level above 10",
         "",
         "INSERT INTO players (id, first_name, last_name, skill_level, gender, active, "
         "created_at_ms, updated_at_ms) "
         "VALUES ('p-x', 'X', 'Y', 11, 'MALE', 1, 0, 0)",
         "CHECK constraint failed"},
        {"a player without an identifier",
         "",
         "INSERT INTO players (id, first_name, last_name, skill_level, gender, active, "
         "created_at_ms, updated_at_ms) "
         "VALUES (NULL, 'X', 'Y', 3, 'MALE', 1, 0, 0)",
         "NOT NULL constraint failed"},
        {"a negative event fee",
         "",
         "UPDATE events SET fee_minor = -1 WHERE id = 'e-1'",
         "CHECK constraint failed"},
        {"a court of an event that does not exist",
         "",
         "INSERT INTO event_courts (event_id, court_id, enabled) VALUES ('e-404', 'c-1', 1)",
         "FOREIGN KEY constraint failed"},
        {"attendance history without current attendance",
         "",
         "INSERT INTO attendance_events (id, event_id, player_id, event_type, at_ms, sequence) "
         "VALUES ('ae-1', 'e-1', 'p-a', 'CHECKED_IN', 5, 1)",
         "FOREIGN KEY constraint failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the rows of one case away from the next, which lets the cases reuse ids such as
        // pr-1 and t-1.
        QV_ASSERT_OK(m_db.execute("SAVEPOINT schema_case"));
        if (!c.setup.empty())
            QV_ASSERT_OK(m_db.execute(c.setup));
        // The refusal has to come from the statement itself. A foreign key deferred to the commit
        // would pass here and fail its case.
        auto outcome = m_db.execute(c.statement);
        if (c.refusal == nullptr) {
            QV_EXPECT_OK(outcome);
        } else {
            // Fatal because an error can be read only from a failed result. A statement that is
            // wrongly accepted therefore ends the whole test, not just its case.
            ASSERT_FALSE(outcome);
            // Compares the text, not the pointers, by way of std::string.
            if (std::string(c.refusal) == kPairingMessage)
                EXPECT_EQ(outcome.error().message, c.refusal); // the trigger's message is exact
            else
                EXPECT_TRUE(outcome.error().message.starts_with(c.refusal))
                    << outcome.error().message;
        }
        // Rolling back leaves the savepoint open, so it is released too before the next case opens
        // one of the same name. This also needs the savepoint to outlive a refusal, so a trigger
        // that rolled back the whole transaction would break the loop here.
        QV_ASSERT_OK(m_db.execute("ROLLBACK TO schema_case; RELEASE schema_case"));
    }
}

// Deleting an event takes its pairings, dispositions and frozen template (with its courts)
// with it, but not while other records still refer to it.
TEST_F(Schema, deleting_an_event_cascades_only_to_its_own_dependants)
{
    // Gives e-2 one row in each table that should follow it, plus an event_courts row that should
    // hold it back. The source profile is NULL, so no template has to exist for the snapshot.
    QV_ASSERT_OK(m_db.execute(R"sql(
        INSERT INTO event_player_pairings (id, event_id, player1_id, player2_id, kind, created_at_ms)
            VALUES ('pr-1', 'e-2', 'p-a', 'p-b', 'KEEP_TOGETHER', 0);
        INSERT INTO event_player_dispositions (event_id, player_id, future_disposition)
            VALUES ('e-2', 'p-a', 'GO_AWAY');
        INSERT INTO club_event_snapshots (event_id, source_profile_id, playing_duration_seconds,
            changeover_duration_seconds, preparation_lead_seconds, lock_lead_seconds, auto_start,
            default_fee_minor, matching_policy)
            VALUES ('e-2', NULL, 600, 60, 120, 60, 1, 0, 'BALANCED_CLUB_PLAY');
        INSERT INTO club_event_snapshot_courts (event_id, court_id, position) VALUES ('e-2', 'c-1', 0);
        INSERT INTO event_courts (event_id, court_id, enabled) VALUES ('e-2', 'c-1', 1);
    )sql"));

    // Refused although four of the five inserted rows would follow the event: the event_courts row
    // still refers to it.
    auto refused = m_db.run("DELETE FROM events WHERE id = 'e-2'");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "FOREIGN KEY constraint failed");

    // Removing this one row is enough to let the same deletion through, which shows that it was
    // the only obstacle.
    QV_ASSERT_OK(m_db.run("DELETE FROM event_courts WHERE event_id = 'e-2'"));
    QV_ASSERT_OK(m_db.run("DELETE FROM events WHERE id = 'e-2'"));
    for (const char* table : {"event_player_pairings",
                              "event_player_dispositions",
                              "club_event_snapshots",
                              "club_event_snapshot_courts"}) {
        SCOPED_TRACE(table);
        // Counts the whole table, so the club seed must leave these tables empty. The count is
        // compared as text.
        EXPECT_EQ(firstColumn(*m_db.query(std::string("SELECT count(*) FROM ") + table)),
                  std::vector<std::string>{"0"});
    }
    // The deleted pairing and disposition pointed at p-a and p-b, and the cascade must not reach
    // players. The 4 is the number of players in the club seed and changes with it.
    EXPECT_EQ(firstColumn(*m_db.query("SELECT count(*) FROM players")),
              std::vector<std::string>{"4"});
}
