/*
 * Checks which snapshots and requests are accepted before matching starts. The tests begin with
 * the snapshot from coherentNight(), change a small part of it, and compare the error code and
 * message that come back. A snapshot is tested on its own through validateSnapshot(), while the
 * request checks look at the state of the event first and at the snapshot's coherence later. Since
 * the first fault found is the one reported, each change has to leave the rest of the snapshot
 * coherent, or a different message appears.
 */
#include "matching/SnapshotValidation.h"

#include "matching/RequestChecks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qv::matching;

namespace {

constexpr Instant kStart = 1'700'000'000'000;
constexpr Instant kNow = kStart + 3'600'000;

// The same instant serves as check-in time, start of availability and time of the only entry.
// These have to agree: moving just the availability start by 5 ms is enough for the snapshot to be
// refused.
SnapshotAttendance available(const std::string& playerId, Instant checkedInAt)
{
    return {"night",
            playerId,
            AttendanceStatus::AVAILABLE,
            checkedInAt,
            checkedInAt,
            {{AttendanceEntryType::CHECKED_IN, checkedInAt}}};
}

// A coherent running night: four players checked in, two courts, one finished game and one
// active pairing.
MatchingSnapshot coherentNight()
{
    // p5 is a known player without attendance, which the tests need to tell "unknown player" from
    // "no attendance". Court c2 is assigned but has no game. Timestamps run in order from the
    // event's creation, through its start and the game's start and finish, to now; the event has
    // no finish time because it is still running. Several tests edit entries by index, so the
    // order of courts, attendance, games and pairings matters to them.
    MatchingSnapshot snapshot;
    snapshot.event = {"night",
                      "Tuesday",
                      EventMode::TIMER_BASED,
                      MatchFormat::DOUBLES,
                      EventStatus::RUNNING,
                      kStart - 1000,
                      kStart,
                      std::nullopt,
                      std::nullopt};
    for (const char* id : {"p1", "p2", "p3", "p4", "p5"})
        snapshot.players.push_back({id, "First", id, 5, Gender::FEMALE, true});
    snapshot.courts = {{"c1", "Court 1", true}, {"c2", "Court 2", true}};
    snapshot.eventCourts = {{"night", "c1", true}, {"night", "c2", true}};
    for (const char* id : {"p1", "p2", "p3", "p4"})
        snapshot.attendance.push_back(available(id, kStart));
    SnapshotGame game;
    game.id = "g1";
    game.eventId = "night";
    game.courtId = "c1";
    game.teams = {SnapshotTeam{{"p1", "p2"}}, SnapshotTeam{{"p3", "p4"}}};
    game.status = GameStatus::FINISHED;
    game.createdAt = kStart;
    game.startedAt = kStart + 1000;
    game.finishedAt = kStart + 900'000;
    snapshot.games.push_back(game);
    snapshot.pairings.push_back({"pair1", "night", "p1", "p2", kStart, std::nullopt});
    snapshot.now = kNow;
    return snapshot;
}

// std::function gives the differing lambdas one type, so they can sit in one array; each takes the
// snapshot by reference and edits it in place.
struct Case
{
    const char* message;
    std::function<void(MatchingSnapshot&)> change;
};

} // namespace

TEST(SnapshotValidation, accepts_a_coherent_night)
{
    // If this baseline fails, look here first: the rows of the next test would then report a fault
    // of the fixture and not their own. The error is read only when the expectation fails, as
    // there is none on success.
    auto checked = validateSnapshot(coherentNight());
    EXPECT_TRUE(checked.ok()) << checked.error();
}

// Each row breaks one rule of a coherent night; the message is the one the operator sees.
TEST(SnapshotValidation, reports_the_first_incoherence_with_its_message)
{
    const Case cases[] = {
        {"Snapshot now must be a non-negative integer timestamp.", [](auto& s) { s.now = -1; }},
        {"Event lifecycle timestamps are incoherent.", [](auto& s) { s.event.finishedAt = kNow; }},
        {"Event lifecycle timestamps are incoherent.",
         [](auto& s) { s.event.startedAt = s.event.createdAt - 1; }},
        {"Event lifecycle timestamps are incoherent.",
         [](auto& s) { s.event.status = EventStatus::DRAFT; }},
        {"Pairing belongs to another event.", [](auto& s) { s.pairings[0].eventId = "other"; }},
        {"Pairing cannot contain the same player twice.",
         [](auto& s) { s.pairings[0].player2Id = "p1"; }},
        {"Pairing references an unknown player.",
         [](auto& s) { s.pairings[0].player2Id = "ghost"; }},
        {"Pairing player has no attendance.", [](auto& s) { s.pairings[0].player2Id = "p5"; }},
        {"Duplicate active pairing.",
         [](auto& s) {
             // The same two players in reverse order still count as the same pair.
             s.pairings.push_back({"pair2", "night", "p2", "p1", kStart, {}});
         }},
        {"A player cannot belong to more than one active pairing.",
         [](auto& s) {
             // Only p2 is shared with the existing pairing, so this is a different pair and gets
             // the message about belonging to two pairings.
             s.pairings.push_back({"pair2", "night", "p3", "p2", kStart, {}});
         }},
        {"EventCourt belongs to another event.", [](auto& s) { s.eventCourts[1].eventId = "x"; }},
        {"EventCourt references an unknown court.",
         [](auto& s) { s.eventCourts[1].courtId = "c9"; }},
        {"Duplicate EventCourt for the same event and court.",
         [](auto& s) { s.eventCourts[1].courtId = "c1"; }},
        {"Attendance belongs to another event.", [](auto& s) { s.attendance[0].eventId = "x"; }},
        {"Attendance references an unknown player.",
         [](auto& s) { s.attendance.push_back(available("ghost", kStart)); }},
        {"Attendance initial check-in timestamp is incoherent.",
         [](auto& s) { s.attendance[0].events[0].type = AttendanceEntryType::RESUMED; }},
        {"Attendance initial check-in timestamp is incoherent.",
         [](auto& s) { s.attendance[0].events.clear(); }},
        {"Attendance timestamps must be chronological and not in the future.",
         [](auto& s) {
             // The status and the availability start change together with the new entry, so the
             // only fault left is a timestamp 1 ms after now.
             auto& record = s.attendance[0];
             record.events.push_back({AttendanceEntryType::PAUSED, kNow + 1});
             record.status = AttendanceStatus::PAUSED;
             record.currentAvailableSince.reset();
         }},
        {"Available attendance has an incoherent availability timestamp.",
         [](auto& s) { s.attendance[0].currentAvailableSince = kStart + 5; }},
        {"Unavailable attendance has incoherent current availability.",
         [](auto& s) {
             // Paused, but the last entry says the player came back.
             auto& record = s.attendance[0];
             // Both entries are in order and before now, so the timestamp rule holds and only the
             // mismatch between the status and the last entry remains.
             record.events.push_back({AttendanceEntryType::PAUSED, kStart + 10});
             record.events.push_back({AttendanceEntryType::RESUMED, kStart + 20});
             record.status = AttendanceStatus::PAUSED;
             record.currentAvailableSince.reset();
         }},
        {"Game belongs to another event.", [](auto& s) { s.games[0].eventId = "x"; }},
        {"Game references an unknown court.", [](auto& s) { s.games[0].courtId = "c9"; }},
        {"Game references an unknown player.",
         [](auto& s) { s.games[0].teams[1].playerIds[1] = "ghost"; }},
        {"Game player has no attendance.",
         [](auto& s) { s.games[0].teams[1].playerIds[1] = "p5"; }},
        {"Game lifecycle timestamps are incoherent.",
         [](auto& s) { s.games[0].status = GameStatus::PLAYING; }},
        {"Game lifecycle timestamps are incoherent.",
         [](auto& s) { s.games[0].cancelledAt = kNow; }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        // Each row gets its own snapshot, so an earlier change cannot cause a later row's error.
        auto snapshot = coherentNight();
        row.change(snapshot);
        auto checked = validateSnapshot(snapshot);
        // An accepted snapshot has no error to read, so the test stops here; the trace then names
        // the row.
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().code, ErrorCode::INVALID_SNAPSHOT);
        EXPECT_EQ(checked.error().message, row.message);
    }
}

TEST(SnapshotValidation, lets_an_ended_pairing_repeat_an_active_one)
{
    auto snapshot = coherentNight();
    // One ended pairing goes before the active one and another after it, so the result cannot
    // depend on list order. The first repeats the active pair and the second shares p1 with it; an
    // end time lifts both restrictions.
    snapshot.pairings.insert(snapshot.pairings.begin(),
                             {"old", "night", "p2", "p1", kStart, kStart + 100});
    snapshot.pairings.push_back({"older", "night", "p1", "p3", kStart, kStart + 100});
    EXPECT_TRUE(validateSnapshot(snapshot).ok());
}

TEST(SnapshotValidation, accepts_a_cancelled_game_that_never_started)
{
    auto snapshot = coherentNight();
    auto& game = snapshot.games[0];
    game.status = GameStatus::CANCELLED;
    // Both times must be cleared: the fixture's game is finished, and a finished game that also
    // has a cancellation time is refused.
    game.startedAt.reset();
    game.finishedAt.reset();
    game.cancelledAt = kStart + 5;
    EXPECT_TRUE(validateSnapshot(snapshot).ok());
}

TEST(RequestChecks, check_the_request_before_the_snapshot)
{
    auto broken = coherentNight();
    broken.now = -1; // would fail snapshot validation

    // Match generation on a timed night is refused for its mode before the snapshot is read.
    auto match = checkMatchRequest(broken, "c1");
    ASSERT_FALSE(match.ok());
    EXPECT_EQ(match.error().code, ErrorCode::EVENT_MODE_MISMATCH);
    EXPECT_EQ(match.error().message, "Match generation requires a Game-Based Event.");

    auto gameNight = coherentNight();
    gameNight.event.mode = EventMode::GAME_BASED;
    auto unassigned = checkMatchRequest(gameNight, "c9");
    ASSERT_FALSE(unassigned.ok());
    EXPECT_EQ(unassigned.error().code, ErrorCode::COURT_NOT_ASSIGNED_TO_EVENT);
    EXPECT_TRUE(checkMatchRequest(gameNight, "c2").ok());

    // Status and finish time are set together, so the snapshot is coherent and only the event's
    // state can be at fault. The mode is still timer-based, so the match request below also shows
    // that the running check comes before the mode check.
    auto finished = coherentNight();
    finished.event.status = EventStatus::FINISHED;
    finished.event.finishedAt = kNow;
    // An ASSERT in a lambda returns only from the lambda, so the calls after a failed one still
    // run.
    const auto notRunning = [&](const Result<void>& result, const char* message) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, ErrorCode::EVENT_NOT_RUNNING);
        EXPECT_EQ(result.error().message, message);
    };
    notRunning(checkRoundRequest(finished, std::nullopt),
               "Round generation requires a running Event.");
    notRunning(checkMatchRequest(finished, "c1"), "Match generation requires a running Event.");
    notRunning(checkValidationRequest(finished, std::nullopt),
               "Proposal validation requires a running Event.");
    notRunning(checkExplanationRequest(finished), "Proposal explanation requires a running Event.");

    auto round = checkRoundRequest(gameNight, std::nullopt);
    ASSERT_FALSE(round.ok());
    EXPECT_EQ(round.error().message, "Round generation requires a Timer-Based Event.");
    // The event is running and timer-based, so this request passes both earlier checks and reaches
    // the negative now.
    EXPECT_EQ(checkRoundRequest(broken, std::nullopt).error().code, ErrorCode::INVALID_SNAPSHOT);
}

TEST(RequestChecks, refuse_selections_with_duplicate_or_unknown_members)
{
    const auto night = coherentNight();
    // p5 has no attendance and is still accepted: a selection only needs known ids without
    // repeats.
    const RoundSelection good{{"c1", "c2"}, {"p5"}};
    EXPECT_TRUE(checkRoundRequest(night, good).ok());
    // A repeated court, an unknown court, a repeated player and an unknown player all share one
    // message, so the caller cannot tell from it which rule was broken.
    const RoundSelection bad[] = {
        {{"c1", "c1"}, {}},
        {{"c9"}, {}},
        {{"c1"}, {"p1", "p1"}},
        {{"c1"}, {"ghost"}},
    };
    for (const auto& selection : bad) {
        auto checked = checkRoundRequest(night, selection);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().code, ErrorCode::INVALID_SNAPSHOT);
        EXPECT_EQ(checked.error().message,
                  "Round selection options contain duplicate or unknown Courts or players.");
    }
}

TEST(RequestChecks, refuse_policies_that_relax_absolute_or_repeat_a_priority)
{
    const auto night = coherentNight();
    EXPECT_TRUE(
        checkValidationRequest(night, ValidationPolicy{{RulePriority::NORMAL, RulePriority::HIGH}})
            .ok());
    // ABSOLUTE is refused even on its own, while HIGH, accepted above next to NORMAL, is refused
    // only because it appears twice.
    for (const auto& priorities : {std::vector{RulePriority::ABSOLUTE},
                                   std::vector{RulePriority::HIGH, RulePriority::HIGH}}) {
        auto checked = checkValidationRequest(night, ValidationPolicy{priorities});
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().code, ErrorCode::INVALID_VALIDATION_POLICY);
        EXPECT_EQ(checked.error().message,
                  "Validation policy contains a disallowed relaxation priority.");
    }
}
