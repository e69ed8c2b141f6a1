#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/PendingProposal.h"
#include "foundation/Result.h"
#include "runtime/EventState.h"
#include "runtime/matching/MatchingExecutor.h"
#include "services/ServiceEnvironment.h"

#include <string>
#include <vector>

namespace qv::runtime {

// What a draft's validation found besides its verdict, for the caller's log.
struct DraftValidationFacts
{
    // Distinct warning codes of all assignments, in order of first appearance.
    std::vector<std::string> warningCodes;
};

// The check every round draft passes before it is stored or approved. It runs inside the
// caller's transaction, on the event state read there, in this order:
// - nobody in the draft is going away or leaving after the present round: PROPOSAL_INVALID
//   "Players going Away or Leaving cannot play in the next round." (reasonCode
//   NEXT_ROUND_PLAYER_UNAVAILABLE, playerIds);
// - with the games still playing taken as finished now, the draft fits the event (courts,
//   players, format): PROPOSAL_INVALID with the rule's message and reasonCode;
// - every assignment passes matching validation. Violations an operator may override are
//   advice on operator-made assignments, on relaxed rules and on keep-together pairs split on
//   purpose; anything else blocks: PROPOSAL_INVALID with the blocking messages joined by "; ".
//   When matching cannot answer, a generated assignment fails the draft ("Matching validation
//   is unavailable. Try again.") and an operator-made one gets the advice "Matching advice
//   unavailable".
// Success answers the distinct advice messages in order of first appearance.
class RoundDraftValidation
{
public:
    RoundDraftValidation(const services::ServiceEnvironment& environment,
                         MatchingExecutor& executor)
        : m_environment(environment)
        , m_executor(executor)
    {}

    Result<std::vector<std::string>> validate(const EventState& state,
                                              const domain::PendingProposal& draft,
                                              const diagnostics::OperationContext& operation,
                                              DraftValidationFacts* facts = nullptr) const;

private:
    const services::ServiceEnvironment& m_environment;
    MatchingExecutor& m_executor;
};

} // namespace qv::runtime
