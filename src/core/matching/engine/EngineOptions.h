#pragma once

#include "foundation/Result.h"

namespace qv::matching {

// Limits of the search, fixed when the engine is built. Club nights always use the defaults.
struct EngineOptions
{
    int minimumPoolSize = 8;
    // At most this many players are considered in one search pass.
    int maximumPoolSize = 24;
    // How many matches one beam state is extended with per court.
    int candidatesPerCourt = 50;
    // How many partial rounds survive each court of the beam search.
    int beamWidth = 100;
    // A game's weight in the history halves after this many seconds.
    double historyHalfLifeSeconds = 1800;
};

// The largest pool the search can track: pool members are held in a 64-bit set.
inline constexpr int kMaximumSupportedPoolSize = 64;

// Checks the options; the first bad one fails with INVALID_ENGINE_OPTIONS and a message naming it.
Result<EngineOptions> checkEngineOptions(const EngineOptions& options);

} // namespace qv::matching
