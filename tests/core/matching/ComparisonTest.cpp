/*
 * Checks the order that decides which candidate is better, from the score components down to the
 * key that breaks ties. Most tests start from one tied baseline score and change single fields, so
 * the field that decides is known. Later tests build the keys themselves, then feed scores and
 * keys together into the step that keeps one team split per group of players. In each comparison a
 * positive result means that the first argument ranks higher.
 */
#include "matching/engine/CandidateComparison.h"
#include "matching/engine/CandidateKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv::matching;
using namespace std::string_literals;

namespace {

CandidateScore even()
{
    CandidateScore score;
    score.fairness = {50, 50, 0};
    for (auto* component : {&score.relationships,
                            &score.skill,
                            &score.partnerDiversity,
                            &score.opponentDiversity,
                            &score.groupDiversity,
                            &score.recentRepeat,
                            &score.gender,
                            &score.waitingTime,
                            &score.consecutiveGames,
                            &score.courtVariety})
        *component = 100;
    return score;
}

// Needs at least four ids: the first two form team 1 and the next two team 2. The key is derived
// from the finished candidate, so equal scores are settled by real keys.
ScoredCandidate scored(std::vector<std::string> players, CandidateScore score)
{
    Candidate candidate{MatchFormat::DOUBLES,
                        players,
                        CandidateTeams{{players[0], players[1]}, {players[2], players[3]}}};
    return {candidate, score, {}, candidateKey(candidate)};
}

} // namespace

TEST(CandidateComparison, compares_components_in_order_never_by_sum)
{
    // Each row improves one component of a and makes every later one much worse: a still wins.
    using Member = double CandidateScore::*;
    const Member order[] = {&CandidateScore::relationships,
                            &CandidateScore::skill,
                            &CandidateScore::partnerDiversity,
                            &CandidateScore::opponentDiversity,
                            &CandidateScore::groupDiversity,
                            &CandidateScore::recentRepeat,
                            &CandidateScore::gender,
                            &CandidateScore::waitingTime,
                            &CandidateScore::consecutiveGames,
                            &CandidateScore::courtVariety};
    // For i = 0, the components outside fairness total 100 for a and 999.999 for b, yet a wins:
    // the first difference decides, even one of 0.001. The last turn has no later component and
    // checks that small gap alone.
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(i);
        auto a = even();
        auto b = even();
        b.*order[i] = 99.999;
        for (std::size_t later = i + 1; later < std::size(order); ++later)
            a.*order[later] = 0;
        EXPECT_GT(compareScores(a, b), 0);
        EXPECT_LT(compareScores(b, a), 0);
    }

    // Owed players beat everything else: higher minimum, then average, then smaller spread.
    auto owed = even();
    owed.fairness = {60, 60, 5};
    auto balanced = even();
    balanced.fairness = {59.999, 90, 0};
    // With skill 0, owed can win the first and third checks only if fairness settles them before
    // skill is reached.
    owed.skill = 0;
    EXPECT_GT(compareScores(owed, balanced), 0);
    // The minimums tie at 60, so the average decides, and balanced wins by 0.001 despite its much
    // wider spread.
    balanced.fairness = {60, 60.001, 40};
    EXPECT_LT(compareScores(owed, balanced), 0);
    balanced.fairness = {60, 60, 5.001};
    EXPECT_GT(compareScores(owed, balanced), 0);
}

TEST(CandidateComparison, equal_scores_fall_to_the_smaller_key)
{
    const auto a = scored({"p01", "p02", "p03", "p04"}, even());
    const auto b = scored({"p01", "p02", "p03", "p05"}, even());
    // The ids differ only in the last place, and p04 sorts before p05.
    EXPECT_GT(compareCandidates(a, b), 0);
    EXPECT_LT(compareCandidates(b, a), 0);
    EXPECT_EQ(compareCandidates(a, a), 0);
    // Same players in other teams: a different candidate.
    const auto split = scored({"p01", "p03", "p02", "p04"}, even());
    EXPECT_NE(compareCandidates(a, split), 0);
}

TEST(CandidateComparison, nan_ranks_below_every_number)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Plain < and > are both false for NaN, which would tie it with each number and break the
    // consistent order that sorting needs.
    EXPECT_LT(compareHigherBetter(nan, 0), 0);
    EXPECT_GT(compareHigherBetter(-1e300, nan), 0);
    EXPECT_EQ(compareHigherBetter(nan, nan), 0);
}

TEST(CandidateKey, joins_sorted_ids_with_nul_and_marks_teams)
{
    const Candidate doubles{MatchFormat::DOUBLES,
                            {"p04", "p01", "p03", "p02"},
                            CandidateTeams{{"p04", "p01"}, {"p03", "p02"}}};
    // The s suffix keeps the text beyond the first NUL, where a plain literal would be cut short.
    // Ids are sorted inside each team as well, so p04, p01 becomes p01, p04.
    EXPECT_EQ(candidateKey(doubles), "DOUBLES\0p01\0p02\0p03\0p04\x02p01\0p04p02\0p03"s);
    // Singles carry no teams, so the key ends after the sorted ids.
    const Candidate singles{MatchFormat::SINGLES, {"b", "a"}, std::nullopt};
    EXPECT_EQ(candidateKey(singles), "SINGLES\0a\0b"s);
    const std::vector<std::string_view> ids{"p3", "p1", "p2"};
    EXPECT_EQ(groupKey(ids), "p1:p2:p3");
}

TEST(TeamOptimizer, keeps_the_best_split_of_each_group_best_first)
{
    const std::vector<std::string> group{"a", "b", "c", "d"};
    // The first id stays in team 1 while the others partner it in turn: ab against cd, ac against
    // bd, ad against bc.
    const auto splits = teamSplits(group);
    ASSERT_EQ(splits.size(), 3u);
    EXPECT_EQ(splits[1].players, (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(splits[2].teams->team1, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(splits[2].teams->team2, (std::vector<std::string>{"b", "c"}));

    auto good = even();
    good.skill = 90;
    auto poor = even();
    poor.skill = 50;
    std::vector<ScoredCandidate> candidates;
    // The best split sits in the middle, so keeping the first or the last of a group would fail.
    for (std::size_t i = 0; i < 3; ++i) {
        candidates.push_back({splits[i], i == 1 ? good : poor, {}, candidateKey(splits[i])});
    }
    const Candidate other{
        MatchFormat::DOUBLES, {"a", "b", "c", "e"}, CandidateTeams{{"a", "b"}, {"c", "e"}}};
    auto best = even();
    best.skill = 95;
    // Appended last but scored highest, this group must come out first.
    candidates.push_back({other, best, {}, candidateKey(other)});

    const auto kept = bestSplitPerGroup(candidates);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].candidate.players, other.players);
    EXPECT_EQ(kept[1].candidate.players, splits[1].players);
}
