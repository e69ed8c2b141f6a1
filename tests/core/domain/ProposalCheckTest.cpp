/*
 * Pins the check that decides whether a proposed round or game still fits the current state of an
 * event, and which reason it gives when it does not. Night holds a state in which its own round()
 * passes. A test changes that state or the proposal, builds a context from the night and compares
 * the violation that comes back. An empty optional means that the proposal fits. Since only the
 * first reason is reported, a change has to avoid tripping an earlier rule than the one it is
 * meant to show.
 */
#include "domain/ProposalCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace qv;
using namespace qv::domain;

namespace {

using Code = ProposalViolationCode;

// The names are mere filler; the checks below depend on the id and on whether the player is
// active.
Player player(std::string id, bool active = true)
{
    Player p;
    p.id = std::move(id);
    p.firstName = "F";
    p.lastName = "L";
    p.active = active;
    return p;
}

// Checked in at 100, before the pauses and departures at 200 in the table, so those later steps
// follow in time.
Attendance attending(const std::string& playerId)
{
    return *firstCheckIn("e-1", playerId, 100);
}

// A running doubles event e-1 with courts c1 and c2 enabled and players a to h attending.
struct Night
{
    // Only the id, format and status are set, in the constructor; the other fields keep their
    // defaults.
    Event event;
    std::vector<Player> players;
    std::vector<Court> courts{{"c1", "Court 1", true, {}, {}}, {"c2", "Court 2", true, {}, {}}};
    // Kept in the same order as courts, so index 1 means c2 in both lists. The rows that disable
    // or remove c2 rely on that.
    std::vector<EventCourt> eventCourts{{"e-1", "c1", true}, {"e-1", "c2", true}};
    std::vector<Attendance> attendance;
    std::vector<Game> activeGames;

    // Adds a player and the matching attendance in the same step, so both lists share their
    // indexes: 2 is player c and 3 is player d. Rows of the table use those positions directly.
    Night()
    {
        event.id = "e-1";
        event.format = EventFormat::DOUBLES;
        event.status = EventStatus::RUNNING;
        for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
            players.push_back(player(id));
            attendance.push_back(attending(id));
        }
    }

    // Built from the fields as they are at the time of the call, so call it after the night has
    // been changed.
    ProposalCheckContext context() const
    {
        return {event, players, courts, eventCourts, attendance, activeGames};
    }

    static ProposedGame onCourt(std::string court, Teams teams)
    {
        return {std::move(court),
                EventFormat::DOUBLES,
                std::move(teams),
                ProposalSource::MATCHING_ENGINE};
    }

    // Seats all eight players on both courts, so the list of unassigned courts is empty. Rows can
    // therefore disturb one game while the other stays valid.
    ProposedRound round() const
    {
        return {"e-1",
                {onCourt("c1", {{{"a", "b"}}, {{"c", "d"}}}),
                 onCourt("c2", {{{"e", "f"}}, {{"g", "h"}}})},
                {},
                500};
    }

    // Returns a reference so that a row can overwrite the record in place with its paused or
    // departed successor.
    Attendance& attendanceOf(const std::string& playerId)
    {
        for (auto& record : attendance) {
            if (record.playerId == playerId)
                return record;
        }
        // An unknown id is a mistake in the test, and the exception makes that test fail instead
        // of changing nothing unnoticed.
        throw std::logic_error("no attendance");
    }
};

} // namespace

TEST(ProposalCheck, a_fitting_round_passes)
{
    const Night night;
    EXPECT_EQ(checkProposedRound(night.context(), night.round()), std::nullopt);
}

// Each row changes the night in one way; the round check reports the first reason, in the
// order: event, formats, duplicate courts and players, then each game's players and court.
TEST(ProposalCheck, reports_the_first_reason_with_code_and_message)
{
    struct Row
    {
        const char* name;
        // Receives both the night and the proposal, because a fault may lie in either. Rows leave
        // the parameter they do not use unnamed.
        std::function<void(Night&, ProposedRound&)> change;
        Code code;
        const char* message;
    };
    // Follows the order of the checks. For "player twice", a takes the seat of e on c2 while still
    // sitting on c1. The unknown player z and the unknown court c9 occur nowhere in the night, so
    // the lookup itself fails.
    const Row rows[] = {
        {"other event",
         [](auto&, ProposedRound& r) { r.eventId = "e-2"; },
         Code::INVALID_EVENT,
         "proposed round must belong to the current event"},
        {"format",
         [](auto&, ProposedRound& r) { r.assignments[1].format = EventFormat::SINGLES; },
         Code::INVALID_EVENT_FORMAT,
         "proposed game format must match the current event"},
        {"court twice",
         [](auto&, ProposedRound& r) { r.assignments[1].courtId = "c1"; },
         Code::DUPLICATE_PROPOSAL_COURT,
         "a court cannot be assigned more than once"},
        {"player twice",
         [](auto&, ProposedRound& r) { r.assignments[1].teams[0].playerIds[0] = "a"; },
         Code::DUPLICATE_PROPOSAL_PLAYER,
         "a player cannot be assigned more than once"},
        {"unknown player",
         [](auto&, ProposedRound& r) { r.assignments[0].teams[1].playerIds[1] = "z"; },
         Code::PLAYER_NOT_FOUND,
         "player z does not exist"},
        {"inactive player",
         [](auto& f, auto&) { f.players[2].active = false; },
         Code::PLAYER_INACTIVE,
         "player c is inactive"},
        {"not attending",
         [](auto& f, auto&) { f.attendance[3].eventId = "e-2"; },
         Code::PLAYER_NOT_ATTENDING,
         "player d is not attending the current event"},
        {"paused",
         [](auto& f, auto&) { f.attendanceOf("e") = *pauseAttendance(f.attendanceOf("e"), 200); },
         Code::PLAYER_PAUSED,
         "player e is paused"},
        {"left",
         [](auto& f, auto&) { f.attendanceOf("f") = *leaveAttendance(f.attendanceOf("f"), 200); },
         Code::PLAYER_LEFT,
         "player f has left the event"},
        {"already playing",
         [](auto& f, auto&) {
             // The other game is on c9, a court that the proposal does not use, so only player g
             // is in conflict and not a court.
             Game g =
                 *createGame({"g-9", "e-1", "c9", EventFormat::SINGLES, {{{"g"}}, {{"x"}}}, 100});
             f.activeGames.push_back(*startGame(g, 200));
         },
         Code::PLAYER_ALREADY_PLAYING,
         "player g is already in a playing game"},
        {"unknown court",
         [](auto&, ProposedRound& r) { r.assignments[1].courtId = "c9"; },
         Code::COURT_NOT_FOUND,
         "court c9 does not exist"},
        {"inactive court",
         [](auto& f, auto&) { f.courts[1].active = false; },
         Code::COURT_INACTIVE,
         "court c2 is inactive"},
        {"court not in event",
         [](auto& f, auto&) { f.eventCourts.pop_back(); },
         Code::COURT_NOT_ASSIGNED_TO_EVENT,
         "court c2 is not assigned to the current event"},
        {"court disabled",
         [](auto& f, auto&) { f.eventCourts[1].enabled = false; },
         Code::EVENT_COURT_DISABLED,
         "court c2 is disabled for the current event"},
        {"court occupied",
         [](auto& f, auto&) {
             // Players x and y are not in the proposal, so the game on c2 blocks the court without
             // making any proposed player busy. Player checks come before court checks, so a
             // proposed player in that game would change the reason.
             f.players.push_back(player("x"));
             f.players.push_back(player("y"));
             Game g =
                 *createGame({"g-9", "e-1", "c2", EventFormat::SINGLES, {{{"x"}}, {{"y"}}}, 100});
             f.activeGames.push_back(*startGame(g, 200));
         },
         Code::COURT_OCCUPIED,
         "court c2 is occupied by a playing game"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new night for each row, so that changes do not add up.
        Night night;
        ProposedRound proposal = night.round();
        row.change(night, proposal);
        // The context is taken after the change, so that the check sees it.
        const auto violation = checkProposedRound(night.context(), proposal);
        ASSERT_TRUE(violation.has_value());
        EXPECT_EQ(violation->code, row.code);
        EXPECT_EQ(violation->message, row.message);
    }
}

TEST(ProposalCheck, single_games_name_the_game_in_their_messages)
{
    const Night night;
    const auto context = [&] { return night.context(); };
    // A copy, because round() returns a temporary and a reference into its assignments would
    // dangle after this line.
    const ProposedGame proposed = night.round().assignments[0];
    EXPECT_EQ(checkProposedGame(context(), "e-1", proposed), std::nullopt);
    // The event id is passed separately, as a proposed game carries only its court, format, teams
    // and source.
    EXPECT_EQ(checkProposedGame(context(), "e-2", proposed),
              (ProposalViolation{Code::INVALID_EVENT, "game must belong to the current event"}));
    ProposedGame singles = proposed;
    singles.format = EventFormat::SINGLES;
    EXPECT_EQ(checkProposedGame(context(), "e-1", singles),
              (ProposalViolation{Code::INVALID_EVENT_FORMAT,
                                 "game format must match the current event"}));
}

// A game that is already playing is among the event's active games, but never blocks itself.
TEST(ProposalCheck, a_playing_game_does_not_block_itself)
{
    Night night;
    Game game = *startGame(
        *createGame({"g-1", "e-1", "c1", EventFormat::DOUBLES, {{{"a", "b"}}, {{"c", "d"}}}, 100}),
        200);
    // Stores a copy, so changing the id of the local game below leaves the active one as g-1.
    night.activeGames.push_back(game);
    EXPECT_EQ(checkGame(night.context(), game), std::nullopt);
    // With another id the same line-up counts as a second game. Its players and its court c1 are
    // both taken now, and the player reason is reported first.
    game.id = "g-2";
    const auto blocked = checkGame(night.context(), game);
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->code, Code::PLAYER_ALREADY_PLAYING);
}

// The groups cover the state of a player or a court, not mistakes within the proposal.
// DUPLICATE_PROPOSAL_PLAYER therefore does not count as a player violation, despite its name.
TEST(ProposalViolationCode, groups_player_and_court_changes)
{
    EXPECT_TRUE(isPlayerViolation(Code::PLAYER_ALREADY_PLAYING));
    EXPECT_FALSE(isPlayerViolation(Code::COURT_OCCUPIED));
    EXPECT_TRUE(isCourtViolation(Code::COURT_NOT_FOUND));
    EXPECT_TRUE(isCourtViolation(Code::EVENT_COURT_DISABLED));
    EXPECT_FALSE(isCourtViolation(Code::INVALID_EVENT_FORMAT));
    EXPECT_FALSE(isPlayerViolation(Code::DUPLICATE_PROPOSAL_PLAYER));
}
