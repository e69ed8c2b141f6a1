/*
 * Runs operator commands on single games, each in a transaction that authorizes the actor, checks
 * the revision, applies a domain rule, saves the game and advances the event's revision.
 * startAcceptedGame builds a new game and checks it against the whole event state; the other four
 * commands are thin wrappers that pass an Action to change, which loads the stored game and finds
 * its event from it. A failing step returns its error at once, so the save is reached only after
 * the checks pass, and the revision advances only after the save.
 */
#include "Games.h"

#include "domain/ProposalCheck.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"

namespace qv::runtime {

namespace {

// Recasts a domain rule's refusal as INVALID_RUNTIME_STATE, keeping only its message; the rule's
// own code and details are not passed on.
Error transitionFailed(const Error& error)
{
    return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                     error.message.empty() ? std::string("Invalid Game transition.")
                                           : error.message);
}

} // namespace

Result<GameCommandResult> Games::startAcceptedGame(const StartAcceptedGameRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<GameCommandResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto state = EventReader(env).openEventIn(request.eventId, tx);
            if (!state)
                return state.error();
            // The caller must have seen the event's current revision: expecting 4 when the event
            // stands at 5 is refused before anything is written.
            if (state->revision != request.expectedRevision)
                return staleRevision(request.expectedRevision, state->revision);
            // One clock reading serves both the creation and the start of the game.
            const domain::Instant now = env.now();
            auto game = domain::createGame(
                {request.id, request.eventId, request.courtId, request.format, request.teams, now});
            if (!game)
                return transitionFailed(game.error());
            // Started games are checked against the event like accepted proposals, so a game can
            // never put a player on two courts or two games on one court.
            const domain::ProposalCheckContext context{state->event,
                                                       state->players,
                                                       state->courts,
                                                       state->eventCourts,
                                                       state->attendance,
                                                       state->games};
            // The context holds the games as stored. The new one is not among them yet, so it
            // cannot clash with itself.
            if (auto violation = domain::checkGame(context, *game))
                return Error::of(
                    ErrorCode::PROPOSAL_INVALID,
                    violation->message,
                    Json{{"reasonCode", std::string(domain::enumName(violation->code))}});
            auto started = domain::startGame(*game, now);
            if (!started)
                return transitionFailed(started.error());
            if (auto saved = store.games.save(*started, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, request.eventId, state->revision, tx);
            if (!next)
                return next.error();
            GameCommandResult result;
            result.revision = *next;
            result.game = std::move(*started);
            return result;
        });
}

Result<GameCommandResult> Games::finishGame(const GameRequest& request,
                                            const std::optional<domain::GameResult>& result) const
{
    return change(request, Action::FINISH, result);
}

Result<GameCommandResult> Games::recordResult(const GameRequest& request,
                                              const domain::GameResult& result) const
{
    return change(request, Action::RECORD, result);
}

Result<GameCommandResult> Games::clearResult(const GameRequest& request) const
{
    return change(request, Action::CLEAR, std::nullopt);
}

Result<GameCommandResult> Games::cancelGame(const GameRequest& request) const
{
    return change(request, Action::CANCEL, std::nullopt);
}

// Shared path of the four commands on an existing game. RECORD reads result without testing it, so
// its caller must pass one, as recordResult does. CLEAR and CANCEL ignore it.
Result<GameCommandResult> Games::change(const GameRequest& request,
                                        Action action,
                                        const std::optional<domain::GameResult>& result) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<GameCommandResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            // The game is read first because the request names no event; the event and the
            // revision to check both come from game.eventId.
            auto stored = store.games.findById(request.gameId, tx);
            if (!stored)
                return stored.error();
            if (!stored->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Game was not found.");
            const domain::Game& game = **stored;
            auto event = findEvent(env, game.eventId, tx);
            if (!event)
                return event.error();
            if (!event->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            auto revision = requireRevision(env, game.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            const domain::Instant now = env.now();
            // Starts as a copy of the stored game, which each case then replaces; the stored
            // object itself is left untouched.
            Result<domain::Game> changed = game;
            switch (action) {
            case Action::FINISH:
                changed = domain::finishGame(game, now);
                // The result is recorded on the finished copy, not on the game as it was stored. A
                // refused result turns changed into an error, so the game is not saved as finished
                // either.
                if (changed && result)
                    changed = domain::recordGameResult(*changed, *result);
                break;
            case Action::RECORD:
                changed = domain::recordGameResult(game, *result);
                break;
            case Action::CLEAR:
                changed = domain::clearGameResult(game);
                break;
            case Action::CANCEL:
                changed = domain::cancelGame(game, now);
                break;
            }
            if (!changed)
                return transitionFailed(changed.error());
            if (auto saved = store.games.save(*changed, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, game.eventId, *revision, tx);
            if (!next)
                return next.error();
            GameCommandResult outcome;
            outcome.revision = *next;
            outcome.game = std::move(*changed);
            return outcome;
        });
}

} // namespace qv::runtime
