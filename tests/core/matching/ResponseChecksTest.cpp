/*
 * Tests the checks that an engine answer must pass against the snapshot it was made for: every id
 * it names has to exist there, and its courts, teams and format have to agree. Each test starts
 * from a small club and an answer that passes, spoils one detail in a copy, and expects the
 * message for exactly that detail.
 */
#include "matching/ResponseChecks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qv::matching;

namespace {

MatchingSnapshot club()
{
    MatchingSnapshot snapshot;
    for (const char* id : {"p1", "p2", "p3", "p4"})
        snapshot.players.push_back({id, "First", id, 5, Gender::MALE, true});
    // The second court gives the round test a real court to leave unassigned and to mismatch.
    snapshot.courts = {{"c1", "Court 1", true}, {"c2", "Court 2", true}};
    return snapshot;
}

// Every id here, including the one in the reasons, exists in club(), so a refusal can only come
// from what a test changes.
MatchProposal doublesOnC1()
{
    MatchProposal proposal;
    proposal.courtId = "c1";
    proposal.format = MatchFormat::DOUBLES;
    proposal.players = {"p1", "p2", "p3", "p4"};
    proposal.teams = CandidateTeams{{"p1", "p2"}, {"p3", "p4"}};
    proposal.reasons = {{ReasonCategory::FAIRNESS, "Fairness utility for p1", 50, {"p1"}}};
    proposal.relaxedPriorities = {RulePriority::NORMAL};
    return proposal;
}

} // namespace

TEST(ResponseChecks, refuse_answers_naming_what_the_snapshot_does_not_hold)
{
    struct Row
    {
        const char* message;
        std::function<void(MatchProposal&)> change;
    };
    // Each row breaks one thing. The last changes only the format, leaving four players and two
    // teams on a singles match.
    const Row rows[] = {
        {"Engine returned an unknown Court ID.", [](auto& p) { p.courtId = "c9"; }},
        {"Engine returned an unknown Player ID.", [](auto& p) { p.players[3] = "p9"; }},
        {"Engine metadata referenced an unknown Player ID.",
         [](auto& p) { p.reasons[0].players = {"p9"}; }},
        {"Engine metadata referenced an unknown Player ID.",
         [](auto& p) {
             // The valid proposal has no violations, so this row adds one that differs from the
             // club only in its player id.
             p.violations = {
                 {ViolationCode::SKILL_SPREAD, RulePriority::NORMAL, {"p9"}, "x", true}};
         }},
        {"Engine returned a Doubles proposal without teams.", [](auto& p) { p.teams.reset(); }},
        {"Engine returned an unknown Player ID in a team.",
         [](auto& p) {
             // The player list still holds p4, so the check on players passes and the one on teams
             // has to catch p9.
             p.teams->team2 = {"p3", "p9"};
         }},
        {"Engine returned an invalid Singles proposal.",
         [](auto& p) { p.format = MatchFormat::SINGLES; }},
    };
    const auto snapshot = club();
    EXPECT_TRUE(checkMatchResponse(snapshot, doublesOnC1()).ok());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // A fresh proposal per row keeps one row's damage out of the next.
        auto proposal = doublesOnC1();
        row.change(proposal);
        auto checked = checkMatchResponse(snapshot, proposal);
        // Ends the whole test at the first accepted row, because the lines below need an error to
        // read.
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().code, ErrorCode::INVALID_ENGINE_RESPONSE);
        EXPECT_EQ(checked.error().message, row.message);
    }
}

TEST(ResponseChecks, check_rounds_assignment_by_assignment)
{
    const auto snapshot = club();
    RoundPlan plan{{{"c1", doublesOnC1()}}, {"c2"}, {RulePriority::NORMAL}};
    EXPECT_TRUE(checkRoundResponse(snapshot, plan).ok());

    auto inconsistent = plan;
    // c2 is a known court, so the refusal comes from its disagreement with the match's own c1, not
    // from an unknown id.
    inconsistent.assignments[0].courtId = "c2";
    EXPECT_EQ(checkRoundResponse(snapshot, inconsistent).error().message,
              "Engine returned an inconsistent Court ID.");
    auto unknown = plan;
    unknown.unassignedCourtIds = {"c7"};
    EXPECT_EQ(checkRoundResponse(snapshot, unknown).error().message,
              "Engine returned an unknown unassigned Court ID.");

    const auto metadata = metadataOf(plan);
    ASSERT_EQ(metadata.assignments.size(), 1u);
    EXPECT_EQ(metadata.assignments[0].courtId, "c1");
    EXPECT_EQ(metadata.assignments[0].metadata.reasons, plan.assignments[0].match.reasons);
    EXPECT_EQ(metadata.relaxedPriorities, plan.relaxedPriorities);

    MatchProposal singles;
    singles.format = MatchFormat::SINGLES;
    // With no teams set, the sides come from the player order; p2 stays first, which shows that
    // nothing is sorted.
    singles.players = {"p2", "p1"};
    const auto teams = teamsOf(singles);
    EXPECT_EQ(teams[0], std::vector<std::string>{"p2"});
    EXPECT_EQ(teams[1], std::vector<std::string>{"p1"});
}
