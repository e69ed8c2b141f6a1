/*
 * Checks which rules a proposed match breaks, in what order they are reported, and which of them a
 * caller may relax. Each test builds a night, validates one or more candidates against its
 * snapshot and compares the list of codes, often with messages and named players. Rules form
 * layers: when players are unknown or the teams do not fit, rules that depend on them are skipped.
 * A relaxed violation stays in the result but no longer makes it invalid, so the tests look at
 * both the flag on the violation and the overall verdict.
 */
#include "matching/engine/ConstraintValidator.h"

#include "NightBuilder.h"

#include <gtest/gtest.h>

using namespace qv::matching;
using namespace qv::matching::testing;

namespace {

Candidate doubles(std::vector<std::string> team1, std::vector<std::string> team2)
{
    // The players list begins as team 1 and then gains team 2, so it names the same ids as the
    // teams. A test that needs a mismatch changes one side afterwards.
    Candidate candidate{MatchFormat::DOUBLES, team1, CandidateTeams{team1, team2}};
    candidate.players.insert(candidate.players.end(), team2.begin(), team2.end());
    return candidate;
}

// Keeps the order of the violations, so comparing codes also tests the order in which the rules
// report.
std::vector<ViolationCode> codes(const ValidationResult& result)
{
    std::vector<ViolationCode> found;
    for (const auto& violation : result.violations)
        found.push_back(violation.code);
    return found;
}

// An empty list of relaxed priorities, so any broken rule makes the candidate invalid.
const std::vector<RulePriority> kNone;

} // namespace

TEST(ConstraintValidator, unknown_player_skips_the_rules_that_need_known_players)
{
    NightBuilder night;
    // Levels 1 and 10 meet, and p01 is bound to p09, who is not chosen. The single code expected
    // below shows that neither rule reported.
    night.players({1, 10, 10}).courts(1).keepTogether("p01", "p09");
    const auto result =
        validateCandidate(night.build(), doubles({"p01", "p02"}, {"p03", "ghost"}), "c1", kNone);
    ASSERT_EQ(codes(result), std::vector{ViolationCode::UNKNOWN_PLAYER});
    EXPECT_EQ(result.violations[0].message, "Unknown player: ghost");
    EXPECT_EQ(result.violations[0].players, std::vector<std::string>{"ghost"});
    EXPECT_FALSE(result.valid);
}

TEST(ConstraintValidator, teams_that_do_not_hold_the_players_are_a_format_mismatch)
{
    NightBuilder night;
    night.players({1, 10, 10, 10, 5}).courts(1);
    Candidate candidate = doubles({"p01", "p02"}, {"p03", "p04"});
    // There are still four players and two teams of two. Only the membership differs: p05 is in a
    // team, and p04 is only in the players list.
    candidate.teams->team2 = {"p03", "p05"};
    const auto result = validateCandidate(night.build(), candidate, "c1", kNone);
    ASSERT_EQ(codes(result), std::vector{ViolationCode::FORMAT_MISMATCH});
    EXPECT_EQ(result.violations[0].message,
              "Candidate format or team structure does not match the event");
    // Skill rules are skipped although levels 1 and 10 meet.
    EXPECT_EQ(result.violations[0].priority, RulePriority::ABSOLUTE);
}

TEST(ConstraintValidator, lists_absolute_violations_in_code_order)
{
    NightBuilder night;
    night.players(3);
    night.find("p02").status = PlayerStatus::PAUSED;
    night.court("c1").status = CourtStatus::PLAYING;
    // One candidate breaks four rules: p02 is paused and also listed twice, the format is singles
    // in a doubles night, and the court is in play.
    Candidate candidate{MatchFormat::SINGLES, {"p01", "p02", "p02", "p03"}, std::nullopt};
    const auto result = validateCandidate(night.build(), candidate, "c1", kNone);
    EXPECT_EQ(codes(result),
              (std::vector{ViolationCode::PLAYER_UNAVAILABLE,
                           ViolationCode::DUPLICATE_PLAYER,
                           ViolationCode::FORMAT_MISMATCH,
                           ViolationCode::COURT_UNAVAILABLE}));
    // The duplicate violation names the candidate's ids once each, not just the repeated p02.
    EXPECT_EQ(result.violations[1].players, (std::vector<std::string>{"p01", "p02", "p03"}));
    EXPECT_EQ(result.violations[3].message, "Court is not available: c1");
    EXPECT_TRUE(result.violations[3].players.empty());

    const auto unknownCourt =
        validateCandidate(night.build(), doubles({"p01", "p03"}, {"p04", "p05"}), "c9", kNone);
    // p04 and p05 are not in a night of three players. Only the first and last codes are checked,
    // so other rules may report between them.
    EXPECT_EQ(unknownCourt.violations.front().code, ViolationCode::UNKNOWN_PLAYER);
    EXPECT_EQ(codes(unknownCourt).back(), ViolationCode::UNKNOWN_COURT);
}

TEST(ConstraintValidator, keeps_paired_players_together_and_on_one_team)
{
    NightBuilder night;
    // Declared as p03, p01, while the messages below name the smaller id first.
    night.players(6).courts(1).keepTogether("p03", "p01");
    const auto build = night.build();

    // p03 is chosen without p01. HIGH is relaxed in this call to show that the rule stands even
    // then.
    const auto alone = validateCandidate(
        build, doubles({"p02", "p03"}, {"p04", "p05"}), "c1", std::vector{RulePriority::HIGH});
    ASSERT_EQ(codes(alone), std::vector{ViolationCode::KEEP_TOGETHER});
    EXPECT_EQ(alone.violations[0].message, "p01 and p03 must be selected together");
    EXPECT_EQ(alone.violations[0].players, (std::vector<std::string>{"p01", "p03"}));
    // Keep-together is never relaxed.
    EXPECT_FALSE(alone.violations[0].relaxed);
    EXPECT_FALSE(alone.valid);

    // Both partners are chosen now, but on opposite teams. The code is the same as for a missing
    // partner, and only the message tells the two cases apart.
    const auto opposite =
        validateCandidate(build, doubles({"p01", "p02"}, {"p03", "p04"}), "c1", kNone);
    ASSERT_EQ(codes(opposite), std::vector{ViolationCode::KEEP_TOGETHER});
    EXPECT_EQ(opposite.violations[0].message, "p01 and p03 must be on the same team");

    EXPECT_TRUE(
        validateCandidate(build, doubles({"p03", "p01"}, {"p02", "p04"}), "c1", kNone).valid);

    NightBuilder singles(MatchFormat::SINGLES);
    singles.players(2).courts(1).keepTogether("p01", "p02");
    // A singles team has one place, so two bound players who are both chosen must face each other
    // and break the rule.
    const auto faceToFace = validateCandidate(
        singles.build(), Candidate{MatchFormat::SINGLES, {"p01", "p02"}, {}}, "c1", kNone);
    ASSERT_EQ(codes(faceToFace), std::vector{ViolationCode::KEEP_TOGETHER});
    EXPECT_EQ(faceToFace.violations[0].message, "p01 and p02 must be on the same team");
}

TEST(ConstraintValidator, skill_limits_hold_at_their_bounds_and_relax_with_normal)
{
    struct Row
    {
        const char* name;
        std::vector<std::int64_t> levels; // team 1 first
        std::vector<ViolationCode> expected;
    };
    // Both limits are inclusive. Spread is the highest level minus the lowest, and team difference
    // compares the sums of the teams. For 7, 6, 5, 5 the sums are 13 and 10, and a difference of 3
    // passes. Lowering the last level to 4 gives 13 and 9, which fails, while the spread of 3
    // still passes, so one code is expected.
    const Row rows[] = {
        {"spread 4 passes", {9, 5, 7, 5}, {}},
        {"spread 5 fails", {9, 4, 5, 5}, {ViolationCode::SKILL_SPREAD}},
        {"team difference 3 passes", {7, 6, 5, 5}, {}},
        {"team difference 4 fails", {7, 6, 5, 4}, {ViolationCode::TEAM_SKILL_DIFFERENCE}},
        {"both", {8, 7, 5, 3}, {ViolationCode::SKILL_SPREAD, ViolationCode::TEAM_SKILL_DIFFERENCE}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NightBuilder night;
        for (std::size_t i = 0; i < row.levels.size(); ++i)
            night.player(playerId(i + 1), row.levels[i]);
        const auto build = night.build();
        const auto candidate = doubles({"p01", "p02"}, {"p03", "p04"});
        // No court is named, so the court rules do not report, although this night has no courts.
        const auto strict = validateCandidate(build, candidate, std::nullopt, kNone);
        EXPECT_EQ(codes(strict), row.expected);
        EXPECT_EQ(strict.valid, row.expected.empty());
        const auto relaxed =
            validateCandidate(build, candidate, std::nullopt, std::vector{RulePriority::NORMAL});
        EXPECT_TRUE(relaxed.valid);
        // Relaxing does not remove a violation: it stays listed with its flag set. For the rows
        // that pass, this loop has nothing to visit.
        for (const auto& violation : relaxed.violations) {
            EXPECT_EQ(violation.priority, RulePriority::NORMAL);
            EXPECT_TRUE(violation.relaxed);
        }
    }

    NightBuilder night;
    night.players({9, 4, 5, 5});
    const auto spread =
        validateCandidate(night.build(), doubles({"p01", "p02"}, {"p03", "p04"}), {}, kNone);
    EXPECT_EQ(spread.violations[0].message, "Candidate skill spread exceeds 4");
    EXPECT_EQ(spread.violations[0].players, (std::vector<std::string>{"p01", "p02", "p03", "p04"}));
}

TEST(ConstraintValidator, streak_limit_needs_high_relaxed)
{
    NightBuilder night;
    night.players({9, 4, 5, 5});
    // A streak of 2 is already too long, because this match would make it 3.
    night.find("p02").session.consecutiveGames = 2;
    night.find("p04").session.consecutiveGames = 3;
    const auto build = night.build();
    const auto candidate = doubles({"p01", "p02"}, {"p03", "p04"});

    // Levels 9 and 4 also break the spread limit, which NORMAL relaxes. One violation left
    // unrelaxed is enough to keep the result invalid.
    const auto normal =
        validateCandidate(build, candidate, std::nullopt, std::vector{RulePriority::NORMAL});
    EXPECT_FALSE(normal.valid);
    ASSERT_EQ(codes(normal),
              (std::vector{ViolationCode::SKILL_SPREAD, ViolationCode::MAX_CONSECUTIVE_GAMES}));
    EXPECT_TRUE(normal.violations[0].relaxed);
    EXPECT_FALSE(normal.violations[1].relaxed);
    EXPECT_EQ(normal.violations[1].players, (std::vector<std::string>{"p02", "p04"}));
    EXPECT_EQ(normal.violations[1].message, "Candidate would exceed the consecutive-game limit");
    EXPECT_EQ(normal.relaxedPriorities, std::vector{RulePriority::NORMAL});

    // ABSOLUTE, repeats and order of the request do not matter.
    const auto all = validateCandidate(
        build,
        candidate,
        std::nullopt,
        std::vector{
            RulePriority::HIGH, RulePriority::ABSOLUTE, RulePriority::NORMAL, RulePriority::HIGH});
    EXPECT_TRUE(all.valid);
    // Four requested values come back as two: HIGH is listed once, ABSOLUTE is dropped, and NORMAL
    // comes before HIGH.
    EXPECT_EQ(all.relaxedPriorities, (std::vector{RulePriority::NORMAL, RulePriority::HIGH}));
}

TEST(ConstraintValidator, relationships_are_named_from_the_smaller_id_once)
{
    NightBuilder night;
    night.players(6);
    // p01 and p04 avoid each other from both sides, yet one violation is expected. The preference
    // for p02 adds no violation, although p02 plays on the other team.
    night.find("p04").relationships = {{"p01", RelationshipRequirement::AVOID, {}},
                                       {"p06", RelationshipRequirement::REQUIRED, {}},
                                       {"p02", RelationshipRequirement::PREFERRED, {}}};
    night.find("p01").relationships = {{"p04", RelationshipRequirement::AVOID, {}}};
    const auto result =
        validateCandidate(night.build(), doubles({"p01", "p02"}, {"p03", "p04"}), {}, kNone);
    ASSERT_EQ(
        codes(result),
        (std::vector{ViolationCode::REQUIRED_RELATIONSHIP, ViolationCode::AVOID_RELATIONSHIP}));
    EXPECT_EQ(result.violations[0].message, "p04 requires p06 in the same match");
    // Playing on opposite teams does not satisfy an avoidance; sharing the match is enough to
    // break it.
    EXPECT_EQ(result.violations[1].message, "p01 avoids p04 in the same match");
    EXPECT_EQ(result.violations[1].priority, RulePriority::HIGH);
}

TEST(ConstraintValidator, required_gender_ratio_allows_imperfect_mixes_by_distance_two)
{
    NightBuilder night;
    night.player("m1", 5, Gender::MALE);
    night.player("m2", 5, Gender::MALE);
    night.player("m3", 5, Gender::MALE);
    night.player("f1", 5, Gender::FEMALE);
    night.player("o1", 5, Gender::OTHER);
    auto& rule = night.snapshot().event.rules.gender;
    rule.mode = GenderMode::REQUIRED;
    // A ratio counts men, then women, then other or unspecified players.
    rule.allowedRatios = {{2, 2, 0}};
    const auto build = night.build();

    // Three men and one woman are at distance 2 from two and two.
    EXPECT_TRUE(validateCandidate(build, doubles({"m1", "f1"}, {"m2", "m3"}), {}, kNone).valid);
    night.snapshot().event.rules.gender.allowImperfectRatio = false;
    const auto strict =
        validateCandidate(night.build(), doubles({"m1", "f1"}, {"m2", "m3"}), {}, kNone);
    ASSERT_EQ(codes(strict), std::vector{ViolationCode::GENDER_RATIO});
    EXPECT_EQ(strict.violations[0].message, "Candidate does not match an allowed gender ratio");
    // Other-or-unspecified counts on its own: distance 2 from one man, one woman ... allowed.
    night.snapshot().event.rules.gender.allowImperfectRatio = true;
    // The counts 2, 1, 1 are held against 2, 2, 0, which gives 0 + 1 + 1 = 2.
    EXPECT_TRUE(
        validateCandidate(night.build(), doubles({"m1", "f1"}, {"o1", "m2"}), {}, kNone).valid);
}
