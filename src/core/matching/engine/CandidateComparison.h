#pragma once

#include "matching/engine/CandidateScorer.h"
#include "matching/engine/EngineResults.h"

#include <cmath>
#include <span>
#include <string_view>
#include <vector>

namespace qv::matching {

// Candidates are ranked one component after the other, never by a weighted sum: giving owed
// players a game always beats a better skill balance, which always beats fresher partners.
// All comparisons return a positive number when the first argument is better, a negative one
// when the second is, and 0 when they tie.

// Higher is better. Doubles are compared exactly; a NaN (never produced from valid input)
// ranks below every number so the order stays total.
inline int compareHigherBetter(double first, double second)
{
    if (first > second)
        return 1;
    if (first < second)
        return -1;
    if (first == second)
        return 0;
    const bool firstNan = std::isnan(first);
    return firstNan == std::isnan(second) ? 0 : (firstNan ? -1 : 1);
}

// Fairness (higher minimum, then higher average, then smaller spread), then relationships,
// the weighed balance (0 for every candidate unless the policy weighs), skill, partner, opponent,
// group, recent repeat, gender, waiting, consecutive games and court variety, each higher is
// better.
[[gnu::always_inline]] inline int compareScores(const CandidateScore& first,
                                                const CandidateScore& second)
{
    // Written out rather than looped over, and inline: the search compares scores millions of
    // times.
    int c = compareHigherBetter(first.fairness.minimum, second.fairness.minimum);
    if (c == 0)
        c = compareHigherBetter(first.fairness.average, second.fairness.average);
    if (c == 0) // a smaller spread is better
        c = compareHigherBetter(second.fairness.spread, first.fairness.spread);
    if (c == 0)
        c = compareHigherBetter(first.relationships, second.relationships);
    if (c == 0)
        c = compareHigherBetter(first.balance, second.balance);
    if (c == 0)
        c = compareHigherBetter(first.skill, second.skill);
    if (c == 0)
        c = compareHigherBetter(first.partnerDiversity, second.partnerDiversity);
    if (c == 0)
        c = compareHigherBetter(first.opponentDiversity, second.opponentDiversity);
    if (c == 0)
        c = compareHigherBetter(first.groupDiversity, second.groupDiversity);
    if (c == 0)
        c = compareHigherBetter(first.recentRepeat, second.recentRepeat);
    if (c == 0)
        c = compareHigherBetter(first.gender, second.gender);
    if (c == 0)
        c = compareHigherBetter(first.waitingTime, second.waitingTime);
    if (c == 0)
        c = compareHigherBetter(first.consecutiveGames, second.consecutiveGames);
    if (c == 0)
        c = compareHigherBetter(first.courtVariety, second.courtVariety);
    return c;
}

// The scores, then the candidate key (the smaller key wins). 0 only for the same key.
int compareCandidates(const CandidateScore& firstScore,
                      std::string_view firstKey,
                      const CandidateScore& secondScore,
                      std::string_view secondKey);
int compareCandidates(const ScoredCandidate& first, const ScoredCandidate& second);

// The three ways four players (in the order drawn) split into two teams: a+b against c+d,
// a+c against b+d, a+d against b+c. Each split lists team 1's players, then team 2's.
std::vector<Candidate> teamSplits(std::span<const std::string> group);

// Keeps the best scored candidate of each group (same players), walking in the given order:
// a later candidate of the group replaces the kept one only when it compares strictly better.
// Returns the kept candidates, best first.
std::vector<ScoredCandidate> bestSplitPerGroup(std::vector<ScoredCandidate> scored);

} // namespace qv::matching
