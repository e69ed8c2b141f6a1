#include "NightBuilder.h"
#include "matching/engine/CandidateScorer.h"
#include "matching/engine/MatchingEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv::matching;
using namespace qv::matching::testing;

namespace {

// Levels 6, 5, 5 and 4: p01 and p04 against p02 and p03 is level; every other split differs by
// two. The level split is the one the four just played.
NightBuilder levelSplitJustPlayed(MatchingPolicy policy)
{
    NightBuilder night;
    night.players({6, 5, 5, 4}).courts(1).at(kEvening + 30 * kMinute);
    night.game(
        "c1", {"p01", "p04"}, {"p02", "p03"}, kEvening + 15 * kMinute, kEvening + 30 * kMinute);
    night.snapshot().event.rules = rulesOf(policy);
    return night;
}

CandidateTeams teamsOf(const RoundAnswer& answer)
{
    EXPECT_TRUE(answer.found());
    EXPECT_EQ(answer.plan.assignments.size(), 1u);
    return answer.plan.assignments.at(0).match.teams.value();
}

} // namespace

TEST(MatchingPolicy, balanced_play_repeats_the_level_split_and_varied_play_changes_partners)
{
    const auto engine = MatchingEngine::create().value();
    const auto balanced = teamsOf(
        engine.generateRound(levelSplitJustPlayed(MatchingPolicy::BALANCED_CLUB_PLAY).build()));
    EXPECT_EQ(balanced.team1, (std::vector<std::string>{"p01", "p04"}));

    const auto answer =
        engine.generateRound(levelSplitJustPlayed(MatchingPolicy::VARIED_CLUB_PLAY).build());
    const auto varied = teamsOf(answer);
    EXPECT_NE(varied.team1, (std::vector<std::string>{"p01", "p04"}));
    EXPECT_NE(varied.team1, (std::vector<std::string>{"p02", "p03"}));
    // The match explains itself by its components: fresh partners, repeated opponents.
    const auto& match = answer.plan.assignments.at(0).match;
    const auto has = [&](ReasonCategory category) {
        return std::any_of(match.reasons.begin(), match.reasons.end(), [&](const auto& reason) {
            return reason.category == category;
        });
    };
    EXPECT_FALSE(has(ReasonCategory::PARTNER));
    EXPECT_TRUE(has(ReasonCategory::OPPONENT));
}

TEST(MatchingPolicy, varied_play_weighs_components_by_rule_weights_over_the_whole_night)
{
    const Candidate repeat{MatchFormat::DOUBLES,
                           {"p01", "p04", "p02", "p03"},
                           CandidateTeams{{"p01", "p04"}, {"p02", "p03"}}};
    const auto scoreUnder = [&](MatchingPolicy policy) {
        auto night = levelSplitJustPlayed(policy);
        night.at(kEvening + 195 * kMinute); // three hours after the game started
        return scoreCandidate(night.build(), repeat, "c1", EngineOptions{});
    };
    const auto balanced = scoreUnder(MatchingPolicy::BALANCED_CLUB_PLAY);
    EXPECT_EQ(balanced.score.balance, 0);
    // Six half-lives of 30 minutes: each partner pair weighs 1/64.
    EXPECT_EQ(balanced.score.partnerDiversity, 100 / (1 + 2.0 / 64));

    const auto varied = scoreUnder(MatchingPolicy::VARIED_CLUB_PLAY);
    // One half-life of three hours: each partner pair weighs a half.
    EXPECT_EQ(varied.score.partnerDiversity, 100 / (1 + 1.0));
    const auto rules = variedClubPlayRules();
    const auto& s = varied.score;
    const double expected =
        (rules.skill.weight * s.skill + rules.partnerDiversity.weight * s.partnerDiversity
         + rules.opponentDiversity.weight * s.opponentDiversity
         + rules.groupDiversity.weight * s.groupDiversity
         + rules.recentRepeat.weight * s.recentRepeat)
        / (rules.skill.weight + rules.partnerDiversity.weight + rules.opponentDiversity.weight
           + rules.groupDiversity.weight + rules.recentRepeat.weight);
    EXPECT_EQ(s.balance, expected);
    // The same reasons in the same order, each carrying its component's value.
    ASSERT_EQ(varied.reasons.size(), balanced.reasons.size());
    for (std::size_t index = 0; index < varied.reasons.size(); ++index)
        EXPECT_EQ(varied.reasons[index].category, balanced.reasons[index].category);
    const auto partner =
        std::find_if(varied.reasons.begin(), varied.reasons.end(), [](const auto& r) {
            return r.category == ReasonCategory::PARTNER;
        });
    ASSERT_NE(partner, varied.reasons.end());
    EXPECT_EQ(partner->value, s.partnerDiversity);
}
