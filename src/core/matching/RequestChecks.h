#pragma once

#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"

#include <optional>
#include <string_view>

namespace qv::matching {

// The checks a matching request passes before its snapshot is projected, in their fixed order;
// the first failure decides. Each includes snapshot validation at its place in that order.

// Round generation: a running, timer-based event; a valid snapshot; a selection naming only
// this event's courts and the snapshot's players, each once.
Result<void> checkRoundRequest(const MatchingSnapshot& snapshot,
                               const std::optional<RoundSelection>& selection);

// Match generation: a running, game-based event with the court assigned to it; a valid snapshot.
Result<void> checkMatchRequest(const MatchingSnapshot& snapshot, std::string_view courtId);

// Validation of a proposed game: a running event; a policy of distinct relaxable priorities;
// a valid snapshot.
Result<void> checkValidationRequest(const MatchingSnapshot& snapshot,
                                    const std::optional<ValidationPolicy>& policy);

// Explanation of a proposed game: a running event; a valid snapshot.
Result<void> checkExplanationRequest(const MatchingSnapshot& snapshot);

} // namespace qv::matching
