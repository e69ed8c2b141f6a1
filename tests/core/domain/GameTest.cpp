/*
 * Pins the rules for team line-ups, the life of a game from created to finished or cancelled, and
 * the result that a finished game may carry. The helpers build on one another: created() feeds
 * playing(), which feeds finished(), with instants 1000, 2000 and 3000. Tests pick the helper for
 * the status they need and apply one more step to it. A result is recorded in a step of its own
 * after finishing, and it can later be replaced or cleared.
 */
#include "domain/Game.h"

#include "RuleAssertions.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// Two teams of two different players, the line-up that fits DOUBLES. Tests also pass it with
// SINGLES to provoke the shape message.
Teams doubles()
{
    return {{{"a", "b"}}, {{"c", "d"}}};
}

// The instant is a parameter so that a test can spell out the limit it probes, as with
// created(1000) started at 999.
Game created(Instant at = 1000)
{
    return createGame({"g-1", "e-1", "c-1", EventFormat::DOUBLES, doubles(), at}).value();
}

// Starts at 2000, which leaves a gap after the creation at 1000. An instant such as 1500 is then
// after creation but before the start.
Game playing()
{
    return *startGame(created(1000), 2000);
}

// Finished but without a result, which is the state that recordGameResult needs.
Game finished()
{
    return *finishGame(playing(), 3000);
}

} // namespace

TEST(Teams, must_match_the_format_and_hold_each_player_once)
{
    const char* shape = "teams do not match the event format";
    const char* twice = "a player cannot occur more than once";
    struct Row
    {
        const char* name;
        EventFormat format;
        Teams teams;
        const char* message; // nullptr: valid
    };
    // Shape covers both the number of teams and the players in each: two teams of one for SINGLES,
    // two teams of two for DOUBLES. The repeated-player rows keep the right shape, so only the
    // repetition can be refused, whether it lies across the teams or inside one.
    const Row rows[] = {
        {"doubles", EventFormat::DOUBLES, doubles(), nullptr},
        {"singles", EventFormat::SINGLES, {{{"a"}}, {{"b"}}}, nullptr},
        {"three on one doubles team",
         EventFormat::DOUBLES,
         {{{"a", "b", "e"}}, {{"c", "d"}}},
         shape},
        {"doubles teams for singles", EventFormat::SINGLES, doubles(), shape},
        {"one team", EventFormat::SINGLES, {{{"a"}}}, shape},
        {"three teams", EventFormat::SINGLES, {{{"a"}}, {{"b"}}, {{"c"}}}, shape},
        {"same player on both teams", EventFormat::DOUBLES, {{{"a", "b"}}, {{"c", "a"}}}, twice},
        {"same player twice in a team", EventFormat::DOUBLES, {{{"a", "a"}}, {{"c", "d"}}}, twice},
        {"blank player", EventFormat::SINGLES, {{{" "}}, {{"b"}}}, "player id must not be blank"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto result = validateTeams(row.format, row.teams);
        if (row.message == nullptr) {
            // Stops here on a refusal, because the next line dereferences the result.
            ASSERT_TRUE(succeeded(result));
            EXPECT_EQ(*result, row.teams) << "order of teams and players is kept";
        } else {
            EXPECT_TRUE(failsWith(result, row.message));
        }
    }
}

TEST(Game, create_start_finish_cancel)
{
    const Game game = created(1000);
    EXPECT_EQ(game.status, GameStatus::CREATED);

    // Starting at the creation instant is allowed; the limit is broken only by an earlier one,
    // such as 999.
    auto started = startGame(game, 1000);
    ASSERT_TRUE(succeeded(started));
    EXPECT_EQ(started->status, GameStatus::PLAYING);
    EXPECT_EQ(started->startedAt, 1000);

    auto done = finishGame(*started, 5000);
    ASSERT_TRUE(succeeded(done));
    EXPECT_EQ(done->status, GameStatus::FINISHED);
    EXPECT_EQ(done->finishedAt, 5000);
    // Finishing does not invent a result; it stays empty until one is recorded.
    EXPECT_FALSE(done->result);

    // The original game can still be cancelled as a created one, because startGame returned a new
    // game and left this one unchanged.
    auto cancelledCreated = cancelGame(game, 1500);
    ASSERT_TRUE(succeeded(cancelledCreated));
    EXPECT_EQ(cancelledCreated->status, GameStatus::CANCELLED);
    EXPECT_EQ(cancelledCreated->cancelledAt, 1500);
    // The game started at 1000, so this cancels it at the earliest instant allowed for a playing
    // game.
    EXPECT_TRUE(succeeded(cancelGame(*started, 1000)));

    EXPECT_TRUE(failsWith(createGame({" ", "e-1", "c-1", EventFormat::DOUBLES, doubles(), 0}),
                          "game id must not be blank"));
    // Creation applies the same team rule as validateTeams, so a game whose teams do not fit its
    // format is refused from the outset.
    EXPECT_TRUE(failsWith(createGame({"g-1", "e-1", "c-1", EventFormat::SINGLES, doubles(), 0}),
                          "teams do not match the event format"));
}

TEST(Game, transitions_refused_with_their_messages)
{
    Game createdWithResult = created();
    // The result is written straight into the field, since recordGameResult refuses a game that is
    // not finished. This builds the contradictory state that the transitions have to reject.
    createdWithResult.result = GameResult{GameOutcome::TEAM_1_WIN, {}, {}};
    Game playingWithResult = playing();
    playingWithResult.result = GameResult{GameOutcome::TEAM_2_WIN, {}, {}};
    const Game cancelled = *cancelGame(created(), 1500);
    const char* resultOnUnfinished = "only a finished game can contain a result";
    struct Row
    {
        const char* name;
        Result<Game> result;
        const char* message;
    };
    // The instant 4000 is later than any the helpers set, so rows using it fail on status or on a
    // stray result. The time rows choose instants just outside the limit, such as 1999 for a start
    // at 2000. Cancelling a playing game at 1500 is refused although it was created at 1000,
    // because its start is the later limit.
    const Row rows[] = {
        {"start before creation",
         startGame(created(1000), 999),
         "game cannot start before it was created"},
        {"start playing", startGame(playing(), 4000), "only a created game can be started"},
        {"start finished", startGame(finished(), 4000), "only a created game can be started"},
        {"start with result", startGame(createdWithResult, 4000), resultOnUnfinished},
        {"finish created", finishGame(created(), 4000), "only a playing game can be finished"},
        {"finish before start",
         finishGame(playing(), 1999),
         "game cannot finish before it started"},
        {"finish with result", finishGame(playingWithResult, 4000), resultOnUnfinished},
        {"cancel finished",
         cancelGame(finished(), 4000),
         "only a created or playing game can be cancelled"},
        {"cancel cancelled",
         cancelGame(cancelled, 4000),
         "only a created or playing game can be cancelled"},
        {"cancel before start",
         cancelGame(playing(), 1500),
         "game cannot be cancelled before its current lifecycle"},
        {"cancel before creation",
         cancelGame(created(1000), 999),
         "game cannot be cancelled before its current lifecycle"},
        {"record on playing",
         recordGameResult(playing(), {GameOutcome::TEAM_1_WIN, {}, {}}),
         "only a finished game can have its result changed"},
        {"clear on cancelled",
         clearGameResult(cancelled),
         "only a finished game can have its result changed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(failsWith(row.result, row.message));
    }
}

TEST(Game, result_rules_in_order)
{
    using O = GameOutcome;
    // The messages are listed in the order in which the test name says the rules apply.
    const char* both = "both team scores are required when recording a score";
    const char* nonNegative = "team scores must be finite non-negative integers";
    const char* equal = "team scores must not be equal";
    const char* agree = "game outcome must agree with the team scores";
    struct Row
    {
        const char* name;
        GameResult result;
        const char* message; // nullptr: valid
    };
    // Scores are optional, but only as a pair. The 1-0 row shows that zero counts as a score and
    // not as a missing one. At 21-21 neither team has won, so the outcome is wrong as well, yet
    // the message about equal scores is the one expected. The row 21 to -1 agrees with a team 1
    // win, which leaves the range rule as the only reason to refuse it.
    const Row rows[] = {
        {"outcome alone", {O::TEAM_2_WIN, {}, {}}, nullptr},
        {"team 1 wins 21-15", {O::TEAM_1_WIN, 21, 15}, nullptr},
        {"team 2 wins 15-21", {O::TEAM_2_WIN, 15, 21}, nullptr},
        {"zero score", {O::TEAM_1_WIN, 1, 0}, nullptr},
        {"only team 1 score", {O::TEAM_1_WIN, 21, {}}, both},
        {"only team 2 score", {O::TEAM_1_WIN, {}, 21}, both},
        {"negative score", {O::TEAM_1_WIN, 21, -1}, nonNegative},
        {"unsafe score", {O::TEAM_1_WIN, kMaxSafeInteger + 1, 3}, nonNegative},
        {"21 all", {O::TEAM_1_WIN, 21, 21}, equal},
        {"team 1 win with 15-21", {O::TEAM_1_WIN, 15, 21}, agree},
        {"team 2 win with 21-15", {O::TEAM_2_WIN, 21, 15}, agree},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Takes a newly finished game for each row, so no earlier result is present.
        auto recorded = recordGameResult(finished(), row.result);
        if (row.message == nullptr) {
            ASSERT_TRUE(succeeded(recorded));
            EXPECT_EQ(recorded->result, row.result);
        } else {
            EXPECT_TRUE(failsWith(recorded, row.message));
        }
    }
}

TEST(Game, a_result_can_be_replaced_and_cleared)
{
    auto first = recordGameResult(finished(), {GameOutcome::TEAM_1_WIN, 21, 10});
    // The new result has no scores although the old one had 21-10. The comparison below would fail
    // if the old scores were merged into it.
    auto replaced = recordGameResult(*first, {GameOutcome::TEAM_2_WIN, {}, {}});
    ASSERT_TRUE(succeeded(replaced));
    EXPECT_EQ(replaced->result, (GameResult{GameOutcome::TEAM_2_WIN, {}, {}}));
    auto cleared = clearGameResult(*replaced);
    ASSERT_TRUE(succeeded(cleared));
    EXPECT_FALSE(cleared->result);
    // Clearing removes only the result; the game stays finished, so a new result may be recorded.
    EXPECT_EQ(cleared->status, GameStatus::FINISHED);
}
