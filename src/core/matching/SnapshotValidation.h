#pragma once

#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"

namespace qv::matching {

// Checks that the records of a snapshot fit together before they are projected: the instant,
// the event's lifecycle, pairings, event courts, attendance and games, in that order. The first
// failure is returned as INVALID_SNAPSHOT with a message naming what is wrong.
Result<void> validateSnapshot(const MatchingSnapshot& snapshot);

} // namespace qv::matching
