/*
 * Checks the arithmetic of candidate scoring: how time present and time played become fairness
 * debts, how past games fade with age, and how each score component and its reason come out for
 * one candidate. The scorer tests fill a NightBuilder, change its players or rules through the
 * references it returns, and then call score(), which builds a snapshot and scores the candidate
 * on court c1. Changes to the builder count only if they come before that call. Many expected
 * values are written as formulas, so a changed weight or default rule shows up here as a failed
 * comparison.
 */
#include "NightBuilder.h"
#include "matching/engine/CandidateScorer.h"
#include "matching/engine/FairnessCalculator.h"
#include "matching/engine/HistoryAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qv::matching;
using namespace qv::matching::testing;

namespace {

// The players list is the first team followed by the second, while the same ids also stay grouped
// in the teams field. Both must name the same people, because partner and opponent scores depend
// on the split and the group score on all four together.
Candidate doubles(std::vector<std::string> team1, std::vector<std::string> team2)
{
    Candidate candidate{MatchFormat::DOUBLES, team1, CandidateTeams{team1, team2}};
    candidate.players.insert(candidate.players.end(), team2.begin(), team2.end());
    return candidate;
}

const Candidate kFirstFour = doubles({"p01", "p02"}, {"p03", "p04"});

// Builds a new snapshot on every call, so a test can score, change the night and score again to
// see the effect. The court is fixed to c1, so court history matters here only under that id. The
// options are the defaults, so the half-life behind the expected numbers is not set by any test.
ScoredCandidate score(const NightBuilder& night, const Candidate& candidate = kFirstFour)
{
    return scoreCandidate(night.build(), candidate, "c1", EngineOptions{});
}

// Keeps order and repeats, so a comparison can see four fairness entries in a row and not just
// one.
std::vector<ReasonCategory> categories(const ScoredCandidate& scored)
{
    std::vector<ReasonCategory> found;
    for (const auto& reason : scored.reasons)
        found.push_back(reason.category);
    return found;
}

} // namespace

TEST(FairnessCalculator, counts_only_time_present_up_to_now)
{
    NightBuilder night;
    auto& player = night.player("p01");
    // The list is out of order, with LEFT at minute 40 ahead of the arrival at minute 0, so the
    // total is right only if events are taken by time. An interval still open at now is cut off
    // there: 600 + 600 + 600 = 1800 seconds.
    player.availability.events = {
        {"p01", AvailabilityEventType::LEFT, kEvening + 40 * kMinute},
        {"p01", AvailabilityEventType::ARRIVED, kEvening},
        {"p01", AvailabilityEventType::AVAILABLE, kEvening + 5 * kMinute}, // already open
        {"p01", AvailabilityEventType::PAUSED, kEvening + 10 * kMinute},
        {"p01", AvailabilityEventType::RESUMED, kEvening + 30 * kMinute},
        {"p01", AvailabilityEventType::ARRIVED, kEvening + 50 * kMinute},
        {"p01", AvailabilityEventType::PAUSED, kEvening + 90 * kMinute}, // after now
    };
    // 0-10, 30-40 and 50-60 minutes.
    EXPECT_EQ(availableSeconds(player, kEvening + 60 * kMinute), 1800);
}

// Two players present for the same hour, one of whom played half of it: each was due 900
// seconds, so one is 900 seconds ahead and the other 900 behind.
TEST(FairnessCalculator, shares_playing_time_by_presence)
{
    NightBuilder night;
    night.players(2).at(kEvening + 60 * kMinute);
    night.find("p01").session.playingSeconds = 1800;
    const auto debts = fairnessDebts(night.build());
    ASSERT_EQ(debts.size(), 2u);
    EXPECT_EQ(debts[0], -900);
    EXPECT_EQ(debts[1], 900);
    // Both values fit 100 / (1 + e^(-debt / 300)): a debt of -900 gives 100 / (1 + e^3), about
    // 4.74, and +900 gives the mirror value 95.26. A positive debt means the player is owed time
    // and scores above 50.
    EXPECT_NEAR(fairnessUtility(debts[0]), 4.74, 0.005);
    EXPECT_NEAR(fairnessUtility(debts[1]), 95.26, 0.005);
    EXPECT_EQ(fairnessUtility(0), 50);

    // Nobody present yet: nobody owes anybody.
    NightBuilder early;
    // Total presence is zero here, so there is nothing to share playing time by. The debts must be
    // plain zeros, since a NaN from dividing by zero would fail the comparison.
    early.players(2);
    EXPECT_EQ(fairnessDebts(early.build()), (std::vector<double>{0, 0}));
}

TEST(HistoryAnalyzer, halves_a_game_every_half_life)
{
    // The half-life is given in seconds while instants are in milliseconds. An instant later than
    // now keeps weight 1 and does not grow beyond it.
    const Instant now = kEvening + 60 * kMinute;
    EXPECT_EQ(historyWeight(now, now, 1800), 1);
    EXPECT_EQ(historyWeight(now + 5000, now, 1800), 1);
    EXPECT_EQ(historyWeight(now - 30 * kMinute, now, 1800), 0.5);
    // Equal instants contribute one weight: 0.5 + 1 = 1.5, where adding all three would give 2.
    EXPECT_EQ(historyWeight(now - 60 * kMinute, now, 1800), 0.25);
    // The same game seen from both players counts once.
    EXPECT_EQ(weightedHistory({now - 30 * kMinute, now, now - 30 * kMinute}, now, 1800), 1.5);
}

TEST(CandidateScorer, partner_repeats_weigh_by_age)
{
    NightBuilder night;
    night.players(6).courts(1).at(kEvening + 60 * kMinute);
    // p01 and p02 played together just now, against two others.
    night.game(
        "c1", {"p01", "p02"}, {"p05", "p06"}, kEvening + 60 * kMinute, kEvening + 60 * kMinute);
    auto scored = score(night);
    // One partner pair repeats at full weight, so the score is 100 / (1 + 1) = 50. p03 and p04
    // were not in that game, so no opponent pair repeats and the group of four is a different one.
    // The recent repeat score follows the largest penalty, here 1, and is 50 too.
    EXPECT_EQ(scored.score.partnerDiversity, 50);
    EXPECT_EQ(scored.score.opponentDiversity, 100);
    EXPECT_EQ(scored.score.groupDiversity, 100);
    EXPECT_EQ(scored.score.recentRepeat, 50);

    NightBuilder earlier;
    earlier.players(6).courts(1).at(kEvening + 60 * kMinute);
    // The weight of one half follows from the first of the two instants, 30 minutes before now.
    // Measured from the second, 15 minutes before now, it would be about 0.71.
    earlier.game(
        "c1", {"p01", "p02"}, {"p03", "p04"}, kEvening + 30 * kMinute, kEvening + 45 * kMinute);
    scored = score(earlier);
    // Half a game for each of the two partner pairs, half a game for each of the four opponent
    // pairs, and half a game for the same group; the largest single penalty is a half.
    EXPECT_EQ(scored.score.partnerDiversity, 100 / (1 + 1.0));
    EXPECT_EQ(scored.score.opponentDiversity, 100 / (1 + 2.0));
    EXPECT_EQ(scored.score.groupDiversity, 100 / 1.5);
    EXPECT_EQ(scored.score.recentRepeat, 100 / 1.5);
    // The same four players in new teams: neither partner pair has played together. Of the four
    // opponent pairs, p01-p04 and p02-p03 faced each other before and the other two were partners,
    // so the penalty is 2 * 0.5 = 1.
    scored = score(earlier, doubles({"p01", "p03"}, {"p02", "p04"}));
    EXPECT_EQ(scored.score.partnerDiversity, 100);
    EXPECT_EQ(scored.score.opponentDiversity, 100 / (1 + 1.0));

    const auto withReasons = score(earlier);
    const auto found =
        std::find_if(withReasons.reasons.begin(), withReasons.reasons.end(), [](const auto& r) {
            return r.category == ReasonCategory::PARTNER;
        });
    // Has to be an ASSERT, because found is dereferenced next and must not be the end iterator.
    ASSERT_NE(found, withReasons.reasons.end());
    EXPECT_EQ(found->message, "Candidate repeats partner history");
    EXPECT_EQ(found->value, 50);
    EXPECT_EQ(found->players, (std::vector<std::string>{"p01", "p02", "p03", "p04"}));
}

// Levels 8, 7, 5 and 4: spread 4; teams 8+4 against 7+5 are level.
TEST(CandidateScorer, skill_balances_individual_spread_and_team_totals)
{
    NightBuilder night;
    night.players({8, 7, 5, 4}).courts(1);
    // The spread is measured against 9, the gap between levels 1 and 10, which gives about 55.56
    // here. It does not depend on how the four are split into teams.
    const double individual = 100 * (1 - 4.0 / 9);
    const auto level = score(night, doubles({"p01", "p04"}, {"p02", "p03"}));
    // EXPECT_EQ compares doubles exactly, so the formula has to round the same way as the scorer;
    // regrouping the terms on either side can change the last bit and fail the test.
    EXPECT_EQ(level.score.skill, 0.4 * individual + 0.6 * 100);
    EXPECT_NEAR(level.score.skill, 82.22, 0.005);
    const auto lopsided = score(night, doubles({"p01", "p02"}, {"p03", "p04"}));
    // The teams total 15 and 9, a gap of 6 out of 18, so the score is 0.4 * 55.56 + 0.6 * 66.67,
    // about 62.22.
    EXPECT_EQ(lopsided.score.skill, 0.4 * individual + 0.6 * (100 * (1 - 6.0 / 18)));

    NightBuilder singles(MatchFormat::SINGLES);
    singles.players({10, 1}).courts(1);
    // A result of 0 rules out the doubles divisor of 18 for singles, which would leave 0.6 * 50 =
    // 30 for a level gap of 9.
    EXPECT_EQ(score(singles, Candidate{MatchFormat::SINGLES, {"p01", "p02"}, {}}).score.skill, 0);
}

TEST(CandidateScorer, waiting_streak_and_court_components_average_over_players)
{
    NightBuilder night;
    night.players(4).courts(1).at(kEvening + 20 * kMinute);
    night.find("p01").availableSince = kEvening + 20 * kMinute - 450'000; // 450 s: 50
    night.find("p02").availableSince = kEvening;                          // 20 min: 100
    night.find("p03").availableSince.reset();                             // none: 0
    night.find("p04").availableSince = kEvening + 30 * kMinute;           // future: 0
    for (const auto& [id, streak] : {std::pair{"p01", 0}, {"p02", 1}, {"p03", 2}, {"p04", 3}})
        night.find(id).session.consecutiveGames = streak;
    night.find("p01").session.courtHistory["c1"] = 2;
    night.find("p02").session.courtHistory["c2"] = 5;
    night.find("p03").session.courtHistory["c1"] = 3;
    night.find("p04").session.courtHistory["c1"] = -4; // counts as 0

    const auto scored = score(night);
    // Waiting is capped at 100, and a missing or future start earns 0 but still counts in the
    // divisor, so the average is 37.5.
    EXPECT_EQ(scored.score.waitingTime, (50 + 100 + 0 + 0) / 4.0);
    // Streaks of 0, 1, 2 and 3 earn 100, 50, 0 and 0: each game in a row costs half, and a longer
    // streak does not go below 0.
    EXPECT_EQ(scored.score.consecutiveGames, (100 + 50 + 0 + 0) / 4.0);
    // Only games on c1 count: 2 + 0 + 3 + 0 = 5, or 1.25 per player, for a score of about 44.4.
    // Letting the -4 through would cut the sum to 1 and raise the score to 80.
    EXPECT_EQ(scored.score.courtVariety, 100 / (1 + 5 / 4.0));

    // With a limit of 0 even p01, whose streak is 0, earns nothing; the limit cannot serve as a
    // divisor in this case.
    night.snapshot().event.rules.maxConsecutiveGames = 0;
    EXPECT_EQ(score(night).score.consecutiveGames, 0);
}

TEST(CandidateScorer, preferred_relationships_keep_the_highest_weight_per_pair)
{
    NightBuilder night;
    night.players(4).courts(1);
    night.find("p01").relationships = {{"p02", RelationshipRequirement::PREFERRED, 80}};
    night.find("p03").relationships = {{"p09", RelationshipRequirement::PREFERRED, 30},
                                       {"p04", RelationshipRequirement::PREFERRED, 20}};
    night.find("p04").relationships = {{"p03", RelationshipRequirement::PREFERRED, 150},
                                       {"p01", RelationshipRequirement::REQUIRED, {}}};
    const auto scored = score(night);
    // Three distinct pairs count. A selected pair earns 100; p03:p09 is absent, so it loses its
    // weight of 30 and earns 70, for an average of 90. The entries of p03 and p04 for each other
    // merge into one pair, and the REQUIRED entry adds nothing to this score.
    EXPECT_EQ(scored.score.relationships, (100 + 100 + 70) / 3.0);
    std::vector<std::string> messages;
    for (const auto& reason : scored.reasons) {
        if (reason.category == ReasonCategory::RELATIONSHIP)
            messages.push_back(reason.message);
    }
    // Messages are ordered by pair, not by entry: p03 lists p09 before p04, yet p03:p04 comes
    // first.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Preferred relationship p01:p02 is selected",
                                        "Preferred relationship p03:p04 is selected",
                                        "Preferred relationship p03:p09 is absent"}));
}

TEST(CandidateScorer, gender_scores_the_best_allowed_ratio)
{
    NightBuilder night;
    for (const char* id : {"m1", "m2", "m3", "m4"})
        night.player(id, 5, Gender::MALE);
    for (const char* id : {"f1", "f2"})
        night.player(id, 5, Gender::FEMALE);
    night.courts(1);
    EXPECT_EQ(score(night, doubles({"m1", "m2"}, {"m3", "m4"})).score.gender, 100); // optional

    // A reference into the builder's own snapshot, so the calls to score() below see the required
    // mode.
    auto& rule = night.snapshot().event.rules.gender;
    rule.mode = GenderMode::REQUIRED;
    rule.allowedRatios = {{2, 2, 0}, {0, 0, 2}};
    struct Row
    {
        Candidate candidate;
        double value;
        const char* message;
    };
    // The rows go from two men and two women, through three men and one woman, to four men, so
    // each of the three messages is reached once.
    const Row rows[] = {
        {doubles({"m1", "f1"}, {"m2", "f2"}),
         100,
         "Candidate gender ratio matches an allowed ratio"},
        {doubles({"m1", "f1"}, {"m2", "m3"}),
         60,
         "Candidate gender ratio is an allowed imperfect ratio"},
        {doubles({"m1", "m2"}, {"m3", "m4"}),
         0,
         "Candidate gender ratio does not match an allowed ratio"},
    };
    for (const auto& row : rows) {
        const auto scored = score(night, row.candidate);
        EXPECT_EQ(scored.score.gender, row.value);
        const auto reason =
            std::find_if(scored.reasons.begin(), scored.reasons.end(), [](const auto& r) {
                return r.category == ReasonCategory::GENDER;
            });
        ASSERT_NE(reason, scored.reasons.end());
        EXPECT_EQ(reason->message, row.message);
    }
}

TEST(CandidateScorer, lists_reasons_in_component_order)
{
    NightBuilder night;
    night.players(4).courts(1).at(kEvening + 60 * kMinute);
    // The preference has no weight and still has to produce a relationship reason.
    night.find("p01").relationships = {{"p02", RelationshipRequirement::PREFERRED, {}}};
    night.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 15 * kMinute);
    night.snapshot().event.rules.gender.mode = GenderMode::REQUIRED;
    night.snapshot().event.rules.gender.allowedRatios = {{0, 0, 4}};
    const auto scored = score(night);
    EXPECT_EQ(categories(scored),
              (std::vector{ReasonCategory::FAIRNESS,
                           ReasonCategory::FAIRNESS,
                           ReasonCategory::FAIRNESS,
                           ReasonCategory::FAIRNESS,
                           ReasonCategory::RELATIONSHIP,
                           ReasonCategory::SKILL,
                           ReasonCategory::PARTNER,
                           ReasonCategory::OPPONENT,
                           ReasonCategory::GROUP,
                           ReasonCategory::RECENT_REPEAT,
                           ReasonCategory::GENDER,
                           ReasonCategory::WAITING,
                           ReasonCategory::CONSECUTIVE_GAMES,
                           ReasonCategory::COURT_VARIETY}));
    EXPECT_EQ(scored.reasons[0].message, "Fairness utility for p01");
    EXPECT_EQ(scored.reasons[0].players, std::vector<std::string>{"p01"});
}

TEST(CandidateScorer, disabled_rules_score_full_marks_without_reasons)
{
    NightBuilder night;
    // With the rules on, skill would score 60 here, since the spread from 1 to 10 earns 0 while
    // both teams total 11, and the repeated game would lower the diversity scores.
    night.players({1, 10, 2, 9}).courts(1).at(kEvening + 60 * kMinute);
    night.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 15 * kMinute);
    auto& rules = night.snapshot().event.rules;
    // The pointers in a braced list must share one type for this loop to compile; skill and gender
    // are switched off separately below.
    for (auto* rule : {&rules.fairness,
                       &rules.partnerDiversity,
                       &rules.opponentDiversity,
                       &rules.groupDiversity,
                       &rules.recentRepeat,
                       &rules.relationships,
                       &rules.courtVariety,
                       &rules.waitingTime,
                       &rules.consecutiveGames})
        rule->enabled = false;
    rules.skill.enabled = false;
    rules.gender.enabled = false;
    const auto scored = score(night);
    EXPECT_EQ(scored.score.fairness, (FairnessScore{100, 100, 0}));
    for (const double component : {scored.score.relationships,
                                   scored.score.skill,
                                   scored.score.partnerDiversity,
                                   scored.score.opponentDiversity,
                                   scored.score.groupDiversity,
                                   scored.score.recentRepeat,
                                   scored.score.gender,
                                   scored.score.waitingTime,
                                   scored.score.consecutiveGames,
                                   scored.score.courtVariety})
        EXPECT_EQ(component, 100);
    EXPECT_TRUE(scored.reasons.empty());
}
