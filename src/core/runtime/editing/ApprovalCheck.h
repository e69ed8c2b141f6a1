#pragma once

#include "diagnostics/OperationContext.h"
#include "foundation/Result.h"
#include "runtime/EventState.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/proposals/RoundDraftValidation.h"
#include "services/ServiceEnvironment.h"

#include <string>
#include <vector>

namespace qv::runtime {

// What an approved draft must pass, on the event as read inside the approving transaction:
// - a well-formed round: PROPOSAL_INVALID with the rule's message ("The draft contains invalid
//   assignments." when it has none), reasonCode INVALID_ROUND_STRUCTURE;
// - exactly the required number of matches (the required match count's failures);
// - the round draft validation: players going away or leaving, structural and event checks
//   block; matching advice comes back as the answer.
Result<std::vector<std::string>> checkApproval(const services::ServiceEnvironment& environment,
                                               MatchingExecutor& executor,
                                               const EventState& state,
                                               const diagnostics::OperationContext& operation,
                                               DraftValidationFacts* facts = nullptr);

} // namespace qv::runtime
