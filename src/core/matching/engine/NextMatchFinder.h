#pragma once

#include "matching/engine/EngineOptions.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/EngineSnapshot.h"

#include <string_view>

namespace qv::matching {

// The best match for one free court (game-by-game play). Every valid candidate of the pool is
// scored; the first relaxation pass that makes any candidate valid decides.
MatchAnswer findNextMatch(const EngineSnapshot& snapshot,
                          std::string_view courtId,
                          const EngineOptions& options,
                          DiagnosticSummary* trace);

} // namespace qv::matching
