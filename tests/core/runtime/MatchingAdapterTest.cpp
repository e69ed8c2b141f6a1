// Matching as the rest of the system reaches it: requests on stored nights, the answers mapped
// into proposals, and the rules a club night relies on. The checks and their messages are
// driven through quorvel-cli in the command's own tests.
#include "runtime/matching/MatchingAdapter.h"

#include "NightRecords.h"
#include "runtime/matching/DecisionMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace qv;
using namespace qv::matching;
using namespace qv::test;

namespace {

const runtime::MatchingAdapter kAdapter;

// Collects player ids from the single game, the round, or both, whichever the decision holds; with
// neither, the set is empty. A set drops duplicates, so its size also shows whether anyone was
// placed twice: two doubles games sharing one player would give 7, not 8.
std::set<std::string> chosenPlayers(const runtime::MatchingDecision& decision)
{
    std::set<std::string> players;
    const auto add = [&](const domain::ProposedGame& game) {
        for (const auto& team : game.teams)
            players.insert(team.playerIds.begin(), team.playerIds.end());
    };
    if (decision.game)
        add(*decision.game);
    if (decision.round) {
        for (const auto& game : decision.round->assignments)
            add(game);
    }
    return players;
}

// Unwraps the adapter's result so that tests can work on a plain decision. A failure is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value, and the test then
// goes on with a default decision.
runtime::MatchingDecision round(const MatchingSnapshot& snapshot,
                                const std::optional<RoundSelection>& selection = std::nullopt)
{
    auto decision = kAdapter.generateRound(snapshot, selection);
    EXPECT_TRUE(decision) << decision.error();
    return decision ? *decision : runtime::MatchingDecision{};
}

// Two rounds of 15 minutes with p01 to p04 on c1 while the others sat; now just after.
NightRecords twoRoundsPlayed(std::size_t players, std::size_t courts)
{
    NightRecords night;
    // A minute after the second game ends at minute 30, so both games are finished and lie in the
    // past.
    night.courts(courts).players(players).at(kEvening + 31 * kMinute);
    night.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 15 * kMinute);
    // It starts at the very moment the first game ends, with the same four players in new teams.
    // That makes two games in a row for p01 to p04 and none for p05 onwards, which the tests of
    // the rest rule depend on.
    night.game(
        "c1", {"p01", "p03"}, {"p02", "p04"}, kEvening + 15 * kMinute, kEvening + 30 * kMinute);
    return night;
}

} // namespace

TEST(MatchingAdapter, maps_a_round_into_a_proposed_round_with_its_metadata)
{
    NightRecords night;
    night.courts(3).players({9, 8, 7, 6, 5, 4, 3, 2, 5, 5});
    const auto snapshot = night.build();
    const auto decision = round(snapshot);
    ASSERT_EQ(decision.type, runtime::MatchingDecisionType::ROUND);
    ASSERT_TRUE(decision.round && decision.roundMetadata);
    const auto& proposed = *decision.round;
    EXPECT_EQ(proposed.eventId, "night");
    EXPECT_EQ(proposed.createdAt, snapshot.now);
    // Ten players fill two courts; the third stays empty.
    ASSERT_EQ(proposed.assignments.size(), 2u);
    EXPECT_EQ(proposed.unassignedCourtIds, std::vector<std::string>{"c3"});
    for (const auto& game : proposed.assignments) {
        EXPECT_EQ(game.source, domain::ProposalSource::MATCHING_ENGINE);
        EXPECT_EQ(game.format, domain::EventFormat::DOUBLES);
        ASSERT_EQ(game.teams.size(), 2u);
        EXPECT_EQ(game.teams[0].playerIds.size(), 2u);
    }
    ASSERT_EQ(decision.roundMetadata->assignments.size(), 2u);
    // Metadata and games are parallel lists: entry 0 of one describes entry 0 of the other. A
    // later test relies on this when it pairs the two fronts.
    EXPECT_EQ(decision.roundMetadata->assignments[0].courtId, proposed.assignments[0].courtId);
    EXPECT_FALSE(decision.roundMetadata->assignments[0].metadata.reasons.empty());
}

TEST(MatchingAdapter, keeps_pairs_together_and_leaves_out_who_cannot_play)
{
    NightRecords night;
    // The numbers are skill levels for p01 onwards, so p01 has 9 and p02 has 1. Of the twelve, p03
    // to p07 are ruled out below, which leaves seven players: enough for one doubles game, not for
    // two.
    night.courts(2).players({9, 1, 5, 5, 6, 4, 5, 5, 7, 3, 5, 5});
    night.pairing("p01", "p02"); // far apart in skill: splitting them would balance better
    night.pairing("p03", "p04");
    night.pause("p04", kEvening + kMinute); // p03's partner is away, so p03 cannot play either
    night.pause("p05", kEvening + kMinute);
    night.leave("p06", kEvening + 2 * kMinute);
    // The selection names the courts to fill and then the players to leave out. p07 is neither
    // paused nor gone, so this list is what rules p07 out.
    const auto decision = round(night.build(), RoundSelection{{"c1", "c2"}, {"p07"}});
    ASSERT_TRUE(decision.round);
    const auto chosen = chosenPlayers(decision);
    for (const char* id : {"p03", "p04", "p05", "p06", "p07"})
        EXPECT_FALSE(chosen.contains(id)) << id;
    EXPECT_EQ(chosen.contains("p01"), chosen.contains("p02"));
    for (const auto& game : decision.round->assignments) {
        for (const auto& team : game.teams) {
            // Comparing the two flags per team accepts a team with both partners and a team with
            // neither, and fails as soon as one stands without the other.
            const bool first = std::count(team.playerIds.begin(), team.playerIds.end(), "p01") > 0;
            const bool second = std::count(team.playerIds.begin(), team.playerIds.end(), "p02") > 0;
            EXPECT_EQ(first, second) << "the pair is split across teams";
        }
    }
}

TEST(MatchingAdapter, gives_court_time_to_owed_players_before_skill_balance)
{
    // p01 to p04 (level 5) played half an hour; p05 (level 8) has not played yet. Without p05
    // the skill balance would be perfect.
    NightRecords night;
    // Five players for four places, so one sits out. With p05 the best split is 8 + 5 against 5 +
    // 5, so choosing p05 shows that waiting time outweighed an even game.
    night.courts(1).players({5, 5, 5, 5, 8}).at(kEvening + 40 * kMinute);
    night.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 30 * kMinute);
    const auto chosen = chosenPlayers(round(night.build()));
    EXPECT_TRUE(chosen.contains("p05"));
    EXPECT_EQ(chosen.size(), 4u);
}

TEST(MatchingAdapter, rests_players_after_two_games_in_a_row_unless_courts_would_stay_empty)
{
    // Enough rested players for the one court: they play, nothing relaxed.
    const auto rested = round(twoRoundsPlayed(8, 1).build());
    // Exactly four players are rested and the court needs four, so this is the only line-up that
    // keeps the rest rule, and the whole set can be compared.
    EXPECT_EQ(chosenPlayers(rested), (std::set<std::string>{"p05", "p06", "p07", "p08"}));
    EXPECT_TRUE(rested.roundMetadata->relaxedPriorities.empty());

    // Two courts need everyone: the limit is relaxed and the tired players' game says so.
    const auto relaxed = round(twoRoundsPlayed(8, 2).build());
    // Two doubles courts take all eight players, so p01 to p04 have to play a third game in a row.
    ASSERT_EQ(relaxed.round->assignments.size(), 2u);
    const auto& priorities = relaxed.roundMetadata->relaxedPriorities;
    EXPECT_NE(std::find(priorities.begin(), priorities.end(), RulePriority::HIGH),
              priorities.end());
    bool flagged = false;
    for (const auto& assignment : relaxed.roundMetadata->assignments) {
        for (const auto& violation : assignment.metadata.violations) {
            // Both conditions must hold for the same violation: a consecutive-games violation that
            // is not marked relaxed does not count. The flag accumulates because one such
            // violation anywhere in the round is enough.
            flagged =
                flagged
                || (violation.code == ViolationCode::MAX_CONSECUTIVE_GAMES && violation.relaxed);
        }
    }
    EXPECT_TRUE(flagged);
}

TEST(MatchingAdapter, explains_why_no_round_or_game_was_found)
{
    struct Row
    {
        const char* night;
        std::function<NightRecords()> build;
        NoResultReason reason;
    };
    const Row rounds[] = {
        {"everyone away",
         [] {
             NightRecords n;
             n.courts(1).players(4);
             for (const char* id : {"p01", "p02", "p03", "p04"})
                 n.pause(id, kEvening + kMinute);
             return n;
         },
         NoResultReason::ALL_PLAYERS_UNAVAILABLE},
        {"only paired players, one of each pair away",
         [] {
             NightRecords n;
             // p01 and p03 are present, but a paired player cannot play without the partner.
             // Nobody can be used, so the reason is that all are unavailable, not that two players
             // are too few.
             n.courts(1).players(4).pairing("p01", "p02").pairing("p03", "p04");
             n.pause("p02", kEvening + kMinute).pause("p04", kEvening + kMinute);
             return n;
         },
         NoResultReason::ALL_PLAYERS_UNAVAILABLE},
        {"three players for doubles",
         [] {
             NightRecords n;
             n.courts(2).players(3);
             return n;
         },
         NoResultReason::INSUFFICIENT_PLAYERS},
        {"the only court disabled",
         [] {
             NightRecords n;
             n.court("c1", false).players(8);
             return n;
         },
         NoResultReason::COURT_UNAVAILABLE},
        {"singles between the two partners of a pair",
         [] {
             NightRecords n(MatchFormat::SINGLES);
             // Court and head count suffice, but the only possible singles game would set the
             // partners against each other, and a pair must stay on the same side.
             n.courts(1).players(2).pairing("p01", "p02");
             return n;
         },
         NoResultReason::CONSTRAINTS_UNSATISFIABLE},
    };
    for (const auto& row : rounds) {
        const auto decision = round(row.build().build());
        EXPECT_EQ(decision.type, runtime::MatchingDecisionType::NO_ROUND) << row.night;
        EXPECT_EQ(decision.reason, row.reason) << row.night;
        EXPECT_FALSE(decision.round.has_value());
    }

    NightRecords busy(MatchFormat::DOUBLES, EventMode::GAME_BASED);
    busy.courts(2).players(5);
    // No end time is given, so the game counts as still being played: c1 is taken, and so are four
    // of the five players.
    busy.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening + 50 * kMinute);
    const auto playing = kAdapter.getNextMatch(busy.build(), "c1");
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->type, runtime::MatchingDecisionType::NO_MATCH);
    EXPECT_EQ(playing->reason, NoResultReason::COURT_UNAVAILABLE);
    // Game by game, the players on court are not available: one player is left for c2.
    const auto free = kAdapter.getNextMatch(busy.build(), "c2");
    ASSERT_TRUE(free);
    EXPECT_EQ(free->reason, NoResultReason::INSUFFICIENT_PLAYERS);
}

TEST(MatchingAdapter, prepares_the_next_timed_round_while_the_present_one_plays)
{
    NightRecords night;
    night.courts(2).players(8);
    // Both games are still running and hold all eight players and both courts. A timed round is
    // planned for after them, so unlike in the game-based case above, being on court makes neither
    // a player nor a court unavailable.
    night.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening + 50 * kMinute);
    night.game("c2", {"p05", "p06"}, {"p07", "p08"}, kEvening + 50 * kMinute);
    const auto decision = round(night.build());
    ASSERT_TRUE(decision.round);
    EXPECT_EQ(decision.round->assignments.size(), 2u);
    EXPECT_EQ(chosenPlayers(decision).size(), 8u);
}

TEST(MatchingAdapter, proposes_one_game_for_a_free_court)
{
    NightRecords night(MatchFormat::SINGLES, EventMode::GAME_BASED);
    night.courts(2).players({4, 6, 5});
    const auto decision = kAdapter.getNextMatch(night.build(), "c2");
    ASSERT_TRUE(decision) << decision.error();
    ASSERT_EQ(decision->type, runtime::MatchingDecisionType::MATCH);
    ASSERT_TRUE(decision->game && decision->gameMetadata);
    EXPECT_EQ(decision->game->courtId, "c2");
    EXPECT_EQ(decision->game->format, domain::EventFormat::SINGLES);
    ASSERT_EQ(decision->game->teams.size(), 2u);
    EXPECT_EQ(decision->game->teams[0].playerIds.size(), 1u);
    EXPECT_EQ(decision->game->source, domain::ProposalSource::MATCHING_ENGINE);
}

TEST(MatchingAdapter, validates_and_explains_proposed_games)
{
    // Not const, because a player is paused on it later. The snapshot below is taken before that,
    // so the checks up to then judge games against the same data the round was generated from.
    auto night = twoRoundsPlayed(8, 2);
    const auto snapshot = night.build();
    const auto generated = round(snapshot);
    ASSERT_TRUE(generated.round);
    const auto& game = generated.round->assignments.front();
    const auto& metadata = generated.roundMetadata->assignments.front().metadata;

    // A generated game is explained with the score it was generated with.
    const auto explained = kAdapter.explainProposedGame(snapshot, game);
    ASSERT_TRUE(explained) << explained.error();
    EXPECT_EQ(explained->score, metadata.score);
    EXPECT_EQ(explained->reasons, metadata.reasons);
    EXPECT_EQ(explained->relaxedPriorities, metadata.relaxedPriorities);

    // The tired players' game is valid only under the relaxation it was generated with.
    const domain::ProposedGame tired{"c1",
                                     domain::EventFormat::DOUBLES,
                                     {{{"p01", "p02"}}, {{"p03", "p04"}}},
                                     domain::ProposalSource::MATCHING_ENGINE};
    // Without a policy argument the default applies, and under it the rest rule blocks. One
    // violation in total shows that nothing else is wrong with the game.
    const auto strict = kAdapter.validateProposedGame(snapshot, tired);
    ASSERT_TRUE(strict) << strict.error();
    EXPECT_FALSE(strict->valid);
    ASSERT_EQ(strict->violations.size(), 1u);
    EXPECT_EQ(strict->violations[0].code, ViolationCode::MAX_CONSECUTIVE_GAMES);
    // With HIGH among the relaxed priorities the violation is still reported, but marked as
    // relaxed, and no longer makes the game invalid.
    const auto allowed = kAdapter.validateProposedGame(
        snapshot, tired, ValidationPolicy{{RulePriority::PREFERENCE, RulePriority::HIGH}});
    ASSERT_TRUE(allowed);
    EXPECT_TRUE(allowed->valid);
    EXPECT_TRUE(allowed->violations[0].relaxed);

    // A generated game matching would no longer propose (one of its players has gone away
    // since): zero score and the violations it has now, not an error.
    const auto& awayId = game.teams[0].playerIds[0];
    // Minute 30 and a half lies after the last game's end and before the night's present time of
    // minute 31, so the pause already holds in the snapshot built next.
    night.pause(awayId, kEvening + 30 * kMinute + 30'000);
    const auto stale = kAdapter.explainProposedGame(night.build(), game);
    ASSERT_TRUE(stale) << stale.error();
    EXPECT_EQ(stale->score, CandidateScore{});
    EXPECT_TRUE(stale->reasons.empty());
    EXPECT_TRUE(stale->relaxedPriorities.empty());
    ASSERT_FALSE(stale->violations.empty());
    EXPECT_EQ(stale->violations[0].code, ViolationCode::PLAYER_UNAVAILABLE);
    EXPECT_EQ(stale->violations[0].players, std::vector<std::string>{awayId});

    // Advice on the next round: a player leaving after this round cannot be in it.
    auto advice = snapshot;
    // Set on a copy, so the original snapshot stays as it was. p05 to p08 have not played yet, so
    // the rest rule cannot be what rejects the game.
    advice.pausedPlayerIds = {"p05"};
    const domain::ProposedGame withLeaver{"c2",
                                          domain::EventFormat::DOUBLES,
                                          {{{"p05", "p06"}}, {{"p07", "p08"}}},
                                          domain::ProposalSource::MANUAL};
    const auto leaving = kAdapter.validateProposedGame(advice, withLeaver);
    ASSERT_TRUE(leaving);
    EXPECT_FALSE(leaving->valid);
    EXPECT_EQ(leaving->violations.front().code, ViolationCode::PLAYER_UNAVAILABLE);
    EXPECT_EQ(leaving->violations.front().players, std::vector<std::string>{"p05"});
}

// Engine answers that cannot become proposals, one row per check, in the order they are made.
TEST(DecisionMapping, refuses_engine_answers_that_do_not_fit_the_night)
{
    NightRecords night;
    night.courts(3).players(8);
    const auto snapshot = night.build();
    // Builds a well-formed doubles answer. The player list is filled before the teams are moved
    // from; it holds team 1 and then team 2, so index 3 is the second player of team 2.
    const auto match =
        [](std::string court, std::vector<std::string> team1, std::vector<std::string> team2) {
            MatchProposal proposal;
            proposal.courtId = std::move(court);
            proposal.format = MatchFormat::DOUBLES;
            proposal.players = team1;
            proposal.players.insert(proposal.players.end(), team2.begin(), team2.end());
            proposal.teams = CandidateTeams{std::move(team1), std::move(team2)};
            return proposal;
        };
    const auto good = match("c1", {"p01", "p02"}, {"p03", "p04"});
    const auto roundOf = [](std::vector<MatchProposal> matches,
                            std::vector<std::string> empty = {}) {
        RoundAnswer answer;
        answer.type = RoundAnswerType::ROUND;
        for (auto& m : matches)
            answer.plan.assignments.push_back({m.courtId, m});
        answer.plan.unassignedCourtIds = std::move(empty);
        return answer;
    };

    struct Row
    {
        const char* problem;
        RoundAnswer answer;
        const char* message;
    };
    // The faulty answers start from a well-formed one and get a single change, so the message
    // shows which check caught it.
    auto unknownCourt = good;
    unknownCourt.courtId = "c9";
    auto unknownPlayer = good;
    unknownPlayer.players[3] = "p99";
    auto unknownInReason = good;
    unknownInReason.reasons.push_back(
        {ReasonCategory::SKILL, "Candidate skill balance", 50, {"p99"}});
    auto singles = good;
    singles.format = MatchFormat::SINGLES;
    auto withoutTeams = good;
    withoutTeams.teams.reset();
    auto unknownInTeam = good;
    // The reverse of the unknown player above: the flat list still holds p03, so the answer passes
    // the check on that list and fails on the teams.
    unknownInTeam.teams->team2[0] = "p99";
    auto repeated = match("c1", {"p01", "p02"}, {"p02", "p04"});
    auto inconsistent = roundOf({good});
    // c2 is a real court of this night, so the answer gets past the unknown-court check and fails
    // because its assignment and its match disagree.
    inconsistent.plan.assignments[0].courtId = "c2";
    // A later row has to pass the checks before its own. In the two-court row, for example, each
    // game is valid by itself and only p01 appearing on both c1 and c2 is wrong; in the last row
    // c1 is a known court, filled and listed as empty at once.
    const Row rows[] = {
        {"unknown court", roundOf({unknownCourt}), "Engine returned an unknown Court ID."},
        {"unknown player", roundOf({unknownPlayer}), "Engine returned an unknown Player ID."},
        {"unknown player in a reason",
         roundOf({unknownInReason}),
         "Engine metadata referenced an unknown Player ID."},
        {"singles with four players",
         roundOf({singles}),
         "Engine returned an invalid Singles proposal."},
        {"doubles without teams",
         roundOf({withoutTeams}),
         "Engine returned a Doubles proposal without teams."},
        {"unknown player in a team",
         roundOf({unknownInTeam}),
         "Engine returned an unknown Player ID in a team."},
        {"a player twice", roundOf({repeated}), "a player cannot occur more than once"},
        {"assignment and match on different courts",
         inconsistent,
         "Engine returned an inconsistent Court ID."},
        {"unknown empty court",
         roundOf({good}, {"c9"}),
         "Engine returned an unknown unassigned Court ID."},
        {"a player on two courts",
         roundOf({good, match("c2", {"p01", "p05"}, {"p06", "p07"})}),
         "a player cannot be assigned to more than one proposed game"},
        {"a court both filled and empty",
         roundOf({good}, {"c1"}),
         "a court cannot be both assigned and unassigned"},
    };
    for (const auto& row : rows) {
        const auto mapped = runtime::mapRoundAnswer(snapshot, row.answer);
        ASSERT_FALSE(mapped) << row.problem;
        EXPECT_EQ(mapped.error().code, ErrorCode::INVALID_ENGINE_RESPONSE) << row.problem;
        EXPECT_EQ(mapped.error().message, row.message) << row.problem;
    }

    MatchAnswer single;
    single.type = MatchAnswerType::MATCH;
    single.proposal = unknownCourt;
    EXPECT_EQ(runtime::mapMatchAnswer(snapshot, single).error().message,
              "Engine returned an unknown Court ID.");
    // What is left of a search that found nothing is its reason.
    MatchAnswer none;
    none.reason = NoResultReason::INSUFFICIENT_PLAYERS;
    // Finding nothing is a normal outcome: the answer maps without error even with a violation
    // attached, and the reason arrives unchanged.
    none.violations.push_back({});
    const auto noMatch = runtime::mapMatchAnswer(snapshot, none);
    ASSERT_TRUE(noMatch);
    EXPECT_EQ(noMatch->type, runtime::MatchingDecisionType::NO_MATCH);
    EXPECT_EQ(noMatch->reason, NoResultReason::INSUFFICIENT_PLAYERS);
}
