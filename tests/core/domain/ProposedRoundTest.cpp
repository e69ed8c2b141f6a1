/*
 * Exercises validation and the replace, swap and move edits of a proposed round. Each edit is
 * given a fresh value from round() and hands back a result holding the edited round, so no
 * assertion depends on an earlier one. Successful edits are checked for the changed teams or court
 * and for what happens to the game's source. Refusals are matched on their exact message, so
 * rewording a rule breaks these tests.
 */
#include "domain/ProposedRound.h"

#include "RuleAssertions.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// The format is fixed to DOUBLES, so callers must pass two players per team for the game to be
// valid.
ProposedGame
game(std::string court, Teams teams, ProposalSource source = ProposalSource::MATCHING_ENGINE)
{
    return {std::move(court), EventFormat::DOUBLES, std::move(teams), source};
}

// Court 1: a b v c d (from matching); court 2: e f v g h (made by the operator); court 3 empty.
ProposedRound round()
{
    return {"e-1",
            {game("c1", {{{"a", "b"}}, {{"c", "d"}}}),
             game("c2", {{{"e", "f"}}, {{"g", "h"}}}, ProposalSource::MANUAL)},
            {"c3"},
            5000};
}

} // namespace

TEST(ProposedRound, validation_in_order)
{
    // Each broken round starts from the valid fixture and changes only what its rule needs, so the
    // expected message can be traced to one cause.
    ProposedRound sameCourt = round();
    sameCourt.assignments[1].courtId = "c1";
    ProposedRound samePlayer = round();
    // Overwriting "e" with "a" puts "a" in both the c1 and the c2 game.
    samePlayer.assignments[1].teams[0].playerIds[0] = "a";
    ProposedRound unassignedTwice = round();
    unassignedTwice.unassignedCourtIds = {"c3", "c3"};
    ProposedRound assignedAndUnassigned = round();
    // This replaces c3 instead of adding to it, so the list has no duplicate and only the clash
    // with the c2 game remains.
    assignedAndUnassigned.unassignedCourtIds = {"c2"};
    ProposedRound badTeams = round();
    // Two-player teams do not fit SINGLES, and the next line also makes c1 a duplicate court. With
    // both rules broken, the message shows which check runs first.
    badTeams.assignments[1].format = EventFormat::SINGLES;
    badTeams.assignments[1].courtId = "c1";
    struct Row
    {
        const char* name;
        ProposedRound round;
        const char* message;
    };
    const Row rows[] = {
        {"court twice", sameCourt, "a court cannot be assigned more than once"},
        {"player in two games",
         samePlayer,
         "a player cannot be assigned to more than one proposed game"},
        {"unassigned twice", unassignedTwice, "a court cannot be unassigned more than once"},
        {"assigned and unassigned",
         assignedAndUnassigned,
         "a court cannot be both assigned and unassigned"},
        {"teams checked before courts", badTeams, "teams do not match the event format"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(failsWith(validateProposedRound(row.round), row.message));
    }
    // The untouched fixture must pass; otherwise the refusals above could come from the fixture
    // itself.
    EXPECT_TRUE(succeeded(validateProposedRound(round())));
    EXPECT_TRUE(succeeded(validateProposedGame(round().assignments[0])));
}

TEST(ProposedRound, replace_puts_the_incoming_player_in_place)
{
    auto edited = replaceProposedPlayer(round(), "c1", "b", "x");
    ASSERT_TRUE(succeeded(edited));
    EXPECT_EQ(edited->assignments[0].teams, (Teams{{{"a", "x"}}, {{"c", "d"}}}));
    EXPECT_EQ(edited->assignments[0].source, ProposalSource::MATCHING_ENGINE_ADJUSTED);
    EXPECT_EQ(edited->assignments[1], round().assignments[1]);

    // An edited MANUAL game stays MANUAL; only a MATCHING_ENGINE game turns into
    // MATCHING_ENGINE_ADJUSTED.
    auto manual = replaceProposedPlayer(round(), "c2", "e", "x");
    ASSERT_TRUE(succeeded(manual));
    EXPECT_EQ(manual->assignments[1].source, ProposalSource::MANUAL);

    const char* missing = "the proposed court and player must exist";
    // c3 is part of the round but has no game. In the next check "e" does play, but on c2, so the
    // player must be found on the named court.
    EXPECT_TRUE(failsWith(replaceProposedPlayer(round(), "c3", "a", "x"), missing));
    EXPECT_TRUE(failsWith(replaceProposedPlayer(round(), "c1", "e", "x"), missing));
    // The incoming player may not already stand elsewhere in the round.
    EXPECT_TRUE(failsWith(replaceProposedPlayer(round(), "c1", "b", "e"),
                          "a player cannot be assigned to more than one proposed game"));
}

TEST(ProposedRound, swap_exchanges_players_across_and_within_courts)
{
    // "a" and "h" trade exact slots: first of team one on c1 against second of team two on c2.
    auto across = swapProposedPlayers(round(), "a", "h");
    ASSERT_TRUE(succeeded(across));
    EXPECT_EQ(across->assignments[0].teams, (Teams{{{"h", "b"}}, {{"c", "d"}}}));
    EXPECT_EQ(across->assignments[1].teams, (Teams{{{"e", "f"}}, {{"g", "a"}}}));
    EXPECT_EQ(across->assignments[0].source, ProposalSource::MATCHING_ENGINE_ADJUSTED);
    EXPECT_EQ(across->assignments[1].source, ProposalSource::MANUAL);

    // Swapping two teammates is allowed and still counts as an adjustment.
    auto teammates = swapProposedPlayers(round(), "a", "b");
    ASSERT_TRUE(succeeded(teammates));
    EXPECT_EQ(teammates->assignments[0].teams, (Teams{{{"b", "a"}}, {{"c", "d"}}}));
    EXPECT_EQ(teammates->assignments[0].source, ProposalSource::MATCHING_ENGINE_ADJUSTED);
    EXPECT_EQ(teammates->assignments[1].source, ProposalSource::MANUAL);

    EXPECT_TRUE(failsWith(swapProposedPlayers(round(), "a", "a"),
                          "two different players are required for a swap"));
    EXPECT_TRUE(failsWith(swapProposedPlayers(round(), "a", "z"),
                          "both players must exist in the proposed round"));
}

TEST(ProposedRound, move_takes_the_target_off_the_unassigned_list)
{
    // c3 leaves the unassigned list and the vacated c1 takes its place, so no court is lost from
    // the round.
    auto moved = moveProposedAssignment(round(), "c1", "c3");
    ASSERT_TRUE(succeeded(moved));
    EXPECT_EQ(moved->assignments[0].courtId, "c3");
    EXPECT_EQ(moved->assignments[0].source, ProposalSource::MATCHING_ENGINE_ADJUSTED);
    EXPECT_EQ(moved->unassignedCourtIds, (std::vector<std::string>{"c1"}));

    // A target that already has a game is refused; the two games do not trade courts.
    EXPECT_TRUE(failsWith(moveProposedAssignment(round(), "c1", "c2"),
                          "a court cannot be assigned more than once"));
    EXPECT_TRUE(
        failsWith(moveProposedAssignment(round(), "c3", "c1"), "the proposed court must exist"));
}
