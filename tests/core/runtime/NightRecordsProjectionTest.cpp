// The smaller projections of a stored night: the matching snapshot read from the event state,
// the waiting list's order, the exclusion list and the input summaries.
#include "matching/SnapshotValidation.h"
#include "runtime/projection/ExclusionList.h"
#include "runtime/projection/InputSummaries.h"
#include "runtime/projection/SnapshotBuilder.h"
#include "runtime/projection/WaitingOrder.h"

#include <gtest/gtest.h>

using namespace qv;
using domain::Instant;

namespace {

constexpr Instant kStart = 1'700'000'000'000;
constexpr Instant kMinute = 60'000;

// With `availableSince` the player has taken a break: paused one minute after check-in and resumed
// at that instant. It should therefore be at least a minute after the check-in, or the entries run
// backwards. The waiting time then starts at the return, while checkedInAt keeps the arrival.
domain::Attendance attending(const std::string& playerId,
                             Instant checkedInAt,
                             std::optional<Instant> availableSince = std::nullopt)
{
    domain::Attendance attendance;
    attendance.eventId = "e1";
    attendance.playerId = playerId;
    attendance.checkedInAt = checkedInAt;
    attendance.currentAvailableSince = availableSince.value_or(checkedInAt);
    attendance.events = {{domain::AttendanceEventType::CHECKED_IN, checkedInAt}};
    if (availableSince) {
        attendance.events.push_back({domain::AttendanceEventType::PAUSED, checkedInAt + kMinute});
        attendance.events.push_back({domain::AttendanceEventType::RESUMED, *availableSince});
    }
    return attendance;
}

domain::Game game(const std::string& id,
                  std::vector<std::string> team1,
                  std::vector<std::string> team2,
                  domain::GameStatus status,
                  Instant startedAt,
                  std::optional<Instant> finishedAt = std::nullopt)
{
    domain::Game game;
    game.id = id;
    game.eventId = "e1";
    game.courtId = "c1";
    game.format = domain::EventFormat::DOUBLES;
    game.teams = {domain::Team{std::move(team1)}, domain::Team{std::move(team2)}};
    game.status = status;
    game.createdAt = startedAt;
    // A game that is merely created has no start yet.
    if (status != domain::GameStatus::CREATED)
        game.startedAt = startedAt;
    game.finishedAt = finishedAt;
    return game;
}

// Stored state with one exception of each kind beside the ordinary records, from which the
// expected counts below follow: p5 is checked in but inactive in the club, c2 is inactive and not
// enabled, g1 is over while g2 is on court, and pair2 has ended while pair1 is still open.
runtime::EventState runningNight()
{
    runtime::EventState state;
    state.event.id = "e1";
    state.event.name = "Tuesday";
    state.event.mode = domain::EventMode::GAME_BASED;
    state.event.format = domain::EventFormat::DOUBLES;
    state.event.status = domain::EventStatus::RUNNING;
    state.event.createdAt = kStart - 10 * kMinute;
    state.event.startedAt = kStart - 5 * kMinute;
    for (const char* id : {"p1", "p2", "p3", "p4", "p5"}) {
        domain::Player player;
        player.id = id;
        player.firstName = "Ann";
        player.lastName = id;
        player.skillLevel = 6;
        player.gender = domain::Gender::FEMALE;
        state.players.push_back(player);
        state.attendance.push_back(attending(id, kStart));
    }
    state.players.back().active = false;
    state.courts = {{"c1", "Court 1", true, {}, {}}, {"c2", "Court 2", false, {}, {}}};
    state.eventCourts = {{"e1", "c1", true}, {"e1", "c2", false}};
    state.games = {
        game("g1",
             {"p1", "p2"},
             {"p3", "p4"},
             domain::GameStatus::FINISHED,
             kStart,
             kStart + 10 * kMinute),
        game("g2", {"p1", "p2"}, {"p3", "p4"}, domain::GameStatus::PLAYING, kStart + 20 * kMinute)};
    state.eventPlayerPairings = {
        {"pair1", "e1", "p1", "p2", domain::PairingKind::KEEP_TOGETHER, kStart, std::nullopt},
        {"pair2", "e1", "p3", "p5", domain::PairingKind::KEEP_TOGETHER, kStart, kStart + kMinute}};
    return state;
}

} // namespace

TEST(SnapshotBuilder, reads_the_stored_night_as_matching_receives_it)
{
    const auto state = runningNight();
    const Instant now = kStart + 30 * kMinute;
    auto snapshot = runtime::matchingSnapshotOf(state, now);
    // Validity is checked here and again after the playing game is rewritten, since the rewritten
    // snapshot has to be acceptable to matching as well.
    EXPECT_TRUE(matching::validateSnapshot(snapshot));
    EXPECT_EQ(snapshot.now, now);
    EXPECT_EQ(snapshot.event.mode, matching::EventMode::GAME_BASED);
    EXPECT_EQ(snapshot.event.status, matching::EventStatus::RUNNING);
    ASSERT_EQ(snapshot.players.size(), 5u);
    EXPECT_EQ(snapshot.players[0].gender, matching::Gender::FEMALE);
    EXPECT_EQ(snapshot.players[0].skillLevel, 6);
    EXPECT_FALSE(snapshot.players[4].active);
    EXPECT_FALSE(snapshot.courts[1].active);
    EXPECT_FALSE(snapshot.eventCourts[1].enabled);
    ASSERT_EQ(snapshot.attendance.size(), 5u);
    EXPECT_EQ(snapshot.attendance[0].events.front().type,
              matching::AttendanceEntryType::CHECKED_IN);
    ASSERT_EQ(snapshot.games.size(), 2u);
    EXPECT_EQ(snapshot.games[1].status, matching::GameStatus::PLAYING);
    EXPECT_EQ(snapshot.games[1].teams[1].playerIds, (std::vector<std::string>{"p3", "p4"}));
    ASSERT_EQ(snapshot.pairings.size(), 2u);
    EXPECT_TRUE(snapshot.pairings[1].endedAt.has_value());

    // Checking a draft: the game still on court counts as finished now.
    runtime::presentPlayingGamesAsFinished(snapshot);
    EXPECT_EQ(snapshot.games[1].status, matching::GameStatus::FINISHED);
    // The end is the snapshot's own instant, kStart + 30 minutes, for a game that began at kStart
    // + 20 minutes.
    EXPECT_EQ(snapshot.games[1].finishedAt, now);
    EXPECT_TRUE(matching::validateSnapshot(snapshot));

    // Advice: players going away are presented as away, each once.
    runtime::presentAsPaused(snapshot, {"p2", "p3", "p2"});
    // The second "p2" is dropped and the order of first mention is kept.
    EXPECT_EQ(snapshot.pausedPlayerIds, (std::vector<std::string>{"p2", "p3"}));
}

TEST(ExclusionList, leaves_out_players_going_away_or_leaving_once_each)
{
    using domain::FutureDisposition;
    // p4 appears twice with different dispositions that both exclude, so it must come out once, at
    // its first position. p1 returns to waiting and stays available to matching.
    const std::vector<domain::EventPlayerDisposition> dispositions = {
        {"e1", "p4", FutureDisposition::LEAVE_EVENT},
        {"e1", "p1", FutureDisposition::RETURN_TO_WAITING},
        {"e1", "p2", FutureDisposition::GO_AWAY},
        {"e1", "p4", FutureDisposition::GO_AWAY},
    };
    EXPECT_EQ(runtime::exclusionList(dispositions), (std::vector<std::string>{"p4", "p2"}));
    EXPECT_TRUE(runtime::exclusionList({}).empty());
}

// One row per tie-break of the waiting list, longest waiting first.
TEST(WaitingOrder, orders_the_waiting_list_longest_waiting_first)
{
    using domain::GameStatus;
    struct Row
    {
        // Printed when a row fails, to tell which tie-break broke.
        const char* rule;
        std::vector<domain::Attendance> waiting;
        std::vector<domain::Game> games;
        std::vector<std::string> order;
    };
    // A player waits since the later of becoming available and the end of their last finished
    // game; ties go to fewer finished games, then earlier check-in, then smaller id. In the second
    // row a's game ends at minute 20, so b, waiting since minute 5, comes first. In the fourth,
    // a's game ended before check-in, so both wait since kStart and a's one game puts a behind. In
    // the last, a returned at minute 20 but finished a game at minute 30, and so comes after b at
    // minute 25.
    const Row rows[] = {
        {"earlier check-in waits longer",
         {attending("b", kStart + 5 * kMinute), attending("a", kStart + 9 * kMinute)},
         {},
         {"b", "a"}},
        {"the end of the last finished game counts",
         {attending("a", kStart), attending("b", kStart + 5 * kMinute)},
         {game("g1", {"a", "x"}, {"y", "z"}, GameStatus::FINISHED, kStart, kStart + 20 * kMinute)},
         {"b", "a"}},
        {"only finished games count",
         {attending("a", kStart), attending("b", kStart + 5 * kMinute)},
         {game("g1", {"a", "x"}, {"y", "z"}, GameStatus::PLAYING, kStart + 10 * kMinute)},
         {"a", "b"}},
        {"same instant: fewer finished games first",
         {attending("a", kStart), attending("b", kStart)},
         {game("g1",
               {"a", "x"},
               {"y", "z"},
               GameStatus::FINISHED,
               kStart - 20 * kMinute,
               kStart - 10 * kMinute)},
         {"b", "a"}},
        {"same instant and games: earlier check-in first",
         {attending("a", kStart, kStart + 20 * kMinute), attending("b", kStart + 20 * kMinute)},
         {},
         {"a", "b"}},
        {"all equal: smaller id first",
         {attending("b", kStart), attending("a", kStart)},
         {},
         {"a", "b"}},
        {"back from a break, then a game finished later: the later instant",
         {attending("a", kStart, kStart + 20 * kMinute), attending("b", kStart + 25 * kMinute)},
         {game("g1",
               {"a", "x"},
               {"y", "z"},
               GameStatus::FINISHED,
               kStart + 21 * kMinute,
               kStart + 30 * kMinute)},
         {"b", "a"}},
    };
    for (const auto& row : rows) {
        // The row's lists are in an order that often differs from the expected one, so returning
        // the input untouched would fail.
        const auto ordered = runtime::waitingOrder(row.waiting, row.games);
        std::vector<std::string> ids;
        for (const auto& attendance : ordered)
            ids.push_back(attendance.playerId);
        EXPECT_EQ(ids, row.order) << row.rule;
    }
}

TEST(InputSummaries, describe_what_matching_is_given)
{
    auto state = runningNight();
    // p4 leaves, and the available-since instant is cleared with the status so that the record
    // stays consistent.
    state.attendance[3].status = domain::AttendanceStatus::LEFT;
    state.attendance[3].currentAvailableSince.reset();
    diagnostics::MemoryLogger logger;
    runtime::logInputSummaries(logger, state, {"p4"}, {"op-1", std::nullopt, std::nullopt});

    const auto pairing = logger.find("pairing.projection_summary");
    ASSERT_TRUE(pairing.has_value());
    EXPECT_EQ(pairing->level, diagnostics::LogLevel::DEBUG);
    EXPECT_EQ(pairing->operation.operationId, "op-1");
    // pair1 is the one still open; pair2 ended a minute after it was made.
    EXPECT_EQ(pairing->context["activePairCount"], 1);
    // p1 and p2 are both available, so nothing is reported and the reason code is left out
    // altogether rather than sent empty.
    EXPECT_EQ(pairing->context["unavailableParticipantPairCount"], 0);
    EXPECT_FALSE(pairing->context.contains("reasonCode"));
    EXPECT_TRUE(pairing->record.has_value());

    const auto input = logger.find("matching.input_summary");
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->context["checkedInCount"], 4);
    // Five attended and p4 left, which leaves p1, p2, p3 and p5. The inactive club record of p5
    // does not lower the count, and neither does the exclusion list.
    EXPECT_EQ(input->context["availableCount"], 4);
    // c1 counts; c2 is neither enabled for the night nor active.
    EXPECT_EQ(input->context["courtCount"], 1);
    // Agrees with the two stored pairings, the ended one included, unlike activePairCount above.
    EXPECT_EQ(input->context["pairCount"], 2);
    EXPECT_EQ(input->context["excludedPlayerIds"], Json::array({"p4"}));
    EXPECT_EQ(input->context["exclusionReasonCode"], "DEFERRED_DISPOSITION");
    EXPECT_TRUE(input->record.has_value());

    // A partner who cannot play is reported.
    state.attendance[1].status = domain::AttendanceStatus::PAUSED;
    // Both calls log under the same names, so the first call's records have to go before the
    // second call is looked up.
    logger.clear();
    runtime::logInputSummaries(logger, state, {}, {});
    const auto unavailable = logger.find("pairing.projection_summary");
    // p2 is paused now while its partner p1 is still available, which makes pair1 the one
    // unavailable pair.
    EXPECT_EQ(unavailable->context["unavailableParticipantPairCount"], 1);
    EXPECT_EQ(unavailable->context["reasonCode"], "ATTENDANCE_UNAVAILABLE");
    // This call passed an empty exclusion list, so there is no reason to give.
    EXPECT_FALSE(logger.find("matching.input_summary")->context.contains("exclusionReasonCode"));
}
