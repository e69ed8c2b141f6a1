#pragma once

#include "domain/ProposedRound.h"
#include "foundation/Json.h"
#include "foundation/JsonInput.h"

namespace qv::domain {

// Proposed games and rounds as JSON: a game is {"courtId", "format", "teams": [{"playerIds":
// [...]}, ...], "source"}; a round is {"eventId", "assignments": [games], "unassignedCourtIds",
// "createdAt"}. The stored pending proposal uses the same shapes.
Json toJson(const ProposedGame& game);
Json toJson(const ProposedRound& round);

// Reads a game from outside input, checking the shape only (INVALID_ARGUMENT naming the member
// at fault): whether its teams fit its format is for whoever receives it to judge.
Result<ProposedGame> readProposedGame(const JsonInput& input);

} // namespace qv::domain
