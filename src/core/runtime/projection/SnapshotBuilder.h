#pragma once

#include "matching/MatchingSnapshot.h"
#include "runtime/EventState.h"

#include <string>
#include <vector>

namespace qv::runtime {

// The stored records of one event as matching receives them, with `now` read once from the
// application clock by the caller. Every club player and court is included (matching needs the
// inactive ones for history and fairness), in the order the state holds them.
matching::MatchingSnapshot matchingSnapshotOf(const EventState& state, matching::Instant now);

// For checking a round draft before it is stored or approved: the games still playing are
// presented as finished at `now` (at their start when that is later), as they will be when the
// draft's round begins.
void presentPlayingGamesAsFinished(matching::MatchingSnapshot& snapshot);

// For advice on the next round: players going away or leaving after the present round are
// presented to matching as away, while their records stay as stored.
void presentAsPaused(matching::MatchingSnapshot& snapshot,
                     const std::vector<std::string>& playerIds);

} // namespace qv::runtime
