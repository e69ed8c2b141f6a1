#pragma once

#include "domain/Game.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::domain {

// A game as the store holds it, with its closed values still as text.
struct StoredGame
{
    std::string id;
    std::string eventId;
    std::string courtId;
    std::string format;
    std::string status;
    Teams teams;
    Instant createdAt = 0;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<Instant> cancelledAt;
    std::optional<std::string> resultOutcome;
    std::optional<std::int64_t> team1Score;
    std::optional<std::int64_t> team2Score;
};

// Rebuilds a stored game through the same transitions that made it, so that a row whose
// status, instants and result disagree is refused rather than used:
//   CREATED   no instants, no result
//   PLAYING   startedAt only, no result
//   FINISHED  startedAt and finishedAt; a result is optional, but scores need an outcome
//   CANCELLED cancelledAt, startedAt optional, no result
Result<Game> restoreGame(const StoredGame& stored);

} // namespace qv::domain
