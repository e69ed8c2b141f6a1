/*
 * Persists games across two tables, one row per game in games and one row per player in
 * game_players. Reading fetches both sets, groups the players into teams and hands the result to
 * domain::restoreGame, which decides whether the parts form a valid game. Saving converts the game
 * to the same stored form and restores it first, then upserts the game row and replaces its player
 * rows. These writes share the caller's transaction, which has to be rolled back if one of them
 * fails, or the game could be left with incomplete teams.
 */
#include "persistence/repositories/GameRepository.h"

#include "domain/StoredGame.h"
#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

#include <map>

namespace qv::persistence {
namespace {

using domain::Game;
using domain::StoredGame;

const std::string kColumns =
    "SELECT id, event_id, court_id, format, status, result_outcome, team1_score, team2_score, "
    "created_at_ms, started_at_ms, finished_at_ms, cancelled_at_ms FROM games";
// The gp alias is needed by listByEvent, which joins games to this text; findById uses the same
// alias in its filter.
const std::string kPlayerColumns =
    "SELECT gp.game_id, gp.team_number, gp.player_id, gp.position FROM game_players gp";

// Carries no position, because the queries sort by it and the order of the rows already expresses
// it.
struct GamePlayer
{
    std::string gameId;
    std::int64_t teamNumber = 1;
    std::string playerId;
};

Result<GamePlayer> gamePlayerFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    GamePlayer player;
    player.gameId = row.text("game_id");
    player.teamNumber = row.integer("team_number");
    player.playerId = row.text("player_id");
    const auto position = row.integer("position");
    // teamsOf uses the team number minus one as an index into two teams, so any value other than 1
    // or 2 must be stopped here. The failed() guard on both checks keeps an earlier read error
    // from being followed by a complaint about a value that was not read.
    if (!row.failed() && player.teamNumber != 1 && player.teamNumber != 2)
        row.failWith("Invalid persisted field team_number: expected 1 or 2.");
    if (!row.failed() && position <= 0)
        row.failWith("Invalid persisted field position: expected positive integer.");
    if (row.failed())
        return row.error();
    return player;
}

// The players arrive ordered by team, then place; each team keeps that order.
domain::Teams teamsOf(const std::vector<GamePlayer>& players)
{
    // Both teams exist from the start, so a game without player rows yields two empty teams, and
    // restoreGame judges whether that is acceptable.
    domain::Teams teams(2);
    for (const auto& player : players)
        teams[static_cast<std::size_t>(player.teamNumber - 1)].playerIds.push_back(player.playerId);
    return teams;
}

// Expects players to belong to this game only and to be sorted by team and position; neither is
// checked here.
Result<Game> gameFromRow(const sqlite::Row& stored, const std::vector<GamePlayer>& players)
{
    RowReader row(stored);
    StoredGame game;
    game.id = row.text("id");
    game.eventId = row.text("event_id");
    game.courtId = row.text("court_id");
    // StoredGame holds format and status as names. Reading them as enumerations first means that
    // an unknown name fails the row before it can reach restoreGame.
    game.format = domain::enumName(row.enumeration<domain::EventFormat>("format"));
    game.status = domain::enumName(row.enumeration<domain::GameStatus>("status"));
    const auto outcome = row.optionalEnumeration<domain::GameOutcome>("result_outcome");
    game.team1Score = row.optionalInteger("team1_score");
    game.team2Score = row.optionalInteger("team2_score");
    game.createdAt = row.nonNegative("created_at_ms");
    game.startedAt = row.optionalNonNegative("started_at_ms");
    game.finishedAt = row.optionalNonNegative("finished_at_ms");
    game.cancelledAt = row.optionalNonNegative("cancelled_at_ms");
    if (row.failed())
        return row.error();
    // Set only after the failed check. A row without an outcome leaves the field empty, and
    // restoreGame weighs that against the status and the scores.
    if (outcome)
        game.resultOutcome = std::string(domain::enumName(*outcome));
    game.teams = teamsOf(players);
    auto restored = domain::restoreGame(game);
    if (!restored)
        return invalidPersistedRow(restored.error());
    return restored;
}

// Flattens a game into the form that gameFromRow also builds, so save can put it through the same
// restoreGame check as a row being read.
StoredGame storedForm(const Game& game)
{
    StoredGame stored;
    stored.id = game.id;
    stored.eventId = game.eventId;
    stored.courtId = game.courtId;
    stored.format = domain::enumName(game.format);
    stored.status = domain::enumName(game.status);
    stored.teams = game.teams;
    stored.createdAt = game.createdAt;
    stored.startedAt = game.startedAt;
    stored.finishedAt = game.finishedAt;
    stored.cancelledAt = game.cancelledAt;
    // A game without a result leaves the outcome and both scores at their defaults.
    if (game.result) {
        stored.resultOutcome = std::string(domain::enumName(game.result->outcome));
        stored.team1Score = game.result->team1Score;
        stored.team2Score = game.result->team2Score;
    }
    return stored;
}

} // namespace

Result<std::optional<Game>> GameRepository::findById(std::string_view id,
                                                     const ReadContext& context)
{
    auto rows =
        m_context.read("games.findById", kColumns + " WHERE id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    // Returns before the second query, as there is no game to attach players to.
    if (rows->empty())
        return std::optional<Game>();
    // The sort order matters for more than looks: teamsOf appends players as they arrive, so it
    // decides each player's place in the team.
    auto playerRows = m_context.query(
        kPlayerColumns + " WHERE gp.game_id = ? ORDER BY gp.team_number, gp.position",
        {std::string(id)},
        context.operation());
    if (!playerRows)
        return playerRows.error();
    auto players = mapRows<GamePlayer>(*playerRows, gamePlayerFromRow);
    if (!players)
        return players.error();
    auto game = gameFromRow(rows->front(), *players);
    if (!game)
        return game.error();
    return std::optional<Game>(std::move(game).value());
}

Result<std::vector<Game>> GameRepository::listByEvent(std::string_view eventId,
                                                      const ReadContext& context)
{
    auto rows = m_context.read("games.listByEvent",
                               kColumns + " WHERE event_id = ? ORDER BY id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    // Every team of the event in one query, grouped by game.
    auto playerRows =
        m_context.query(kPlayerColumns
                            + " JOIN games g ON g.id = gp.game_id WHERE g.event_id = ? "
                              "ORDER BY gp.game_id, gp.team_number, gp.position",
                        {std::string(eventId)},
                        context.operation());
    if (!playerRows)
        return playerRows.error();
    auto players = mapRows<GamePlayer>(*playerRows, gamePlayerFromRow);
    if (!players)
        return players.error();
    std::map<std::string, std::vector<GamePlayer>, std::less<>> byGame;
    // The game id is copied into the map as the key before push_back moves the player. Appending
    // keeps the sorted order of the query within each game.
    for (auto& player : *players)
        byGame[player.gameId].push_back(std::move(player));

    // A named empty list lets the conditional below yield a reference in both cases, so a game's
    // players are not copied.
    static const std::vector<GamePlayer> kNoPlayers;
    std::vector<Game> games;
    games.reserve(rows->size());
    for (const auto& row : *rows) {
        // The id is looked up directly because it is needed before gameFromRow runs. If it is
        // missing or not text, the game gets no players and gameFromRow deals with the bad column
        // itself.
        const sqlite::Value* id = row.find("id");
        const auto* gameId = id != nullptr ? sqlite::textOf(*id) : nullptr;
        const auto found = gameId != nullptr ? byGame.find(*gameId) : byGame.end();
        auto game = gameFromRow(row, found != byGame.end() ? found->second : kNoPlayers);
        // One row that cannot be restored fails the whole list; it is not skipped.
        if (!game)
            return game.error();
        games.push_back(std::move(game).value());
    }
    return games;
}

Result<void> GameRepository::save(const Game& game, const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("games.save", transaction); !begun)
        return begun;
    // A game is written only when it rebuilds to itself: teams that fit the format, and a
    // status, instants and result that its transitions could have produced.
    auto valid = domain::restoreGame(storedForm(game));
    if (!valid)
        return asPersistenceError(valid.error());
    // Stays empty for a game without a result, as do both scores bound below.
    std::optional<std::string> outcome;
    if (valid->result)
        outcome = std::string(domain::enumName(valid->result->outcome));
    // An existing game keeps its created_at_ms, which is missing from the update clause; the other
    // columns apart from the id take the new values.
    auto saved = m_context.run(
        "INSERT INTO games (id, event_id, court_id, format, status, result_outcome, team1_score, "
        "team2_score, created_at_ms, started_at_ms, finished_at_ms, cancelled_at_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET event_id = excluded.event_id, "
        "court_id = excluded.court_id, format = excluded.format, status = excluded.status, "
        "result_outcome = excluded.result_outcome, team1_score = excluded.team1_score, "
        "team2_score = excluded.team2_score, started_at_ms = excluded.started_at_ms, "
        "finished_at_ms = excluded.finished_at_ms, cancelled_at_ms = excluded.cancelled_at_ms",
        {valid->id,
         valid->eventId,
         valid->courtId,
         std::string(domain::enumName(valid->format)),
         std::string(domain::enumName(valid->status)),
         sqlText(outcome),
         sqlInteger(valid->result ? valid->result->team1Score : std::nullopt),
         sqlInteger(valid->result ? valid->result->team2Score : std::nullopt),
         valid->createdAt,
         sqlInteger(valid->startedAt),
         sqlInteger(valid->finishedAt),
         sqlInteger(valid->cancelledAt)},
        transaction);
    if (!saved)
        return saved.error();
    // Clearing all player rows first means that removed, swapped or reordered players leave
    // nothing behind. It follows the upsert, so the game row already exists when its players are
    // inserted.
    if (auto cleared =
            m_context.run("DELETE FROM game_players WHERE game_id = ?", {valid->id}, transaction);
        !cleared)
        return cleared.error();
    // Turns indexes from zero into numbers from one, matching what gamePlayerFromRow accepts.
    // Teams [a, b] and [c, d] become a at team 1 position 1, b at 1/2, c at 2/1 and d at 2/2.
    for (std::size_t team = 0; team < valid->teams.size(); ++team) {
        const auto& playerIds = valid->teams[team].playerIds;
        for (std::size_t place = 0; place < playerIds.size(); ++place) {
            auto inserted = m_context.run(
                "INSERT INTO game_players (game_id, team_number, player_id, position) "
                "VALUES (?, ?, ?, ?)",
                {valid->id,
                 static_cast<std::int64_t>(team + 1),
                 playerIds[place],
                 static_cast<std::int64_t>(place + 1)},
                transaction);
            if (!inserted)
                return inserted.error();
        }
    }
    return success();
}

} // namespace qv::persistence
