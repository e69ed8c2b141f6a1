#pragma once

#include "domain/Game.h"
#include "domain/GameResult.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::runtime {

struct GameRequest
{
    std::string actorUserId;
    std::string gameId;
    std::int64_t expectedRevision = 0;
};

struct StartAcceptedGameRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    std::string id;
    std::string courtId;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    domain::Teams teams;
};

struct GameCommandResult : CommandOutcome
{
    domain::Game game;
};

// Games one by one (OPERATE_EVENT): start an accepted game, finish it with or without a result,
// change or clear the result of a finished game, cancel a game not yet finished. Each command
// checks the revision of the game's event and advances it by one; the event's status is not
// looked at. Failures: NOT_FOUND "The Game was not found." / "The Event was not found.",
// STALE_REVISION, INVALID_RUNTIME_STATE with the game rule's message ("Invalid Game
// transition." when it has none).
class Games
{
public:
    explicit Games(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Creates the game and starts it at once. It must fit the event as it stands, like an
    // accepted proposal: PROPOSAL_INVALID with the check's message otherwise (a player already on
    // court, a court in use, a player not checked in).
    Result<GameCommandResult> startAcceptedGame(const StartAcceptedGameRequest& request) const;
    Result<GameCommandResult>
    finishGame(const GameRequest& request,
               const std::optional<domain::GameResult>& result = std::nullopt) const;
    Result<GameCommandResult> recordResult(const GameRequest& request,
                                           const domain::GameResult& result) const;
    Result<GameCommandResult> clearResult(const GameRequest& request) const;
    Result<GameCommandResult> cancelGame(const GameRequest& request) const;

private:
    enum class Action
    {
        FINISH,
        RECORD,
        CLEAR,
        CANCEL
    };
    Result<GameCommandResult> change(const GameRequest& request,
                                     Action action,
                                     const std::optional<domain::GameResult>& result) const;

    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
