#pragma once

#include "matching/engine/EngineOptions.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/EngineSnapshot.h"

namespace qv::matching {

// The best whole round for the free courts (timed rounds). The relaxation passes run in turn
// until one fills every court; the round with the most matches wins, and among equals the
// least relaxed. When there are more courts than one pool can fill, the search continues on
// the courts still empty with the players not yet placed, pool by pool, until the courts are
// full or no further match is found.
RoundAnswer generateRoundPlan(const EngineSnapshot& snapshot,
                              const EngineOptions& options,
                              DiagnosticSummary* trace);

} // namespace qv::matching
