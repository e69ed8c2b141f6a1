#pragma once

#include "matching/MatchingSnapshot.h"
#include "matching/engine/EngineSnapshot.h"

#include <optional>
#include <vector>

namespace qv::runtime {

// The keep-together pairs matching must respect: every pairing that has not ended, each with
// the smaller id (by code units) first, sorted by first then second id. A pair whose partner is
// away or gone still counts: it then keeps the other partner out of every proposal.
std::vector<matching::KeepTogetherPair>
keepTogetherPairs(const std::vector<matching::SnapshotPairing>& pairings);

// The engine's constraints: present only when at least one pairing is active.
std::optional<matching::EngineConstraints>
engineConstraints(const std::vector<matching::SnapshotPairing>& pairings);

} // namespace qv::runtime
