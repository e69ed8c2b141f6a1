#pragma once

#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"
#include "matching/engine/EngineResults.h"
#include "runtime/matching/MatchingDecision.h"

namespace qv::runtime {

// Turns the engine's answers into the club's proposal records. Every id must be one of the
// snapshot's and every proposal must pass the proposal rules; otherwise the answer is refused
// as INVALID_ENGINE_RESPONSE naming what is wrong ("Engine returned an unknown Court ID.",
// a proposal rule's message, or "Engine response could not be mapped.").
Result<MatchingDecision> mapMatchAnswer(const matching::MatchingSnapshot& snapshot,
                                        const matching::MatchAnswer& answer);
// A round becomes one proposed round for the event, created at the snapshot's instant, with
// the courts the engine left empty as its unassigned courts.
Result<MatchingDecision> mapRoundAnswer(const matching::MatchingSnapshot& snapshot,
                                        const matching::RoundAnswer& answer);

} // namespace qv::runtime
