#pragma once

#include "matching/engine/EngineContext.h"
#include "matching/engine/SearchMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::matching {

// Players who may be selected: the AVAILABLE players, minus every one whose keep-together
// partner is not available (or not in the snapshot), sorted by id. A pair with one partner away
// therefore keeps the other out too, until the pairing ends.
std::vector<std::size_t> eligiblePlayers(const EngineContext& context);

// The pool a search draws its matches from: at most `maximumPoolSize` players, the most owed
// first (fairness debt, then time waited, then fewest games in a row, then id), with players
// bound by a keep-together pair or a REQUIRED relationship taken together. A bound group that
// does not fit pushes out the lowest-ranked unbound players when there are enough of them.
// Returns snapshot indices in rank order.
std::vector<std::size_t> selectPool(const EngineContext& context,
                                    std::span<const std::size_t> eligible,
                                    std::size_t maximumPoolSize);

// A candidate drawn from the pool, by pool positions: players in candidate order (team 1's,
// then team 2's in doubles), the group it belongs to (its set of players) and that set as bits.
struct PoolCandidate
{
    std::array<std::uint8_t, 4> places{};
    std::uint8_t size = 0;
    std::uint32_t group = 0;
    std::uint64_t members = 0;
};

// Every pair (singles) or every four players with their three team splits (doubles), in
// lexicographic order of their pool positions.
SearchVector<PoolCandidate> buildCandidates(std::size_t poolSize, MatchFormat format);

} // namespace qv::matching
