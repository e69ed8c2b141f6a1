/*
 * Builds nights as plain records, projects them into the snapshot that the matching engine reads,
 * and checks the result by player and court id. Scenarios go through one helper that validates the
 * records before projecting them, so a wrong expectation is not confused with an impossible night;
 * only the refusal case calls the projector directly. Times are offsets from kEvening, and the
 * expected play times and streaks follow from them. The tests cover status rules, session counts,
 * games in a row, courts, pairings and refusals.
 */
#include "runtime/projection/EventProjector.h"

#include "NightRecords.h"
#include "matching/SnapshotValidation.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::matching;
using namespace qv::test;

namespace {

// Returns a reference into the snapshot, so the snapshot must outlive it. An unknown id records a
// failure and yields an empty player, which lets the caller's remaining checks run.
const EnginePlayer& playerOf(const EngineSnapshot& snapshot, const std::string& id)
{
    for (const auto& player : snapshot.event.players) {
        if (player.id == id)
            return player;
    }
    ADD_FAILURE() << id << " is not projected";
    // Static so that the returned reference stays valid after the function ends.
    static const EnginePlayer none;
    return none;
}

const EngineCourt& courtOf(const EngineSnapshot& snapshot, const std::string& id)
{
    for (const auto& court : snapshot.event.courts) {
        if (court.id == id)
            return court;
    }
    ADD_FAILURE() << id << " is not projected";
    static const EngineCourt none;
    return none;
}

// Validation and projection are both reported as non-fatal failures. If projection fails, an empty
// snapshot is returned, and lookups in it then fail by id.
EngineSnapshot project(const NightRecords& night)
{
    const auto snapshot = night.build();
    const auto valid = validateSnapshot(snapshot);
    EXPECT_TRUE(valid) << valid.error();
    auto projected = runtime::projectSnapshot(snapshot);
    EXPECT_TRUE(projected) << projected.error();
    return projected ? *projected : EngineSnapshot{};
}

} // namespace

// Who may be chosen: one row per rule, in the order the rules are tried.
TEST(EventProjector, projects_each_players_status)
{
    NightRecords night;
    night.courts(2).players(6);
    night.snapshot().players[0].active = false; // p01 inactive but attending
    night.leave("p02", kEvening + 10 * kMinute);
    night.pause("p03", kEvening + 10 * kMinute);
    // p01 is put on court as well as being inactive, so the UNAVAILABLE row shows that inactivity
    // wins over playing.
    night.game("c1", {"p04", "p05"}, {"p06", "p01"}, kEvening + 50 * kMinute);
    // The helper returns the stored game, here turned back into one that is created but not
    // started. Its start time must go too, since a created game has none. It reuses p04, p05 and
    // p06, who are already in the game on c1, which is possible only because it has not begun.
    auto& created = night.game("c2", {"p05", "p06"}, {"p04", "p01"}, kEvening + 55 * kMinute);
    created.status = GameStatus::CREATED;
    created.startedAt.reset();
    night.clubPlayer("p99"); // a club player not at this night

    const auto projected = project(night);
    ASSERT_EQ(projected.event.players.size(), 6u);
    struct Row
    {
        const char* id;
        PlayerStatus status;
        // Empty in every row, because none of these players is available; a time here would
        // contradict the status.
        std::optional<Instant> availableSince;
    };
    const Row rows[] = {
        {"p01", PlayerStatus::UNAVAILABLE, std::nullopt},
        {"p02", PlayerStatus::LEFT, std::nullopt},
        {"p03", PlayerStatus::PAUSED, std::nullopt},
        {"p04", PlayerStatus::PLAYING, std::nullopt},
        {"p06", PlayerStatus::PLAYING, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto& player = playerOf(projected, row.id);
        EXPECT_EQ(player.status, row.status) << row.id;
        EXPECT_EQ(player.availableSince, row.availableSince) << row.id;
    }
    // The created game makes nobody playing and no court busy, and counts nowhere.
    EXPECT_EQ(courtOf(projected, "c2").status, CourtStatus::AVAILABLE);
    // Only the started game on c1 is listed.
    EXPECT_EQ(projected.event.matches.size(), 1u);

    // Players are listed in club order, each with a display name and the attendance history.
    EXPECT_EQ(projected.event.players.front().id, "p01");
    EXPECT_EQ(projected.event.players.front().name, "First p01");
    const auto& history = playerOf(projected, "p02").availability.events;
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].type, AvailabilityEventType::ARRIVED);
    EXPECT_EQ(history[1].type, AvailabilityEventType::LEFT);
    EXPECT_EQ(history[1].at, kEvening + 10 * kMinute);
    EXPECT_EQ(history[1].playerId, "p02");
    EXPECT_TRUE(projected.event.players.front().relationships.empty());
}

TEST(EventProjector, sessions_count_every_started_game)
{
    NightRecords night;
    night.courts(2).players(5);
    // A finished game, a cancelled game that had started, and one still playing.
    night.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 15 * kMinute + 500);
    // Started at 20 minutes and cancelled at 25, so it counts as a game with 300 seconds of play.
    auto& cancelled = night.game("c2", {"p01", "p03"}, {"p02", "p05"}, kEvening + 20 * kMinute);
    cancelled.status = GameStatus::CANCELLED;
    cancelled.cancelledAt = kEvening + 25 * kMinute;
    night.game("c1", {"p01", "p04"}, {"p02", "p05"}, kEvening + 50 * kMinute);
    const auto projected = project(night);

    const auto& session = playerOf(projected, "p01").session;
    EXPECT_EQ(session.gamesPlayed, 3);
    // In order: the finished game gives 15 minutes and 500 ms, or 900.5 seconds; the cancelled one
    // gives 300; the running one gives 600 so far, from its start at 50 minutes to the snapshot's
    // time at 60.
    EXPECT_DOUBLE_EQ(session.playingSeconds, 900.5 + 300 + 600);
    // The last played time is the start of the newest game, even though it is still running. The
    // last finished time comes from the cancellation at 25 minutes, which is later than the first
    // game's end.
    EXPECT_EQ(session.lastPlayedAt, kEvening + 50 * kMinute);
    EXPECT_EQ(session.lastFinishedAt, kEvening + 25 * kMinute);
    // p01 had a different partner in each game: p02, p03, then p04. Opponents were p03 and p04,
    // then p02 and p05 twice, which gives the two games each for p02 and p05.
    EXPECT_EQ(session.partners.at("p02").games, 1);
    EXPECT_EQ(session.partners.at("p03").playedAt, std::vector<Instant>{kEvening + 20 * kMinute});
    EXPECT_EQ(session.opponents.at("p02").games, 2);
    EXPECT_EQ(session.opponents.at("p05").games, 2);
    // The group key is the ids in sorted order joined by colons, whatever the teams were: the
    // second game was p01 and p03 against p02 and p05 but is found under p01:p02:p03:p05.
    EXPECT_EQ(session.groups.at("p01:p02:p03:p04").games, 1);
    EXPECT_EQ(session.groups.at("p01:p02:p03:p05").games, 1);
    EXPECT_EQ(session.courtHistory.at("c1"), 2);
    EXPECT_EQ(session.courtHistory.at("c2"), 1);

    const auto& c1 = courtOf(projected, "c1");
    EXPECT_EQ(c1.status, CourtStatus::PLAYING);
    EXPECT_EQ(c1.currentMatchId, "g3");
    // The running game is already counted, along with the finished one.
    EXPECT_EQ(c1.matchesPlayed, 2);
    // Unlike a group key, this keeps team order: the first pair, then the second.
    EXPECT_EQ(c1.lastPlayers, (std::vector<std::string>{"p01", "p04", "p02", "p05"}));
    EXPECT_EQ(courtOf(projected, "c2").status, CourtStatus::AVAILABLE);

    ASSERT_EQ(projected.event.matches.size(), 3u);
    // A cancelled game that had started ends at its cancellation time, so the engine sees it as
    // over.
    EXPECT_EQ(projected.event.matches[1].finishedAt, kEvening + 25 * kMinute);
    EXPECT_FALSE(projected.event.matches[2].finishedAt.has_value());
    EXPECT_EQ(projected.event.matches[2].players.size(), 4u);
}

TEST(EventProjector, singles_give_opponents_and_groups_but_no_partners)
{
    NightRecords night(MatchFormat::SINGLES);
    night.courts(1).players(2);
    // p02 is listed first on purpose: the group key checked below is still p01:p02.
    night.game("c1", {"p02"}, {"p01"}, kEvening, kEvening + 10 * kMinute);
    const auto projected = project(night);
    const auto& session = playerOf(projected, "p02").session;
    EXPECT_TRUE(session.partners.empty());
    EXPECT_EQ(session.opponents.at("p01").games, 1);
    EXPECT_EQ(session.groups.at("p01:p02").games, 1);
    EXPECT_EQ(courtOf(projected, "c1").format, MatchFormat::SINGLES);
}

// Games in a row: one row per situation of the night.
TEST(EventProjector, counts_games_in_a_row_since_the_last_break)
{
    struct Row
    {
        const char* situation;
        std::function<void(NightRecords&)> night;
        std::int64_t streak;
    };
    // Rounds of 15 minutes from the start; p01 to p04 on c1, p05 to p08 on c2.
    const auto round = [](NightRecords& night,
                          int number,
                          std::vector<std::string> first,
                          std::vector<std::string> second,
                          const char* court = "c1") {
        // Rounds follow each other without a gap: number 2 runs from 30 to 45 minutes. Leaving a
        // number out leaves a quarter of an hour without games.
        const Instant start = kEvening + number * 15 * kMinute;
        night.game(court, {first[0], first[1]}, {first[2], first[3]}, start, start + 15 * kMinute);
        if (!second.empty())
            night.game(
                "c2", {second[0], second[1]}, {second[2], second[3]}, start, start + 15 * kMinute);
    };
    const std::vector<std::string> a{"p01", "p02", "p03", "p04"};
    const std::vector<std::string> b{"p05", "p06", "p07", "p08"};
    // The same court group with p09 in place of p01, so p01 sits out while both courts are busy.
    const std::vector<std::string> c{"p02", "p03", "p04", "p09"};
    // All rows look at p01. The first four play in rounds; the last two let the courts start at
    // different times, where a missed game is judged by what started while p01 was off court.
    const Row rows[] = {
        {"on court the last three rounds",
         [&](NightRecords& n) {
             round(n, 0, a, b);
             round(n, 1, a, b);
             round(n, 2, a, b);
         },
         3},
        {"sat out the last round while every court played",
         [&](NightRecords& n) {
             round(n, 0, a, b);
             round(n, 1, a, b);
             round(n, 2, c, b);
         },
         0},
        {"played two rounds, went away and came back",
         [&](NightRecords& n) {
             round(n, 0, a, b);
             round(n, 1, a, b);
             // The second round ends at 30 minutes, so p01 leaves between games. Going away breaks
             // the streak of two, and coming back does not restore it.
             n.pause("p01", kEvening + 31 * kMinute);
             n.resume("p01", kEvening + 40 * kMinute);
         },
         0},
        {"came back and played the round since",
         [&](NightRecords& n) {
             round(n, 0, a, b);
             // The break from 16 to 20 minutes clears the first round. Only the game from 30 to 45
             // minutes comes after it, so the streak is 1.
             n.pause("p01", kEvening + 16 * kMinute);
             n.resume("p01", kEvening + 20 * kMinute);
             round(n, 2, a, b);
         },
         1},
        {"game by game: a game started elsewhere while sitting",
         [&](NightRecords& n) {
             // p01 is free from minute 10 and a game starts on c2 at minute 12 without them, which
             // counts as sitting out and resets the streak to 0.
             n.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 10 * kMinute);
             n.game("c2", {"p05", "p06"}, {"p07", "p08"}, kEvening + 12 * kMinute, std::nullopt);
         },
         0},
        {"game by game: games starting elsewhere while on court",
         [&](NightRecords& n) {
             // The same start on c2 at minute 12 now falls inside p01's own game, which lasts
             // until minute 20. p01 could not have joined it, so nothing was missed and the streak
             // stays 1.
             n.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 20 * kMinute);
             n.game("c2", {"p05", "p06"}, {"p07", "p08"}, kEvening + 12 * kMinute, std::nullopt);
         },
         1},
    };
    for (const auto& row : rows) {
        NightRecords night;
        night.courts(2).players(9);
        row.night(night);
        const auto projected = project(night);
        EXPECT_EQ(playerOf(projected, "p01").session.consecutiveGames, row.streak) << row.situation;
    }

    // Only available, active players have a streak.
    NightRecords away;
    away.courts(2).players(9);
    round(away, 0, a, b);
    away.pause("p02", kEvening + 20 * kMinute);
    // Index 2 is p03. All three players checked below played the same round, so only p02's pause
    // and p03's inactivity can explain their zeros.
    away.snapshot().players[2].active = false;
    const auto projected = project(away);
    EXPECT_EQ(playerOf(projected, "p01").session.consecutiveGames, 1);
    EXPECT_EQ(playerOf(projected, "p02").session.consecutiveGames, 0);
    EXPECT_EQ(playerOf(projected, "p03").session.consecutiveGames, 0);
}

TEST(EventProjector, courts_follow_the_event_courts)
{
    NightRecords night;
    // c2 and c3 each have a different flag switched off, so the two reasons for being unavailable
    // are tested separately.
    night.court("c1").court("c2", false).court("c3", true, false).players(8);
    night.game("c2", {"p01", "p02"}, {"p03", "p04"}, kEvening + 50 * kMinute);
    night.game("c3", {"p05", "p06"}, {"p07", "p08"}, kEvening + 50 * kMinute);
    // Added to the club's courts but not to this event, so it must not appear among the three
    // projected ones.
    night.snapshot().courts.push_back({"c9", "Not tonight", true});
    const auto projected = project(night);
    ASSERT_EQ(projected.event.courts.size(), 3u);
    EXPECT_EQ(courtOf(projected, "c1").status, CourtStatus::AVAILABLE);
    // A disabled or inactive court is unavailable even while a game is still on it.
    EXPECT_EQ(courtOf(projected, "c2").status, CourtStatus::UNAVAILABLE);
    EXPECT_EQ(courtOf(projected, "c3").status, CourtStatus::UNAVAILABLE);
    // The unfinished game is hidden as the current match, since the court is unavailable, but it
    // still counts as played there.
    EXPECT_FALSE(courtOf(projected, "c2").currentMatchId.has_value());
    EXPECT_EQ(courtOf(projected, "c2").matchesPlayed, 1);
    EXPECT_EQ(projected.event.rules.maxConsecutiveGames,
              balancedClubPlayRules().maxConsecutiveGames);
}

TEST(EventProjector, projects_active_pairings_as_keep_together_pairs)
{
    NightRecords night;
    night.courts(1).players(6);
    const auto projectedWithout = project(night);
    EXPECT_FALSE(projectedWithout.event.constraints.has_value());

    // The active pairs are given back to front and in reverse order. The result has the smaller id
    // first within each pair and the pairs sorted, so it does not depend on how they were entered.
    // The third pairing has an end time.
    night.pairing("p04", "p03").pairing("p02", "p01").pairing("p05", "p06", kEvening + kMinute);
    night.leave("p04", kEvening + 20 * kMinute);
    const auto projected = project(night);
    ASSERT_TRUE(projected.event.constraints.has_value());
    const auto& pairs = projected.event.constraints->keepTogetherPairs;
    ASSERT_EQ(pairs.size(), 2u); // the ended pairing projects nothing
    EXPECT_EQ(pairs[0].player1Id, "p01");
    EXPECT_EQ(pairs[0].player2Id, "p02");
    // A pair whose partner has gone still projects.
    EXPECT_EQ(pairs[1].player1Id, "p03");
    EXPECT_EQ(pairs[1].player2Id, "p04");

    // Only ended pairings: no constraints at all, not an empty list.
    NightRecords ended;
    ended.courts(1).players(2).pairing("p01", "p02", kEvening + kMinute);
    EXPECT_FALSE(project(ended).event.constraints.has_value());
}

TEST(EventProjector, refuses_a_skill_level_outside_one_to_ten_and_is_repeatable)
{
    NightRecords night;
    // Only the third player breaks the rule: 3 and 7 are in range, 11 is not. One such level
    // refuses the whole projection.
    night.courts(1).players({3, 7, 11});
    const auto refused = runtime::projectSnapshot(night.build());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::MATCHING_REQUEST_FAILED);
    EXPECT_EQ(refused.error().message, "skill level must be an integer from 1 to 10");

    NightRecords busy;
    busy.courts(2).players(8).pairing("p01", "p02");
    busy.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 15 * kMinute);
    busy.game("c2", {"p05", "p06"}, {"p07", "p08"}, kEvening + 20 * kMinute);
    // The records are built and projected afresh each time, so equal results show that the
    // projection depends only on its input.
    const auto first = project(busy);
    const auto second = project(busy);
    EXPECT_EQ(first.event.players.size(), second.event.players.size());
    for (std::size_t index = 0; index < first.event.players.size(); ++index) {
        const auto& a = first.event.players[index];
        const auto& b = second.event.players[index];
        EXPECT_EQ(a.id, b.id);
        // Compared exactly, without a tolerance, because the same input must give the same sum to
        // the last bit.
        EXPECT_EQ(a.session.playingSeconds, b.session.playingSeconds);
        EXPECT_EQ(a.session.consecutiveGames, b.session.consecutiveGames);
        EXPECT_EQ(a.session.groups.size(), b.session.groups.size());
    }
}

// Players going away after the present round are presented as away for the request only.
TEST(EventProjector, presents_players_as_paused_for_the_request)
{
    NightRecords night;
    night.courts(2).players(8);
    night.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening + 50 * kMinute);
    // p01 is on court and p05 is free. Both must come out as PAUSED, so the request's list wins
    // over a running game, while p06, who is not listed, stays available.
    night.snapshot().pausedPlayerIds = {"p01", "p05"};
    const auto projected = project(night);
    EXPECT_EQ(playerOf(projected, "p01").status, PlayerStatus::PAUSED);
    EXPECT_EQ(playerOf(projected, "p05").status, PlayerStatus::PAUSED);
    EXPECT_FALSE(playerOf(projected, "p05").availableSince.has_value());
    EXPECT_EQ(playerOf(projected, "p06").status, PlayerStatus::AVAILABLE);
}
