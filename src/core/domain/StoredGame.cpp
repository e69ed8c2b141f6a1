/*
 * Turns a stored row back into a Game. The status and format texts are parsed first, then the
 * instants and result are checked against the status, and only a consistent row is replayed
 * through createGame and the transitions its instants call for. A failed check returns at once and
 * a failed step stops the replay, so the caller gets the first error met.
 */
#include "StoredGame.h"

#include <array>

namespace qv::domain {
namespace {

enum class Presence
{
    Absent,
    Required,
    Optional
};

struct InstantField
{
    std::string_view name;
    std::optional<Instant> value;
};

// Which lifecycle instants each status has: startedAt, finishedAt, cancelledAt.
std::array<Presence, 3> instantRules(GameStatus status)
{
    switch (status) {
    case GameStatus::CREATED:
        return {Presence::Absent, Presence::Absent, Presence::Absent};
    case GameStatus::PLAYING:
        return {Presence::Required, Presence::Absent, Presence::Absent};
    case GameStatus::FINISHED:
        return {Presence::Required, Presence::Required, Presence::Absent};
    // A game can be cancelled before or after it starts, so startedAt may be present or missing;
    // checkInstants accepts both because it tests only for Required and Absent.
    case GameStatus::CANCELLED:
        return {Presence::Optional, Presence::Absent, Presence::Required};
    }
    return {};
}

Result<void> checkInstants(const StoredGame& stored, GameStatus status)
{
    const std::array<InstantField, 3> fields{{
        {"startedAt", stored.startedAt},
        {"finishedAt", stored.finishedAt},
        {"cancelledAt", stored.cancelledAt},
    }};
    const auto rules = instantRules(status);
    // The two arrays share one order, so rules.at(i) must describe fields.at(i).
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& field = fields.at(i);
        if (rules.at(i) == Presence::Required && !field.value)
            return ruleError(std::string(field.name) + " is required for persisted game status");
        if (rules.at(i) == Presence::Absent && field.value) {
            return ruleError(std::string(field.name) + " is not valid for persisted "
                             + std::string(enumName(status)) + " game");
        }
    }
    return success();
}

} // namespace

Result<Game> restoreGame(const StoredGame& stored)
{
    const auto status = enumFromName<GameStatus>(stored.status);
    if (!status)
        return ruleError("unsupported persisted game status: " + stored.status);
    const auto format = enumFromName<EventFormat>(stored.format);
    if (!format)
        return ruleError("unsupported persisted game format: " + stored.format);
    std::optional<GameOutcome> outcome;
    if (stored.resultOutcome) {
        outcome = enumFromName<GameOutcome>(*stored.resultOutcome);
        if (!outcome)
            return ruleError("unsupported persisted game result outcome: " + *stored.resultOutcome);
    }

    if (auto instants = checkInstants(stored, *status); !instants)
        return instants.error();
    // This tests presence, not value: a score of 0 counts, and one score alone is enough.
    const bool hasScore = stored.team1Score || stored.team2Score;
    if (*status != GameStatus::FINISHED && (outcome || hasScore))
        return ruleError("result is not valid for persisted " + stored.status + " game");
    if (hasScore && !outcome)
        return ruleError("result outcome is required when persisted scores exist");

    auto game = createGame(
        {stored.id, stored.eventId, stored.courtId, *format, stored.teams, stored.createdAt});
    // Each step runs only if the one before succeeded, so the first error passes through to the
    // return. A cancelled game with a startedAt goes through create, start and cancel.
    if (game && stored.startedAt)
        game = startGame(*game, *stored.startedAt);
    if (game && stored.finishedAt)
        game = finishGame(*game, *stored.finishedAt);
    if (game && stored.cancelledAt)
        game = cancelGame(*game, *stored.cancelledAt);
    // An outcome gets this far only for FINISHED, so the finish step above has already run.
    if (game && outcome)
        game = recordGameResult(*game, {*outcome, stored.team1Score, stored.team2Score});
    return game;
}

} // namespace qv::domain
