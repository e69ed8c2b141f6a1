#pragma once

#include "domain/DomainRule.h"
#include "domain/GameResult.h"
#include "domain/Team.h"

#include <optional>
#include <string>

namespace qv::domain {

enum class GameStatus
{
    CREATED,
    PLAYING,
    FINISHED,
    CANCELLED
};

template <>
struct EnumNames<GameStatus>
{
    static constexpr std::array values{
        std::pair{GameStatus::CREATED, std::string_view{"CREATED"}},
        std::pair{GameStatus::PLAYING, std::string_view{"PLAYING"}},
        std::pair{GameStatus::FINISHED, std::string_view{"FINISHED"}},
        std::pair{GameStatus::CANCELLED, std::string_view{"CANCELLED"}},
    };
};

// One game on one court. Status moves CREATED -> PLAYING -> FINISHED, or CREATED/PLAYING ->
// CANCELLED, recording each instant; only a finished game may carry a result.
struct Game
{
    std::string id;
    std::string eventId;
    std::string courtId;
    EventFormat format = EventFormat::DOUBLES;
    Teams teams;
    GameStatus status = GameStatus::CREATED;
    Instant createdAt = 0;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<Instant> cancelledAt;
    std::optional<GameResult> result;

    friend bool operator==(const Game&, const Game&) = default;
};

struct NewGame
{
    std::string id;
    std::string eventId;
    std::string courtId;
    EventFormat format = EventFormat::DOUBLES;
    Teams teams;
    Instant createdAt = 0;
};

// A CREATED game whose teams fit its format.
Result<Game> createGame(const NewGame& input);

// Lifecycle transitions at instant `at`; each returns the changed copy.
Result<Game> startGame(const Game& game, Instant at);
Result<Game> finishGame(const Game& game, Instant at);
Result<Game> cancelGame(const Game& game, Instant at);

// Replace or remove the result of a finished game.
Result<Game> recordGameResult(const Game& game, const GameResult& result);
Result<Game> clearGameResult(const Game& game);

} // namespace qv::domain
