#pragma once

#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"
#include "runtime/EventState.h"
#include "runtime/editing/EditingEnvelope.h"

#include <cstdint>
#include <string>
#include <vector>

// The steps approval and the start choice share.
namespace qv::runtime {

// The record of an operator's approval of the pending proposal as the full next round.
domain::RoundCompleteness approvalRecord(const EventState& state, std::int64_t checkedRevision);

// The approved round may start only once the current round is over and the night is in its
// changeover: PROPOSAL_INVALID "The current round must finish before starting changeover or
// another round." (CURRENT_ROUND_PLAYING), INVALID_RUNTIME_STATE "Resume or repair the timer
// before starting the next round." (EVENT_PAUSED or ROUND_NOT_FINISHED).
Result<void> requireChangeover(const EventState& state);

// Starts the approved round at once, in the command's transaction: the session closes, the
// round counts as checked and locked now, and the operator's round start runs without matching
// (the approval check has just validated the draft). An automatic start that was held stays
// held on the new round. A start that holds or skips fails "The approved round could not
// start.".
Result<ProposalEditingResult> startApprovedRound(EditingEnvelope::Step& step,
                                                 const ProposalEditingRequest& request,
                                                 std::vector<CommandWarning> warnings);

// The matching advice of the approval check as command warnings.
std::vector<CommandWarning> adviceWarnings(const std::vector<std::string>& advice);

} // namespace qv::runtime
