#pragma once

#include "matching/MatchingSnapshot.h"
#include "matching/engine/EngineSnapshot.h"

namespace qv::matching {

// In timed rounds the next round is prepared while the present one plays, so round
// generation, validation and explanation see the night as it will be at the changeover: every
// PLAYING court becomes AVAILABLE without its current match, and every PLAYING player becomes
// AVAILABLE from now (with no waiting time). Sessions stay as they are, so the game in play
// counts up to now. A game-by-game night is left unchanged.
void applyRoundAheadView(EngineSnapshot& snapshot);

// Keeps only the selected courts and drops the excluded players, for this request only: the
// dropped players also leave the fairness totals.
void applyRoundSelection(EngineSnapshot& snapshot, const RoundSelection& selection);

} // namespace qv::matching
