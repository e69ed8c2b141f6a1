/*
 * Tests the way from a bare game, known by court, format and teams, back to an engine proposal
 * with its score, reasons and violations, and the snapshot changes made for planning a round
 * ahead. The adaptation tests mostly let the engine generate games on a built night, strip them
 * with a local helper, and compare the explanation with what was generated. The view tests change
 * a built copy in place and check which courts and players are left or freed.
 */
#include "matching/ProposalAdaptation.h"

#include "NightBuilder.h"
#include "matching/RoundAheadView.h"

#include <gtest/gtest.h>

using namespace qv::matching;
using namespace qv::matching::testing;

namespace {

// Shared by the tests and const; what differs between them is the night passed in with each call.
const MatchingEngine kEngine = MatchingEngine::create().value();

// Drops the score, reasons and violations of a generated match and keeps only court, format and
// sides. Whatever an explanation later returns therefore cannot have been copied from its input.
// No policy is passed unless a test gives one.
MatchProposal adapt(const MatchProposal& match, const std::optional<ValidationPolicy>& policy = {})
{
    std::vector<std::string> team1{match.players.front()};
    std::vector<std::string> team2{match.players.back()};
    if (match.teams) {
        team1 = match.teams->team1;
        team2 = match.teams->team2;
    }
    return adaptProposedGame(match.courtId, match.format, team1, team2, policy);
}

NightBuilder busyNight()
{
    NightBuilder night;
    // Twelve players fill three doubles courts exactly, so a full round places everyone. The two
    // games give p01 to p08 a history, while p09 to p12 have not played.
    night.players({9, 8, 7, 6, 5, 4, 3, 2, 6, 5, 7, 4}).courts(3).at(kEvening + 30 * kMinute);
    night.game("c1", {"p01", "p03"}, {"p02", "p04"}, kEvening, kEvening + 15 * kMinute);
    night.game("c2", {"p05", "p07"}, {"p06", "p08"}, kEvening, kEvening + 15 * kMinute);
    return night;
}

} // namespace

TEST(ProposalAdaptation, adapts_a_board_game_team_by_team)
{
    const auto doubles = adaptProposedGame("c2",
                                           MatchFormat::DOUBLES,
                                           {"b", "a"},
                                           {"d", "c"},
                                           ValidationPolicy{{RulePriority::NORMAL}});
    // The ids are out of alphabetical order, so this fails if adaptation sorts them: the players
    // must be team one followed by team two, as given.
    EXPECT_EQ(doubles.players, (std::vector<std::string>{"b", "a", "d", "c"}));
    EXPECT_EQ(doubles.teams, (CandidateTeams{{"b", "a"}, {"d", "c"}}));
    EXPECT_EQ(doubles.score, CandidateScore{});
    // The priorities allowed by the policy become the proposal's relaxed priorities; with no
    // policy, as in the singles game below, the list is empty.
    EXPECT_EQ(doubles.relaxedPriorities, std::vector{RulePriority::NORMAL});

    const auto singles = adaptProposedGame("c1", MatchFormat::SINGLES, {"b"}, {"a"}, std::nullopt);
    EXPECT_EQ(singles.players, (std::vector<std::string>{"b", "a"}));
    // Singles carry no teams, so the order of the players alone tells the sides apart.
    EXPECT_FALSE(singles.teams.has_value());
    EXPECT_TRUE(singles.relaxedPriorities.empty());
}

// Every generated game, whichever of the three splits it is, is found again and explained
// with its real score and reasons.
TEST(ProposalAdaptation, explains_generated_games_with_their_real_score)
{
    // One snapshot serves both generating and explaining; the scores can only be expected to match
    // when history and clock are the same.
    const auto snapshot = busyNight().build();
    const auto round = kEngine.generateRound(snapshot);
    ASSERT_TRUE(round.found());
    ASSERT_EQ(round.plan.assignments.size(), 3u);
    for (const auto& assignment : round.plan.assignments) {
        const auto explanation = explainProposedGame(
            kEngine, snapshot, adapt(assignment.match), GameOrigin::MatchingEngine);
        EXPECT_EQ(explanation.score, assignment.match.score);
        EXPECT_EQ(explanation.reasons, assignment.match.reasons);
        // The adapted game was given no policy, so any relaxed priorities expected here have to
        // come from the engine.
        EXPECT_EQ(explanation.relaxedPriorities, assignment.match.relaxedPriorities);
        EXPECT_EQ(explanation.violations, assignment.match.violations);
    }

    // A game made by the operator is explained as it stands, even when identical.
    const auto& first = round.plan.assignments.front().match;
    // The same game on the same snapshot as the first one above, with only the origin changed, so
    // the origin alone decides whether score and reasons are looked up.
    const auto manual = explainProposedGame(kEngine, snapshot, adapt(first), GameOrigin::Elsewhere);
    EXPECT_EQ(manual.score, CandidateScore{});
    EXPECT_TRUE(manual.reasons.empty());
    EXPECT_TRUE(manual.relaxedPriorities.empty());
}

// A generated game the engine would no longer propose gets the zero score and the
// violations it has now, not an error.
TEST(ProposalAdaptation, explains_a_stale_game_with_its_present_violations)
{
    auto night = busyNight();
    const auto round = kEngine.generateRound(night.build());
    ASSERT_TRUE(round.found());
    const auto game = adapt(round.plan.assignments.front().match);
    // Changes the builder after the round was generated; the game in hand stays as it was, and the
    // next build() shows the player as paused.
    night.find(game.players.front()).status = PlayerStatus::PAUSED;

    const auto explanation =
        explainProposedGame(kEngine, night.build(), game, GameOrigin::MatchingEngine);
    EXPECT_EQ(explanation.score, CandidateScore{});
    EXPECT_TRUE(explanation.reasons.empty());
    // Stops the test here when there is no violation, since front() on an empty list is undefined.
    ASSERT_FALSE(explanation.violations.empty());
    EXPECT_EQ(explanation.violations.front().code, ViolationCode::PLAYER_UNAVAILABLE);
    EXPECT_TRUE(explanation.relaxedPriorities.empty());

    const auto validation = kEngine.validateMatch(night.build(), game);
    EXPECT_FALSE(validation.valid);
}

TEST(ProposalAdaptation, game_by_game_nights_look_up_the_next_match_for_the_court)
{
    NightBuilder night(MatchFormat::DOUBLES, EventMode::GAME_BASED);
    // Five players make only one doubles match, with one left over, although there are two courts.
    // The match is requested for c2, and that court id travels through adapt() into the
    // explanation.
    night.players({6, 6, 5, 5, 1}).courts(2);
    const auto match = kEngine.getNextMatch(night.build(), "c2");
    ASSERT_TRUE(match.found());
    const auto explanation = explainProposedGame(
        kEngine, night.build(), adapt(match.proposal), GameOrigin::MatchingEngine);
    EXPECT_EQ(explanation.score, match.proposal.score);
    EXPECT_FALSE(explanation.reasons.empty());
}

TEST(ProposalAdaptation, validation_applies_the_policy_of_the_generated_assignment)
{
    NightBuilder night;
    // Both teams below add up to 10 + 1 = 11, so the sides are level, yet the levels within the
    // game lie 9 apart. Without a policy that game is invalid.
    night.players({10, 1, 10, 1}).courts(1);
    const auto game =
        adaptProposedGame("c1", MatchFormat::DOUBLES, {"p01", "p02"}, {"p03", "p04"}, {});
    EXPECT_FALSE(kEngine.validateMatch(night.build(), game).valid);
    const auto relaxed =
        adaptProposedGame("c1",
                          MatchFormat::DOUBLES,
                          {"p01", "p02"},
                          {"p03", "p04"},
                          ValidationPolicy{{RulePriority::PREFERENCE, RulePriority::NORMAL}});
    const auto validation = kEngine.validateMatch(night.build(), relaxed);
    EXPECT_TRUE(validation.valid);
    // Relaxing does not hide the violation: the game becomes valid, but the violation is still
    // listed and marked as relaxed.
    ASSERT_EQ(validation.violations.size(), 1u);
    EXPECT_TRUE(validation.violations[0].relaxed);

    const auto explanation = kEngine.explainMatch(night.build(), relaxed);
    EXPECT_EQ(explanation.validation, validation);
    // Asking the engine directly gives the validation without reasons; the generated games above
    // got theirs through explainProposedGame.
    EXPECT_TRUE(explanation.reasons.empty());
}

TEST(RoundAheadView, frees_courts_and_players_in_play_on_timed_nights_only)
{
    NightBuilder night;
    night.players(2).at(kEvening + 10 * kMinute);
    night.court("c1").status = CourtStatus::PLAYING;
    night.snapshot().event.courts[0].currentMatchId = "g1";
    night.court("c2").status = CourtStatus::UNAVAILABLE;
    night.find("p01").status = PlayerStatus::PLAYING;
    // A player in play is not waiting, so there is no waiting time until the view sets one.
    night.find("p01").availableSince.reset();
    night.find("p02").status = PlayerStatus::PAUSED;

    // The view works in place on this copy, so the builder keeps the playing states for the second
    // half of the test.
    auto timed = night.build();
    applyRoundAheadView(timed);
    EXPECT_EQ(timed.event.courts[0].status, CourtStatus::AVAILABLE);
    EXPECT_FALSE(timed.event.courts[0].currentMatchId.has_value());
    EXPECT_EQ(timed.event.courts[1].status, CourtStatus::UNAVAILABLE);
    EXPECT_EQ(timed.event.players[0].status, PlayerStatus::AVAILABLE);
    // The freed player counts as waiting from the snapshot's present time, ten minutes into the
    // night, not from arrival.
    EXPECT_EQ(timed.event.players[0].availableSince, kEvening + 10 * kMinute);
    // Only what is in play is freed: the paused player and the unavailable court stay out.
    EXPECT_EQ(timed.event.players[1].status, PlayerStatus::PAUSED);

    night.snapshot().event.mode = EventMode::GAME_BASED;
    auto gameByGame = night.build();
    applyRoundAheadView(gameByGame);
    EXPECT_EQ(gameByGame.event.courts[0].status, CourtStatus::PLAYING);
    EXPECT_EQ(gameByGame.event.players[0].status, PlayerStatus::PLAYING);
}

TEST(RoundAheadView, selection_keeps_chosen_courts_and_drops_excluded_players)
{
    NightBuilder night;
    night.players(5).courts(3);
    auto snapshot = night.build();
    // The first list names the courts to keep, the second the players to leave out.
    applyRoundSelection(snapshot, RoundSelection{{"c3", "c1"}, {"p02", "p05"}});
    ASSERT_EQ(snapshot.event.courts.size(), 2u);
    // Chosen as c3, c1 but returned as c1, c3: the snapshot's order wins over the order of the
    // selection.
    EXPECT_EQ(snapshot.event.courts[0].id, "c1");
    EXPECT_EQ(snapshot.event.courts[1].id, "c3");
    std::vector<std::string> players;
    for (const auto& player : snapshot.event.players)
        players.push_back(player.id);
    EXPECT_EQ(players, (std::vector<std::string>{"p01", "p03", "p04"}));
}
