/*
 * Thin entry point that holds one set of checked options and hands each request to the finder, the
 * round planner or the validator. Nothing is stored by a call, so calls need no order once create
 * has succeeded.
 */
#include "MatchingEngine.h"

#include "matching/engine/ConstraintValidator.h"
#include "matching/engine/NextMatchFinder.h"
#include "matching/engine/TimerMatcher.h"

namespace qv::matching {

Result<MatchingEngine> MatchingEngine::create(const EngineOptions& options)
{
    auto checked = checkEngineOptions(options);
    if (!checked)
        return checked.error();
    // Built from the value the check returned, not from the caller's argument.
    return MatchingEngine(*checked);
}

MatchAnswer MatchingEngine::getNextMatch(const EngineSnapshot& snapshot,
                                         std::string_view courtId,
                                         DiagnosticSummary* trace) const
{
    return findNextMatch(snapshot, courtId, m_options, trace);
}

RoundAnswer MatchingEngine::generateRound(const EngineSnapshot& snapshot,
                                          DiagnosticSummary* trace) const
{
    return generateRoundPlan(snapshot, m_options, trace);
}

ValidationResult MatchingEngine::validateMatch(const EngineSnapshot& snapshot,
                                               const MatchProposal& proposal) const
{
    // Only format, players and teams form the candidate; the proposal's reasons play no part in
    // its validation. Its own relaxed priorities are passed on, so a match found under relaxation
    // is judged by the same leniency.
    const Candidate candidate{proposal.format, proposal.players, proposal.teams};
    return validateCandidate(snapshot, candidate, proposal.courtId, proposal.relaxedPriorities);
}

MatchExplanation MatchingEngine::explainMatch(const EngineSnapshot& snapshot,
                                              const MatchProposal& proposal) const
{
    return {proposal.reasons, validateMatch(snapshot, proposal)};
}

} // namespace qv::matching
