/*
 * Checks the answer for a single court: either a proposal with its score and relaxed rules, or a
 * reason why there is none. Each test sets up a small night, asks for the next match through one
 * helper and reads the answer. Levels and playing times are chosen so that one factor decides,
 * first the reasons for no match, then skill, fairness and relaxation. The optional trace shows
 * how many candidates were drawn and rejected on the way.
 */
#include "NightBuilder.h"
#include "matching/engine/MatchingEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace qv::matching;
using namespace qv::matching::testing;

namespace {

// value() relies on the default options being accepted. Each call makes a new engine, so nothing
// carries over from one answer to the next.
MatchingEngine engine()
{
    return MatchingEngine::create().value();
}

MatchAnswer nextMatch(const NightBuilder& night,
                      const std::string& court = "c1",
                      DiagnosticSummary* trace = nullptr)
{
    // The snapshot is built at call time, so changes made to the night after an earlier call take
    // effect.
    return engine().getNextMatch(night.build(), court, trace);
}

} // namespace

TEST(NextMatch, explains_why_no_match_was_possible)
{
    struct Row
    {
        const char* name;
        std::function<void(NightBuilder&)> setUp;
        NoResultReason reason;
    };
    // The first three rows have four free players, so only the court can be the cause.
    const Row rows[] = {
        {"court not in the night",
         [](auto& n) { n.players(4).courts(1); },
         NoResultReason::COURT_NOT_FOUND},
        {"court in play",
         [](auto& n) { n.players(4).court("c1").status = CourtStatus::PLAYING; },
         NoResultReason::COURT_UNAVAILABLE},
        {"court of the other format",
         [](auto& n) { n.players(4).court("c1").format = MatchFormat::SINGLES; },
         NoResultReason::COURT_UNAVAILABLE},
        {"everyone away",
         [](auto& n) {
             n.players(4).courts(1);
             for (auto& p : n.snapshot().event.players)
                 p.status = PlayerStatus::PAUSED;
         },
         NoResultReason::ALL_PLAYERS_UNAVAILABLE},
        {"only pairs with a partner away",
         [](auto& n) {
             // p01 and p03 are free, but each is bound to someone who is away. Nobody is eligible,
             // and the reason is the same as when the whole night is paused.
             n.players(4).courts(1).keepTogether("p01", "p02").keepTogether("p03", "p04");
             n.find("p02").status = PlayerStatus::LEFT;
             n.find("p04").status = PlayerStatus::PAUSED;
         },
         NoResultReason::ALL_PLAYERS_UNAVAILABLE},
        {"three players for doubles",
         [](auto& n) {
             // Levels 1 and 10 would also break the spread limit, yet the head count is what gets
             // reported.
             n.players({1, 10, 5}).courts(1);
         },
         NoResultReason::INSUFFICIENT_PLAYERS},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NightBuilder night(MatchFormat::DOUBLES, EventMode::GAME_BASED);
        row.setUp(night);
        // One row asks for a court that the night lacks. The name is a char pointer, so it is
        // compared with a std::string to compare the text and not the addresses.
        const auto answer =
            nextMatch(night, row.name == std::string("court not in the night") ? "c9" : "c1");
        EXPECT_EQ(answer.type, MatchAnswerType::NO_MATCH);
        EXPECT_EQ(answer.reason, row.reason);
    }
}

// A fresh night: everyone arrived together and nobody has played, so fairness ties and skill
// decides. The weakest player sits out and the teams are level.
TEST(NextMatch, on_a_fresh_night_skill_decides)
{
    NightBuilder night(MatchFormat::DOUBLES, EventMode::GAME_BASED);
    night.players({6, 6, 5, 5, 1}).courts(2);
    DiagnosticSummary trace;
    const auto answer = nextMatch(night, "c2", &trace);
    ASSERT_TRUE(answer.found());
    const auto& match = answer.proposal;
    EXPECT_EQ(match.courtId, "c2");
    // Splits 6+5 against 6+5 tie on every component; the smaller key wins.
    EXPECT_EQ(match.players, (std::vector<std::string>{"p01", "p03", "p02", "p04"}));
    EXPECT_EQ(match.teams->team1, (std::vector<std::string>{"p01", "p03"}));
    EXPECT_EQ(match.teams->team2, (std::vector<std::string>{"p02", "p04"}));
    EXPECT_EQ(match.score.fairness, (FairnessScore{50, 50, 0}));
    // The spread is 6 - 5 = 1, worth about 88.9 at weight 0.4, and the equal teams are worth 100
    // at weight 0.6, about 95.6 together. EXPECT_EQ compares doubles exactly, so the expression
    // must round just as the engine does.
    EXPECT_EQ(match.score.skill, 0.4 * (100 * (1 - 1.0 / 9)) + 0.6 * 100);
    EXPECT_TRUE(match.relaxedPriorities.empty());
    EXPECT_TRUE(match.violations.empty());
    EXPECT_FALSE(match.reasons.empty());

    // Five players give five groups of three splits each.
    EXPECT_EQ(trace.availableCourtCount, 2);
    EXPECT_EQ(trace.compatibleCourtCount, 2);
    EXPECT_EQ(trace.maximumPoolSize, 24);
    EXPECT_EQ(trace.eligiblePlayerCount, 5);
    EXPECT_EQ(trace.poolPlayerCount, 5);
    EXPECT_EQ(trace.candidateCount, 15);
    // Every group holding the level-1 player also holds a level-6 player and breaks the
    // spread limit (12 candidates); 10 of them also break the team difference limit.
    EXPECT_EQ(trace.validCandidateCount, 3);
    // Violations are counted here, not candidates: 12 + 10 = 22. The two splits that break only
    // the spread limit set 6 + 1 against 5 + 5, a difference of 3.
    EXPECT_EQ(trace.rejectedValidationCount, 22);
    EXPECT_EQ(trace.rejectionCodes,
              (std::vector{ViolationCode::SKILL_SPREAD, ViolationCode::TEAM_SKILL_DIFFERENCE}));
}

// The player who has played most sits out, although the four level-5 players would balance
// best.
TEST(NextMatch, the_player_owed_least_sits_out)
{
    NightBuilder night(MatchFormat::DOUBLES, EventMode::GAME_BASED);
    night.players({5, 5, 5, 5, 8}).courts(1).at(kEvening + 30 * kMinute);
    // Ten minutes of play make p03 the one owed least. The others have levels 5, 5, 5 and 8, with
    // a spread of 3 and sums of 13 and 10, so their match is valid without relaxation.
    night.find("p03").session.playingSeconds = 600;
    const auto answer = nextMatch(night);
    ASSERT_TRUE(answer.found());
    auto players = answer.proposal.players;
    // Only who plays is tested here, so sorting removes the order given by the teams.
    std::sort(players.begin(), players.end());
    EXPECT_EQ(players, (std::vector<std::string>{"p01", "p02", "p04", "p05"}));
}

TEST(NextMatch, relaxes_priorities_one_at_a_time_until_a_match_is_valid)
{
    NightBuilder night(MatchFormat::DOUBLES, EventMode::GAME_BASED);
    night.players({10, 1, 10, 1}).courts(1);
    const auto answer = nextMatch(night);
    ASSERT_TRUE(answer.found());
    // With PREFERENCE relaxed, the spread of 9 still fails. Adding NORMAL lets it through, so HIGH
    // is not reached.
    EXPECT_EQ(answer.proposal.relaxedPriorities,
              (std::vector{RulePriority::PREFERENCE, RulePriority::NORMAL}));
    // The chosen split has 11 on each side, so the spread is the one violation.
    ASSERT_EQ(answer.proposal.violations.size(), 1u);
    EXPECT_EQ(answer.proposal.violations[0].code, ViolationCode::SKILL_SPREAD);
    EXPECT_TRUE(answer.proposal.violations[0].relaxed);

    // Without relaxation the skill limit stands: no valid candidate.
    night.snapshot().event.rules.relaxation.enabled = false;
    const auto strict = nextMatch(night);
    EXPECT_EQ(strict.reason, NoResultReason::NO_VALID_CANDIDATE);
    // Three splits break the spread limit, one also the team difference limit.
    ASSERT_EQ(strict.violations.size(), 4u);
    EXPECT_FALSE(strict.violations[0].relaxed);
}

TEST(NextMatch, a_pair_that_can_only_meet_head_on_is_unsatisfiable)
{
    NightBuilder night(MatchFormat::SINGLES, EventMode::GAME_BASED);
    night.players(2).courts(1).keepTogether("p01", "p02");
    const auto answer = nextMatch(night);
    // The night has only these two players, and singles puts them on opposite sides. Keep-together
    // cannot be relaxed, so the reason differs from the test above, where a skill limit that could
    // be relaxed stood in the way.
    EXPECT_EQ(answer.reason, NoResultReason::CONSTRAINTS_UNSATISFIABLE);
    ASSERT_EQ(answer.violations.size(), 1u);
    EXPECT_EQ(answer.violations[0].message, "p01 and p02 must be on the same team");
}
