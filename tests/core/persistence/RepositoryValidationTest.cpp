/*
 * Checks that the repositories refuse stored rows that break the rules, and that the refusal
 * carries the expected error code and text. The fixture saves one valid set of linked rows through
 * the repositories. The table test then damages them by direct SQL, one case at a time, with CHECK
 * constraints ignored, reads them back and compares the error. A savepoint restores the valid rows
 * between cases, so no case sees the damage of another. Two smaller tests read the valid rows
 * untouched and look at the cause carried inside a refusal.
 */
#include "RepositoryFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::test;
using namespace qv::domain;

namespace {

// A club with one of everything stored, ready to be damaged by direct SQL.
class StoredRows : public RepositoryTest
{
protected:
    void SetUp() override
    {
        // The rows saved below refer by id to org-1, e-1, c-1 and p-1 to p-4, none of which this
        // method creates, so the club seed has to come first.
        seedClub();
        // The saves share one transaction and run in order of dependence. A failed save is
        // returned at once, so the rows after it are not attempted.
        write([&](const Transaction& tx) -> Result<void> {
            // Filled by position: adding or moving a field in User shifts these values. The id u-1
            // is what the PIN below and the PIN reader use.
            User user{"u-1",
                      "org-1",
                      "Ana",
                      "Ng",
                      std::nullopt,
                      std::nullopt,
                      Gender::FEMALE,
                      Role::ADMIN,
                      true,
                      1'700'000'000'000,
                      std::nullopt};
            if (auto saved = persistence.users.save(user, tx); !saved)
                return saved;
            // Needs the user first, because the PIN lives in pin_ columns of the users row, as the
            // damage statements for it show. Version 1 is valid; the table sets it to 0 and
            // expects a refusal.
            if (auto saved = persistence.pinCredentials.save(
                    {"u-1", "aGFzaA==", "c2FsdA==", "PBKDF2", Json{{"iterations", 600000}}, 1}, tx);
                !saved)
                return saved;
            // This instant has to equal the one in the history entry below. Reading attendance
            // compares the current row with what its history produces, and a difference is refused
            // as a snapshot/history mismatch.
            auto attendance = firstCheckIn("e-1", "p-1", 1'710'000'000'000).value();
            if (auto saved = persistence.attendance.save(attendance, tx); !saved)
                return saved;
            // Saved after the current attendance row, which the history refers to through a
            // foreign key. Sequence numbers start at 1 and have no gaps: adding an entry numbered
            // 3 directly after this one is refused. The first entry must be a check-in.
            if (auto saved = persistence.attendance.appendEvent(
                    {"h-1", "e-1", "p-1", AttendanceEventType::CHECKED_IN, 1'710'000'000'000, 1},
                    tx);
                !saved)
                return saved;
            // A PAID payment needs its confirmation instant, the last value here; the table clears
            // it to get a refusal. The amount is a whole number of minor units and may not be
            // negative.
            if (auto saved = persistence.eventPayments.save(
                    {"e-1", "p-1", 800, PaymentStatus::PAID, 1'710'000'000'500}, tx);
                !saved)
                return saved;
            // A doubles game needs two players in each team. The table deletes p-4 from
            // game_players, which leaves three players, and expects the game to be refused.
            auto game = createGame({"g-1",
                                    "e-1",
                                    "c-1",
                                    EventFormat::DOUBLES,
                                    {{{"p-1", "p-2"}}, {{"p-3", "p-4"}}},
                                    1'710'000'000'000});
            if (auto saved = persistence.games.save(*game, tx); !saved)
                return saved;
            RuntimeCheckpoint runtime;
            runtime.eventId = "e-1";
            // This phase decides which timers below are required and how they must be ordered, so
            // changing it means revisiting all of them.
            runtime.phase = RuntimePhase::ROUND_PLAYING;
            runtime.roundNumber = 1;
            // The four instants follow one timetable. Counted from the start, the pick comes after
            // 600 s, play ends after 720 s and the next round starts after 780 s. That fits the
            // timed configurations in the damage table: a 720 s round, a pick lead of 120 s and a
            // changeover of 60 s. The pick may not fall after the end of play, so the table moves
            // the end to 500 s, before the pick at 600 s, to have the row refused.
            runtime.roundStartedAt = 1'710'000'000'000;
            runtime.nextPickAt = 1'710'000'600'000;
            runtime.playingEndsAt = 1'710'000'720'000;
            runtime.nextRoundStartsAt = 1'710'000'780'000;
            // The middle part matches round number 1. Completeness data carrying the key
            // e-1:0:next-pick is refused as belonging to another generation, so the key and the
            // round number have to change together.
            runtime.nextPickGenerationKey = "e-1:1:next-pick";
            runtime.updatedAt = 1'710'000'000'000;
            if (auto saved = persistence.runtimeCheckpoints.save(runtime, tx); !saved)
                return saved;
            PendingProposal proposal;
            // The proposal uses the checkpoint's pick key both as its id and as its generation
            // key, which ties it to round 1 of e-1.
            proposal.id = "e-1:1:next-pick";
            proposal.eventId = "e-1";
            // A round with no assignments, so its only court is listed as unassigned. Its creation
            // instant equals the checkpoint's pick instant. These four values become the payload
            // keys, and a payload with a fifth key is refused.
            proposal.proposal = ProposedRound{"e-1", {}, {"c-1"}, 1'710'000'600'000};
            proposal.createdAt = 1'710'000'600'000;
            proposal.generationKey = "e-1:1:next-pick";
            return persistence.pendingProposals.save(proposal, tx);
        });
    }
};

using Read = std::function<std::optional<Error>(PersistenceBundle&)>;

// Each case pairs one damaging statement with the read that has to notice it. Choosing the reader
// also chooses the path under test, since finding one row and listing rows are separate repository
// calls.
struct DamageCase
{
    // Shown by the scoped trace, so a failure inside the loop can be traced to its case.
    const char* name;
    const char* damage; // run with CHECK constraints and foreign keys off
    Read read;
    // Compared as a whole, so rewording a repository message breaks its cases here.
    const char* message;
};

// These readers keep only the error of a read and drop its value; an empty optional means that the
// read succeeded. They are named because several cases, or the test of intact rows, use them
// again.
Read event = [](PersistenceBundle& p) { return errorOf(p.events.findById("e-1")); };
Read events = [](PersistenceBundle& p) { return errorOf(p.events.list()); };
Read attendance = [](PersistenceBundle& p) { return errorOf(p.attendance.find("e-1", "p-1")); };
Read attendanceList = [](PersistenceBundle& p) { return errorOf(p.attendance.listByEvent("e-1")); };
Read runtime = [](PersistenceBundle& p) {
    return errorOf(p.runtimeCheckpoints.findByEvent("e-1"));
};
Read pin = [](PersistenceBundle& p) { return errorOf(p.pinCredentials.findByUserId("u-1")); };
Read game = [](PersistenceBundle& p) { return errorOf(p.games.findById("g-1")); };
Read gameList = [](PersistenceBundle& p) { return errorOf(p.games.listByEvent("e-1")); };
Read payment = [](PersistenceBundle& p) { return errorOf(p.eventPayments.find("e-1", "p-1")); };

// A case must break only the rule it names, so some statements also repair what would fail first.
// The pause from a paused phase sets paused_at_ms, or the missing instant could be reported
// instead. The history that goes back in time also sets the current row to PAUSED, so the status
// agrees with the last entry and the earlier instant is what is left to refuse. The bare text
// "Invalid persisted row." stands for a broken domain rule, whose own wording is kept as the
// cause.
const std::vector<DamageCase>& damageCases()
{
    // Built once, on the first call from a test body, when the readers above have already been
    // initialised and can be copied into the cases. Integers stop at 2^53 - 1: the table tries
    // 9007199254740993 as an instant and 9007199254740992 as a duration, and both are refused.
    static const std::vector<DamageCase> cases = {
        // Column kinds.
        {"unknown enumeration value",
         "UPDATE players SET gender = 'MAN'",
         [](PersistenceBundle& p) { return errorOf(p.players.list()); },
         "Invalid persisted field gender: expected FEMALE or MALE or OTHER or UNSPECIFIED."},
        {"negative amount",
         "UPDATE event_payments SET amount_minor = -5",
         payment,
         "Invalid persisted field amount_minor: expected non-negative integer."},
        {"fractional instant",
         "UPDATE events SET created_at_ms = 1.5",
         event,
         "Invalid persisted field created_at_ms: expected non-negative integer."},
        {"instant beyond the safe range",
         "UPDATE games SET created_at_ms = 9007199254740993",
         game,
         "Invalid persisted field created_at_ms: expected non-negative integer."},
        {"text for a flag",
         "UPDATE courts SET active = 'yes' WHERE id = 'c-2'",
         [](PersistenceBundle& p) { return errorOf(p.courts.findById("c-2")); },
         "Invalid persisted field active: expected 0 or 1."},
        {"bytes for text",
         "UPDATE players SET first_name = x'4142' WHERE id = 'p-1'",
         [](PersistenceBundle& p) { return errorOf(p.players.findById("p-1")); },
         "Invalid persisted field first_name: expected text."},
        {"blank organisation name",
         "UPDATE organisations SET name = '   '",
         [](PersistenceBundle& p) { return errorOf(p.organisations.list()); },
         "Organisation name must not be blank."},
        {"blank user name",
         "UPDATE users SET last_name = ''",
         [](PersistenceBundle& p) { return errorOf(p.users.findById("u-1")); },
         "User last name must not be blank."},
        {"skill level out of range",
         "UPDATE players SET skill_level = 11 WHERE id = 'p-3'",
         [](PersistenceBundle& p) { return errorOf(p.players.findById("p-3")); },
         "Invalid persisted row."},
        // Event configuration and lifecycle.
        {"broken configuration JSON",
         "UPDATE events SET configuration_json = '{\"mode\":'",
         event,
         "Invalid persisted Event configuration JSON."},
        {"configuration that is not an object",
         "UPDATE events SET configuration_json = '[1]'",
         event,
         "Invalid persisted Event configuration: expected object."},
        {"timed configuration with an extra member",
         "UPDATE events SET configuration_json = "
         "'{\"mode\":\"TIMER_BASED\",\"roundDurationSeconds\":720,"
         "\"nextPickLeadTimeSeconds\":120,\"changeoverDurationSeconds\":60,\"autoPick\":true,"
         "\"autoStart\":true,\"courts\":8}'",
         events,
         "Invalid persisted TIMER_BASED Event configuration."},
        {"game-based configuration with a timer member",
         "UPDATE events SET mode = 'GAME_BASED', configuration_json = "
         "'{\"mode\":\"GAME_BASED\",\"autoStart\":true}'",
         event,
         "Invalid persisted GAME_BASED Event configuration."},
        {"timed configuration with a text flag",
         "UPDATE events SET configuration_json = "
         "'{\"mode\":\"TIMER_BASED\",\"roundDurationSeconds\":720,"
         "\"nextPickLeadTimeSeconds\":120,\"changeoverDurationSeconds\":60,\"autoPick\":\"yes\","
         "\"autoStart\":true}'",
         event,
         "Invalid persisted Event configuration autoPick."},
        {"timed configuration with an unsafe duration",
         "UPDATE events SET configuration_json = "
         "'{\"mode\":\"TIMER_BASED\",\"roundDurationSeconds\":"
         "9007199254740992,\"nextPickLeadTimeSeconds\":120,\"changeoverDurationSeconds\":60,"
         "\"autoPick\":true,\"autoStart\":true}'",
         event,
         "Invalid persisted Event configuration roundDurationSeconds."},
        {"mode that disagrees with the configuration",
         "UPDATE events SET mode = 'GAME_BASED'",
         event,
         "Invalid persisted row."},
        {"running without a start",
         "UPDATE events SET started_at_ms = NULL",
         event,
         "Invalid persisted Event: started_at_ms is required."},
        {"finished without an end",
         "UPDATE events SET status = 'FINISHED'",
         event,
         "Invalid persisted Event: finished_at_ms is required."},
        {"running with an end",
         "UPDATE events SET finished_at_ms = 1709999200000",
         event,
         "Invalid persisted Event lifecycle timestamps."},
        {"draft with a start",
         "UPDATE events SET status = 'DRAFT'",
         event,
         "Invalid persisted Event lifecycle timestamps."},
        {"started before it was created",
         "UPDATE events SET started_at_ms = 5",
         event,
         "Invalid persisted row."},
        {"blank event name",
         "UPDATE events SET name = ' '",
         event,
         "Event name must not be blank."},
        // Attendance against its history.
        {"history numbered 1, 3",
         "INSERT INTO attendance_events VALUES ('h-3', 'e-1', 'p-1', 'PAUSED', 1710000100000, 3)",
         attendance,
         "Invalid persisted attendance history sequence."},
        {"history numbered 1, 3 in a list",
         "INSERT INTO attendance_events VALUES ('h-3', 'e-1', 'p-1', 'PAUSED', 1710000100000, 3)",
         attendanceList,
         "Invalid persisted attendance history sequence."},
        {"history without the first check-in",
         "UPDATE attendance_events SET event_type = 'RESUMED'",
         attendance,
         "Invalid persisted attendance: missing initial check-in history."},
        {"no history at all",
         "DELETE FROM attendance_events",
         attendanceList,
         "Invalid persisted attendance: missing initial check-in history."},
        {"current row that the history did not produce",
         "UPDATE event_attendance SET status = 'PAUSED', current_available_since_ms = NULL",
         attendance,
         "Invalid persisted attendance snapshot/history mismatch."},
        {"history going back in time",
         "INSERT INTO attendance_events VALUES ('h-2', 'e-1', 'p-1', 'PAUSED', 1709000000000, 2); "
         "UPDATE event_attendance SET status = 'PAUSED', current_available_since_ms = NULL",
         attendance,
         "Invalid persisted row."},
        {"blank history id",
         "UPDATE attendance_events SET id = ' '",
         attendance,
         "Attendance history entry id must not be blank."},
        // Payments, games, PINs.
        {"paid without a confirmation",
         "UPDATE event_payments SET confirmed_at_ms = NULL",
         payment,
         "Invalid persisted Event payment status/timestamp."},
        {"result on a playing game",
         "UPDATE games SET status = 'PLAYING', started_at_ms = 1710000000000, "
         "result_outcome = 'TEAM_1_WIN'",
         game,
         "Invalid persisted row."},
        {"a doubles game missing a player",
         "DELETE FROM game_players WHERE player_id = 'p-4'",
         gameList,
         "Invalid persisted row."},
        {"team number 3",
         "UPDATE game_players SET team_number = 3 WHERE player_id = 'p-4'",
         game,
         "Invalid persisted field team_number: expected 1 or 2."},
        {"PIN algorithm without a name",
         "UPDATE users SET pin_algorithm = '{\"parameters\":{}}'",
         pin,
         "Invalid persisted PIN algorithm."},
        {"PIN parameter that is an object",
         "UPDATE users SET pin_algorithm = '{\"algorithm\":\"PBKDF2\",\"parameters\":{\"a\":{}}}'",
         pin,
         "Invalid persisted PIN parameter."},
        {"PIN algorithm that is not JSON",
         "UPDATE users SET pin_algorithm = 'PBKDF2'",
         pin,
         "Invalid persisted PIN algorithm JSON."},
        {"PIN version 0",
         "UPDATE users SET pin_version = 0",
         pin,
         "Invalid persisted pin_version."},
        {"blank PIN salt", "UPDATE users SET pin_salt = ''", pin, "PIN salt must not be blank."},
        // Runtime.
        {"unknown hold reason",
         "UPDATE event_runtime SET phase = 'HOLD', hold_reason = 'SLEEPY'",
         runtime,
         "Invalid persisted Runtime hold reason."},
        {"paused without its instant",
         "UPDATE event_runtime SET phase = 'PAUSED', paused_from_phase = 'ROUND_PLAYING'",
         runtime,
         "Invalid persisted PAUSED Runtime checkpoint."},
        {"paused from a paused phase",
         "UPDATE event_runtime SET phase = 'PAUSED', paused_from_phase = 'PAUSED', paused_at_ms = "
         "1",
         runtime,
         "Invalid persisted paused_from_phase."},
        {"playing round ending before its pick",
         "UPDATE event_runtime SET playing_ends_at_ms = 1710000500000",
         runtime,
         "Invalid persisted ROUND_PLAYING Runtime checkpoint."},
        {"broken completeness JSON",
         "UPDATE event_runtime SET completeness_json = 'nope'",
         runtime,
         "Invalid persisted round completeness JSON."},
        {"completeness of an earlier round",
         "UPDATE event_runtime SET completeness_json = "
         "'{\"generationKey\":\"e-1:0:next-pick\",\"blockedReason\":\"x\"}'",
         runtime,
         "Invalid persisted round completeness generation or revision."},
        {"editing session with an unknown field",
         "UPDATE event_runtime SET proposal_editing_json = '{\"sessionId\":\"s\",\"colour\":1}'",
         runtime,
         "Unknown proposal editing field."},
        // Pending proposals.
        {"round payload with an extra key",
         "UPDATE pending_proposals SET payload_json = '{\"eventId\":\"e-1\",\"assignments\":[],"
         "\"unassignedCourtIds\":[],\"createdAt\":1,\"note\":\"x\"}'",
         [](PersistenceBundle& p) { return errorOf(p.pendingProposals.findRound("e-1")); },
         "ROUND payload contains an unsupported field: note"},
    };
    return cases;
}

} // namespace

TEST_F(StoredRows, damaged_rows_are_refused_with_the_persistence_error_for_their_fault)
{
    // One savepoint serves the whole loop, because rolling back to it undoes the changes but
    // leaves it open for the next case.
    sql("SAVEPOINT intact");
    for (const auto& row : damageCases()) {
        SCOPED_TRACE(row.name);
        // The schema has CHECK constraints of its own that would reject many of these statements,
        // and then the repository would never meet the bad row.
        sql("PRAGMA ignore_check_constraints = ON; PRAGMA foreign_keys = OFF;");
        sql(row.damage);
        sql("PRAGMA ignore_check_constraints = OFF; PRAGMA foreign_keys = ON;");
        const auto error = row.read(persistence);
        // Has to be fatal, as the lines below dereference the error. The two comparisons after it
        // are not, so one wrong message does not hide the results of later cases.
        ASSERT_TRUE(error.has_value()) << "the damaged row was accepted";
        EXPECT_EQ(error->code, ErrorCode::PERSISTENCE_ERROR);
        EXPECT_EQ(error->message, row.message);
        sql("ROLLBACK TO intact");
    }
    sql("RELEASE intact");
}

TEST_F(StoredRows, the_intact_rows_read_back)
{
    // The damage table above proves something only if the same reads succeed untouched.
    std::vector<Read> reads = {
        event, events, attendance, attendanceList, runtime, pin, game, gameList, payment};
    // Covers the named readers only; a new one has to be added to the list above to be proved on
    // intact rows.
    for (const auto& read : reads)
        EXPECT_EQ(read(persistence), std::nullopt);
}

// Callers get the general text for a broken domain rule, so the details are the place that says
// which rule it was.
TEST_F(StoredRows, a_refused_row_keeps_the_rule_that_refused_it_as_its_cause)
{
    // Level 0 lies just below the allowed range of 1 to 10; the damage table covers the other side
    // with 11. The CHECK on the column has to be ignored for the update to succeed.
    sql("PRAGMA ignore_check_constraints = ON; UPDATE players SET skill_level = 0 WHERE id = "
        "'p-3'");
    const auto error = errorOf(persistence.players.findById("p-3"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->details.at("cause").at("message"),
              "player skill level must be an integer from 1 to 10");
}
