/*
 * Creates games and moves them through their lifecycle. Each transition checks the instant, the
 * state and the time order before it copies the game and changes the copy, so a refused step
 * leaves the caller's game as it was. Results are set and cleared separately, once the game is
 * finished; no function here leads out of FINISHED or CANCELLED.
 */
#include "Game.h"

namespace qv::domain {
namespace {

Result<void> requireNoResultUnlessFinished(const Game& game)
{
    if (game.status != GameStatus::FINISHED && game.result)
        return ruleError("only a finished game can contain a result");
    return success();
}

} // namespace

Result<Game> createGame(const NewGame& input)
{
    if (auto id = requireId(IdentifierKind::Game, input.id); !id)
        return id.error();
    if (auto event = requireId(IdentifierKind::Event, input.eventId); !event)
        return event.error();
    if (auto court = requireId(IdentifierKind::Court, input.courtId); !court)
        return court.error();
    auto teams = validateTeams(input.format, input.teams);
    if (!teams)
        return teams.error();
    if (auto created = requireInstant(input.createdAt); !created)
        return created.error();

    // startedAt stays empty here, and cancelGame uses that to choose which instant to measure
    // from.
    Game game;
    game.id = input.id;
    game.eventId = input.eventId;
    game.courtId = input.courtId;
    game.format = input.format;
    // Takes the teams that validateTeams returned, not the input's.
    game.teams = std::move(teams).value();
    game.status = GameStatus::CREATED;
    game.createdAt = input.createdAt;
    return game;
}

Result<Game> startGame(const Game& game, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    // Runs before the status check, so a created game that carries a result is refused for the
    // result, not started with it.
    if (auto noResult = requireNoResultUnlessFinished(game); !noResult)
        return noResult.error();
    if (game.status != GameStatus::CREATED)
        return ruleError("only a created game can be started");
    if (at < game.createdAt)
        return ruleError("game cannot start before it was created");
    Game started = game;
    started.status = GameStatus::PLAYING;
    started.startedAt = at;
    return started;
}

Result<Game> finishGame(const Game& game, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    if (auto noResult = requireNoResultUnlessFinished(game); !noResult)
        return noResult.error();
    // The startedAt test guards the dereference below: a PLAYING record without a start instant is
    // refused here.
    if (game.status != GameStatus::PLAYING || !game.startedAt)
        return ruleError("only a playing game can be finished");
    if (at < *game.startedAt)
        return ruleError("game cannot finish before it started");
    Game finished = game;
    finished.status = GameStatus::FINISHED;
    finished.finishedAt = at;
    return finished;
}

Result<Game> cancelGame(const Game& game, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    if (auto noResult = requireNoResultUnlessFinished(game); !noResult)
        return noResult.error();
    if (game.status != GameStatus::CREATED && game.status != GameStatus::PLAYING)
        return ruleError("only a created or playing game can be cancelled");
    // A playing game is measured from its start, a created one from its creation. Created at 100
    // and started at 200, a game cannot be cancelled at 150; had it not started, it could.
    if (at < game.startedAt.value_or(game.createdAt))
        return ruleError("game cannot be cancelled before its current lifecycle");
    Game cancelled = game;
    cancelled.status = GameStatus::CANCELLED;
    cancelled.cancelledAt = at;
    return cancelled;
}

Result<Game> recordGameResult(const Game& game, const GameResult& result)
{
    if (game.status != GameStatus::FINISHED)
        return ruleError("only a finished game can have its result changed");
    auto valid = validateGameResult(result);
    if (!valid)
        return valid.error();
    Game recorded = game;
    // Replaces any earlier result; the status and instants stay.
    recorded.result = std::move(valid).value();
    return recorded;
}

Result<Game> clearGameResult(const Game& game)
{
    if (game.status != GameStatus::FINISHED)
        return ruleError("only a finished game can have its result changed");
    // Clearing a game that has no result succeeds and returns an equal copy.
    Game cleared = game;
    cleared.result.reset();
    return cleared;
}

} // namespace qv::domain
