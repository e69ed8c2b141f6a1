/*
 * Orders candidates by score and then by key, and uses that order to reduce each group of players
 * to its best candidate.
 */
#include "CandidateComparison.h"

#include "foundation/Assert.h"
#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateKey.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qv::matching {

int compareCandidates(const CandidateScore& firstScore,
                      std::string_view firstKey,
                      const CandidateScore& secondScore,
                      std::string_view secondKey)
{
    if (int c = compareScores(firstScore, secondScore))
        return c;
    // The smaller key is better.
    return compareUtf16(secondKey, firstKey);
}

int compareCandidates(const ScoredCandidate& first, const ScoredCandidate& second)
{
    return compareCandidates(first.score, first.key, second.score, second.key);
}

std::vector<Candidate> teamSplits(std::span<const std::string> group)
{
    // Must hold before the splits below index up to group[3].
    QV_ASSERT_MSG(group.size() == 4, "Doubles requires exactly four players");
    const auto split = [&](std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
        return Candidate{MatchFormat::DOUBLES,
                         {group[a], group[b], group[c], group[d]},
                         CandidateTeams{{group[a], group[b]}, {group[c], group[d]}}};
    };
    return {split(0, 1, 2, 3), split(0, 2, 1, 3), split(0, 3, 1, 2)};
}

std::vector<ScoredCandidate> bestSplitPerGroup(std::vector<ScoredCandidate> scored)
{
    std::vector<ScoredCandidate> kept;
    // Holds slots in kept rather than pointers, as kept may reallocate while it grows.
    std::map<std::string, std::size_t, std::less<>> keptByGroup;
    for (auto& candidate : scored) {
        std::vector<std::string_view> ids(candidate.candidate.players.begin(),
                                          candidate.candidate.players.end());
        // kept.size() is the slot the candidate takes if its group is new, so this must run before
        // push_back. If a group's splits arrive as good, better, equal to the better, the second
        // replaces the first, and the third does so only with a smaller key.
        const auto [slot, inserted] = keptByGroup.try_emplace(groupKey(ids), kept.size());
        if (inserted)
            kept.push_back(std::move(candidate));
        else if (compareCandidates(candidate, kept[slot->second]) > 0)
            kept[slot->second] = std::move(candidate);
    }
    // Each group is present once by now, so this ranks groups against each other.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return compareCandidates(a, b) > 0;
    });
    return kept;
}

} // namespace qv::matching
