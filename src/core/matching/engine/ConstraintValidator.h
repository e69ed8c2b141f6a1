#pragma once

#include "matching/engine/CandidateView.h"
#include "matching/engine/EngineContext.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/Relaxation.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qv::matching {

// Decides whether a candidate may be proposed: lists every rule it breaks, in the fixed code
// order (stable within one code), without regard to relaxation. Rules that need a well-formed
// candidate of known players are only checked for one.
std::vector<Violation> findViolations(const EngineContext& context,
                                      const CandidateView& candidate,
                                      std::optional<std::string_view> courtId);

// Which rules a candidate breaks, without the violations themselves: the priorities that must
// be relaxed for it to be valid (ABSOLUTE never is) and its violation codes, one bit per code.
struct ViolationSummary
{
    PrioritySet required;
    std::uint32_t codes = 0;
};

// Summarises the violations of many candidates of one context, outside any court, reusing its
// scratch space: the same checks as findViolations, without building a message.
class ViolationSummarizer
{
public:
    explicit ViolationSummarizer(const EngineContext& context)
        : m_context(context)
    {}

    ViolationSummary summarize(const CandidateView& candidate);
    // The same for a candidate whose shape cannot be wrong: distinct, known and available
    // players of the event's format, in two teams of two in doubles (as the search draws them
    // from its pool). Only the rules between players are checked; the others cannot fail.
    ViolationSummary summarizeWellFormed(const CandidateView& candidate);

private:
    const EngineContext& m_context;
    std::vector<Place> m_distinct;
};

// Marks the violations whose priority is relaxed; the result is valid when all of them are.
ValidationResult judgeViolations(std::vector<Violation> violations, PrioritySet relaxed);

// A candidate given by ids, resolved against the snapshot of a context.
class ResolvedCandidate
{
public:
    ResolvedCandidate(const EngineContext& context, const Candidate& candidate);

    [[nodiscard]] CandidateView view() const;

private:
    MatchFormat m_format;
    std::vector<Place> m_players;
    bool m_hasTeams = false;
    std::vector<Place> m_team1;
    std::vector<Place> m_team2;
};

// Validates one candidate against a snapshot, optionally for one court, under the given
// relaxed priorities.
ValidationResult validateCandidate(const EngineSnapshot& snapshot,
                                   const Candidate& candidate,
                                   std::optional<std::string_view> courtId,
                                   std::span<const RulePriority> relaxedPriorities);

} // namespace qv::matching
