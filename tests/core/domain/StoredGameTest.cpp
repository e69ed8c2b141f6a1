/*
 * Checks how a stored game row, with its status and format as text, is rebuilt into a domain game.
 * Coherent rows must come back with the matching status and the same instants, and a scored row
 * with its result. Incoherent rows must be refused with an exact message, whether the text is
 * unknown, an instant is missing or surplus, the result does not fit, or the times run backwards.
 */
#include "domain/StoredGame.h"

#include "RuleAssertions.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// Gives a singles row with no start, finish, cancel or result, which is coherent only for CREATED.
// The creation time of 1000 is the floor that later instants are measured against.
StoredGame stored(const char* status)
{
    StoredGame game;
    game.id = "g-1";
    game.eventId = "e-1";
    game.courtId = "c-1";
    game.format = "SINGLES";
    game.status = status;
    game.teams = {{{"a"}}, {{"b"}}};
    game.createdAt = 1000;
    return game;
}

// The three instants share one type, so the compiler cannot catch a swapped order: started,
// finished, cancelled. An empty {} at a call means the instant is absent.
StoredGame withInstants(const char* status,
                        std::optional<Instant> started,
                        std::optional<Instant> finished,
                        std::optional<Instant> cancelled)
{
    StoredGame game = stored(status);
    game.startedAt = started;
    game.finishedAt = finished;
    game.cancelledAt = cancelled;
    return game;
}

} // namespace

TEST(StoredGame, coherent_rows_are_rebuilt_through_the_transitions)
{
    struct Row
    {
        StoredGame game;
        GameStatus status;
    };
    // Cancellation appears twice because it is valid both before a start and after one; startedAt
    // must survive in the second case.
    const Row rows[] = {
        {withInstants("CREATED", {}, {}, {}), GameStatus::CREATED},
        {withInstants("PLAYING", 2000, {}, {}), GameStatus::PLAYING},
        {withInstants("FINISHED", 2000, 3000, {}), GameStatus::FINISHED},
        {withInstants("CANCELLED", {}, {}, 1500), GameStatus::CANCELLED},
        {withInstants("CANCELLED", 2000, {}, 2500), GameStatus::CANCELLED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.game.status);
        auto game = restoreGame(row.game);
        // Must be fatal, because the lines below dereference the result.
        ASSERT_TRUE(succeeded(game));
        EXPECT_EQ(game->status, row.status);
        EXPECT_EQ(game->startedAt, row.game.startedAt);
        EXPECT_EQ(game->finishedAt, row.game.finishedAt);
        EXPECT_EQ(game->cancelledAt, row.game.cancelledAt);
    }

    StoredGame scored = withInstants("FINISHED", 2000, 3000, {});
    // The outcome agrees with the scores, 12 to 21 for the second team; a disagreement would be
    // refused.
    scored.resultOutcome = "TEAM_2_WIN";
    scored.team1Score = 12;
    scored.team2Score = 21;
    auto game = restoreGame(scored);
    ASSERT_TRUE(succeeded(game));
    EXPECT_EQ(game->result, (GameResult{GameOutcome::TEAM_2_WIN, 12, 21}));
}

TEST(StoredGame, incoherent_rows_are_refused)
{
    // A result belongs to a finished game, so an outcome alone is enough to make a PLAYING row
    // incoherent.
    StoredGame resultWhilePlaying = withInstants("PLAYING", 2000, {}, {});
    resultWhilePlaying.resultOutcome = "TEAM_1_WIN";
    // Scores of 21 and 3 would point to a winner, yet the outcome is not derived from them: it has
    // to be stored.
    StoredGame scoresWithoutOutcome = withInstants("FINISHED", 2000, 3000, {});
    scoresWithoutOutcome.team1Score = 21;
    scoresWithoutOutcome.team2Score = 3;
    StoredGame unknownOutcome = withInstants("FINISHED", 2000, 3000, {});
    unknownOutcome.resultOutcome = "DRAW";
    StoredGame unknownFormat = stored("CREATED");
    unknownFormat.format = "TRIPLES";
    // Team one is named the winner with 3 against 21, so each value is valid alone and only their
    // agreement fails.
    StoredGame badScores = withInstants("FINISHED", 2000, 3000, {});
    badScores.resultOutcome = "TEAM_1_WIN";
    badScores.team1Score = 3;
    badScores.team2Score = 21;
    struct Row
    {
        const char* name;
        StoredGame game;
        const char* message;
    };
    // The time rows miss by one millisecond: a start at 999 against creation at 1000, and a finish
    // at 1999 against a start at 2000. The other instants in those rows are coherent, so only the
    // order can be refused.
    const Row rows[] = {
        {"unknown status", stored("PAUSED"), "unsupported persisted game status: PAUSED"},
        {"unknown format", unknownFormat, "unsupported persisted game format: TRIPLES"},
        {"unknown outcome", unknownOutcome, "unsupported persisted game result outcome: DRAW"},
        {"created with start",
         withInstants("CREATED", 2000, {}, {}),
         "startedAt is not valid for persisted CREATED game"},
        {"playing without start",
         withInstants("PLAYING", {}, {}, {}),
         "startedAt is required for persisted game status"},
        {"playing with finish",
         withInstants("PLAYING", 2000, 3000, {}),
         "finishedAt is not valid for persisted PLAYING game"},
        {"finished without finish",
         withInstants("FINISHED", 2000, {}, {}),
         "finishedAt is required for persisted game status"},
        {"finished with cancel",
         withInstants("FINISHED", 2000, 3000, 3000),
         "cancelledAt is not valid for persisted FINISHED game"},
        {"cancelled without cancel",
         withInstants("CANCELLED", 2000, {}, {}),
         "cancelledAt is required for persisted game status"},
        {"cancelled with finish",
         withInstants("CANCELLED", 2000, 3000, 3500),
         "finishedAt is not valid for persisted CANCELLED game"},
        {"result while playing",
         resultWhilePlaying,
         "result is not valid for persisted PLAYING game"},
        {"scores without outcome",
         scoresWithoutOutcome,
         "result outcome is required when persisted scores exist"},
        {"scores disagree", badScores, "game outcome must agree with the team scores"},
        {"started before creation",
         withInstants("PLAYING", 999, {}, {}),
         "game cannot start before it was created"},
        {"finished before start",
         withInstants("FINISHED", 2000, 1999, {}),
         "game cannot finish before it started"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(failsWith(restoreGame(row.game), row.message));
    }
}
