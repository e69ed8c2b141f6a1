#pragma once

#include "matching/engine/CandidatePool.h"
#include "matching/engine/CandidateView.h"
#include "matching/engine/EngineContext.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/Relaxation.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::matching {

// The candidates of one pool with what the search needs to know about each: its violations,
// its score apart from court variety, and its key. Violations are worked out once for all
// candidates; scores and keys on first use.
//
// The courts a search fills are available and of the event's format, so the court checks of
// validation cannot fail for them: a candidate's violations are the same on every such court
// and in every pass, and only whether they are relaxed changes.
class CandidateSet
{
public:
    CandidateSet(const EngineContext& context, std::vector<std::size_t> pool, MatchFormat format);

    CandidateSet(const CandidateSet&) = delete;
    CandidateSet& operator=(const CandidateSet&) = delete;

    [[nodiscard]] const EngineContext& context() const { return m_context; }
    [[nodiscard]] const std::vector<std::size_t>& pool() const { return m_pool; }
    [[nodiscard]] std::size_t size() const { return m_candidates.size(); }
    [[nodiscard]] const PoolCandidate& candidate(std::size_t index) const
    {
        return m_candidates[index];
    }
    // Snapshot indices of the candidate's players, in candidate order.
    [[nodiscard]] std::size_t playerAt(std::size_t index, std::size_t place) const
    {
        return m_pool[m_candidates[index].places[place]];
    }

    [[nodiscard]] bool validUnder(std::size_t index, PrioritySet relaxed) const
    {
        return m_required[index].within(relaxed);
    }
    [[nodiscard]] const std::vector<Violation>& violations(std::size_t index) const
    {
        return m_violations[index];
    }
    // The candidate's violation codes, one bit per code.
    [[nodiscard]] std::uint32_t violationCodes(std::size_t index) const { return m_codes[index]; }

    // The score of every component but court variety.
    const CandidateScore& baseScore(std::size_t index);
    // Court variety of every candidate for one court (100 each while the rule is off).
    std::vector<double> courtVarieties(std::string_view courtId) const;
    double courtVariety(std::size_t index, std::string_view courtId);
    const std::string& key(std::size_t index);
    // Compares two candidates' keys by code units (negative when the first is smaller).
    int compareKeys(std::size_t first, std::size_t second);
    // True when the candidate keys of this set order like their packed ranks (see below).
    [[nodiscard]] bool hasPackedKeys() const { return !m_packedKeys.empty(); }
    [[nodiscard]] std::uint64_t packedKey(std::size_t index) const { return m_packedKeys[index]; }

    // The candidate as a view for the validator and scorer; `storage` must outlive the view.
    CandidateView view(std::size_t index, std::array<Place, 4>& storage) const;
    [[nodiscard]] Candidate toCandidate(std::size_t index) const;

    // The engine's proposal of the candidate for a court, validated again for that court under
    // the pass's relaxed priorities, with its score and reasons.
    MatchProposal proposal(std::size_t index, std::string_view courtId, PrioritySet relaxed);

private:
    void packKeys();

    const EngineContext& m_context;
    MatchFormat m_format;
    std::vector<std::size_t> m_pool;
    std::vector<PoolCandidate> m_candidates;
    std::vector<std::vector<Violation>> m_violations;
    // The priorities that must be relaxed for the candidate to be valid; ABSOLUTE never is.
    std::vector<PrioritySet> m_required;
    std::vector<std::uint32_t> m_codes;
    std::vector<CandidateScore> m_baseScores;
    std::vector<bool> m_scored;
    std::vector<std::string> m_keys;
    // When every pool id is printable ASCII of one length, a key's fields line up in every key,
    // so keys order like the tuple of their players' ranks (sorted), then their team keys'
    // ranks. The ranks are packed into one integer per candidate.
    std::vector<std::uint64_t> m_packedKeys;
};

} // namespace qv::matching
