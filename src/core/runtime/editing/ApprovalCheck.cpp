/*
 * Puts a draft through three checks and stops at the first failure: the structure of its round,
 * the number of matches, then the full draft validation, whose answer is returned unchanged.
 */
#include "ApprovalCheck.h"

#include "domain/ProposedRound.h"
#include "runtime/proposals/ProposalRules.h"
#include "runtime/proposals/RoundDraftValidation.h"

namespace qv::runtime {

Result<std::vector<std::string>> checkApproval(const services::ServiceEnvironment& environment,
                                               MatchingExecutor& executor,
                                               const EventState& state,
                                               const diagnostics::OperationContext& operation,
                                               DraftValidationFacts* facts)
{
    // The caller must have made sure that a pending proposal exists; it is dereferenced without a
    // test.
    const domain::PendingProposal& draft = *state.pendingProposal;
    const domain::ProposedRound* round = draft.round();
    // A draft without a round is turned into a failed structure check, so the code after the next
    // block can use `round` without testing for null.
    Result<domain::ProposedRound> structure =
        round ? domain::validateProposedRound(*round)
              : Result<domain::ProposedRound>(Error::of(ErrorCode::PROPOSAL_INVALID));
    if (!structure) {
        const std::string& message = structure.error().message;
        // The null test gives a draft without a round the general text, whatever message the bare
        // error above carries.
        return Error::of(ErrorCode::PROPOSAL_INVALID,
                         message.empty() || round == nullptr
                             ? std::string("The draft contains invalid assignments.")
                             : message,
                         Json{{"reasonCode", "INVALID_ROUND_STRUCTURE"}});
    }
    if (auto counted = checkRequiredMatchCount(state, round->assignments.size()); !counted)
        return counted.error();
    return RoundDraftValidation(environment, executor).validate(state, draft, operation, facts);
}

} // namespace qv::runtime
