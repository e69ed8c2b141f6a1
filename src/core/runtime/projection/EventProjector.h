#pragma once

#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"
#include "matching/engine/EngineSnapshot.h"

namespace qv::runtime {

// Projects the stored records of a night into what the engine works on: who is available and
// since when, how long everyone has played, with and against whom, on which courts, how many
// games in a row, and which players stay together. A pure function of the records and `now`:
// the same snapshot always gives the same engine snapshot, field for field and in order.
//
// Only games that have started count (playing, finished, and cancelled after starting); a game
// that was created but never started changes nothing.
//
// The snapshot must have passed validation. The one failure left is a player whose skill
// level is not 1 to 10 (MATCHING_REQUEST_FAILED "skill level must be an integer from 1 to 10"),
// which stored players never have.
Result<matching::EngineSnapshot> projectSnapshot(const matching::MatchingSnapshot& snapshot);

} // namespace qv::runtime
