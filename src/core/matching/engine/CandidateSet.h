#pragma once

#include "foundation/Assert.h"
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

// Each pool player's games on one court, by pool position (a negative count as 0). Court
// variety only depends on a candidate's total games on the court, so while the counts are
// small enough to add exactly in double precision, the court variety of every total a candidate
// can have is worked out once (`varietyByTotal`, empty otherwise).
struct CourtAppearances
{
    std::vector<std::int64_t> counts;
    std::vector<double> varietyByTotal;
};

// The candidates of one pool with what the search needs to know about each: which rules it
// breaks, its score apart from court variety, and its key. Which rules are broken is worked out
// once for all candidates; scores and keys on first use.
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
    // The candidate's violations in full (worked out again on each call: only a search that
    // found nothing asks).
    [[nodiscard]] std::vector<Violation> violations(std::size_t index) const;
    // The candidate's violation codes, one bit per code.
    [[nodiscard]] std::uint32_t violationCodes(std::size_t index) const { return m_codes[index]; }

    [[nodiscard]] MatchFormat format() const { return m_format; }
    // How many groups (sets of players) the candidates form, and the group that a set of pool
    // players, given as bits of pool positions, forms. Every set of the group size is a group.
    [[nodiscard]] std::size_t groupCount() const { return m_groupPenalties.size(); }
    [[nodiscard]] std::uint32_t groupOf(std::uint64_t members) const
    {
        return m_groupByRank[memberRank(members)];
    }
    // The group of the set of pool players whose rank (see memberRank) is given, and a
    // member's share of that rank: (position choose place), places counted from 1.
    [[nodiscard]] std::uint32_t groupOfRank(std::size_t rank) const { return m_groupByRank[rank]; }
    static std::size_t rankShare(std::size_t position, std::size_t place);

    // The score of every component but court variety, worked out on first use.
    const CandidateScore& baseScore(std::size_t index);
    // The same for a candidate whose base score has been worked out already.
    [[nodiscard]] const CandidateScore& knownBaseScore(std::size_t index) const
    {
        QV_ASSERT(m_scored[index]);
        return m_baseScores[index].score;
    }
    // Each pool player's games on a court, by pool position, and a candidate's court variety
    // from them (100 while the rule is off).
    [[nodiscard]] CourtAppearances appearancesOn(std::string_view courtId) const;
    [[nodiscard]] double courtVariety(std::size_t index, const CourtAppearances& appearances) const;
    [[nodiscard]] const std::string& key(std::size_t index) const;
    [[nodiscard]] const std::string& knownKey(std::size_t index) const { return key(index); }
    // Compares two candidates' keys by code units (negative when the first is smaller).
    [[nodiscard]] int compareKeys(std::size_t first, std::size_t second) const;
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
    // A group's penalty counts the games its players recorded under the group's exact key (its
    // ids, sorted, joined with ":"). When no pool id holds ":", a key names the players it
    // joins, so only groups that some pool player's history names can have played together:
    // every other group's penalty is 0, set here without building its key.
    void presetUnplayedGroups();
    void packKeys();
    // The combinatorial rank of a set of pool positions: the sum over its members, lowest
    // first, of (position choose place), places counted from 1.
    static std::size_t memberRank(std::uint64_t members);

    const EngineContext& m_context;
    MatchFormat m_format;
    std::vector<std::size_t> m_pool;
    SearchVector<PoolCandidate> m_candidates;
    // The priorities that must be relaxed for the candidate to be valid; ABSOLUTE never is.
    SearchVector<PrioritySet> m_required;
    SearchVector<std::uint32_t> m_codes;
    // A score's place, left unset until the score is worked out (most candidates of a large
    // night are scored, but clearing megabytes first would cost more than it saves).
    struct ScoreSlot
    {
        ScoreSlot() {} // not `= default`: that would clear the score
        union {
            CandidateScore score;
        };
    };
    SearchVector<ScoreSlot> m_baseScores;
    // Each group's penalty, shared by its splits; NaN until worked out.
    SearchVector<double> m_groupPenalties;
    // Groups by the rank of their set of players among all sets of that size.
    SearchVector<std::uint32_t> m_groupByRank;
    SearchVector<bool> m_scored;
    mutable std::vector<std::string> m_keys; // built on first use
    // When every pool id is printable ASCII of one length, a key's fields line up in every key,
    // so keys order like the tuple of their players' ranks (sorted), then their team keys'
    // ranks. The ranks are packed into one integer per candidate.
    SearchVector<std::uint64_t> m_packedKeys;
};

} // namespace qv::matching
