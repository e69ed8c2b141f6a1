#include "NightBuilder.h"
#include "matching/engine/EngineJson.h"
#include "matching/engine/MatchingEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace qv::matching;
using namespace qv::matching::testing;

namespace {

RoundAnswer generate(const NightBuilder& night, DiagnosticSummary* trace = nullptr)
{
    return MatchingEngine::create().value().generateRound(night.build(), trace);
}

std::set<std::string> playersOf(const RoundPlan& plan)
{
    std::set<std::string> players;
    for (const auto& assignment : plan.assignments) {
        for (const auto& id : assignment.match.players)
            EXPECT_TRUE(players.insert(id).second) << id << " placed twice";
    }
    return players;
}

std::vector<std::string> courtsOf(const RoundPlan& plan)
{
    std::vector<std::string> courts;
    for (const auto& assignment : plan.assignments) {
        EXPECT_EQ(assignment.courtId, assignment.match.courtId);
        courts.push_back(assignment.courtId);
    }
    return courts;
}

} // namespace

TEST(RoundSearch, explains_why_no_round_was_possible)
{
    struct Row
    {
        const char* name;
        std::function<void(NightBuilder&)> setUp;
        NoResultReason reason;
    };
    const Row rows[] = {
        {"no free court",
         [](auto& n) { n.players(8).court("c1").status = CourtStatus::UNAVAILABLE; },
         NoResultReason::COURT_UNAVAILABLE},
        {"only singles courts",
         [](auto& n) { n.players(8).court("c1").format = MatchFormat::SINGLES; },
         NoResultReason::COURT_UNAVAILABLE},
        {"only pairs with a partner away",
         [](auto& n) {
             n.players(4).courts(1).keepTogether("p01", "p02").keepTogether("p03", "p04");
             n.find("p01").status = PlayerStatus::PAUSED;
             n.find("p03").status = PlayerStatus::PLAYING;
         },
         NoResultReason::ALL_PLAYERS_UNAVAILABLE},
        {"three players",
         [](auto& n) { n.players(3).courts(2); },
         NoResultReason::INSUFFICIENT_PLAYERS},
        {"skill limits without relaxation",
         [](auto& n) {
             n.players({10, 1, 10, 1}).courts(2);
             n.snapshot().event.rules.relaxation.enabled = false;
         },
         NoResultReason::NO_VALID_CANDIDATE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NightBuilder night;
        row.setUp(night);
        const auto answer = generate(night);
        EXPECT_EQ(answer.type, RoundAnswerType::NO_ROUND);
        EXPECT_EQ(answer.reason, row.reason);
    }

    NightBuilder singles(MatchFormat::SINGLES);
    singles.players(2).courts(1).keepTogether("p01", "p02");
    EXPECT_EQ(generate(singles).reason, NoResultReason::CONSTRAINTS_UNSATISFIABLE);
}

// Six players for two courts: one match, the other court left empty, after every pass.
TEST(RoundSearch, fills_what_it_can_and_names_the_empty_courts)
{
    NightBuilder night;
    night.players(6).courts(2);
    night.court("c0").status = CourtStatus::PLAYING;
    night.court("c3").format = MatchFormat::SINGLES;
    DiagnosticSummary trace;
    const auto answer = generate(night, &trace);
    ASSERT_TRUE(answer.found());
    EXPECT_EQ(courtsOf(answer.plan), std::vector<std::string>{"c1"});
    EXPECT_EQ(answer.plan.unassignedCourtIds, (std::vector<std::string>{"c2", "c3"}));
    EXPECT_TRUE(answer.plan.relaxedPriorities.empty());
    EXPECT_EQ(trace.passCount, 4);
    EXPECT_EQ(trace.availableCourtCount, 3);
    EXPECT_EQ(trace.compatibleCourtCount, 2);
    EXPECT_EQ(trace.candidateCount, 45);
    // Every candidate is valid on both courts in each of the four passes.
    EXPECT_EQ(trace.acceptedValidationCount, 45 * 2 * 4);
    EXPECT_EQ(trace.rejectedValidationCount, 0);
}

// Eight players for two courts, four of them on court for the last two rounds: the rested
// four fill one court until the streak limit is relaxed, and then both courts are filled.
TEST(RoundSearch, relaxes_the_streak_limit_to_fill_every_court)
{
    NightBuilder night;
    night.players(8).courts(2).at(kEvening + 30 * kMinute);
    for (const char* id : {"p05", "p06", "p07", "p08"}) {
        night.find(id).session.consecutiveGames = 2;
        night.find(id).session.playingSeconds = 1800;
    }
    DiagnosticSummary trace;
    const auto answer = generate(night, &trace);
    ASSERT_TRUE(answer.found());
    ASSERT_EQ(answer.plan.assignments.size(), 2u);
    EXPECT_EQ(answer.plan.relaxedPriorities,
              (std::vector{RulePriority::PREFERENCE, RulePriority::NORMAL, RulePriority::HIGH}));
    EXPECT_EQ(trace.passCount, 4);
    EXPECT_EQ(trace.rejectionCodes, std::vector{ViolationCode::MAX_CONSECUTIVE_GAMES});

    // Every match that holds players on a streak carries the streak as a relaxed violation
    // naming exactly them.
    for (const auto& assignment : answer.plan.assignments) {
        const auto& match = assignment.match;
        std::vector<std::string> onStreak;
        for (const auto& id : match.players) {
            if (id >= "p05")
                onStreak.push_back(id);
        }
        EXPECT_EQ(match.relaxedPriorities, answer.plan.relaxedPriorities);
        if (onStreak.empty()) {
            EXPECT_TRUE(match.violations.empty());
            continue;
        }
        ASSERT_EQ(match.violations.size(), 1u);
        EXPECT_EQ(match.violations[0].code, ViolationCode::MAX_CONSECUTIVE_GAMES);
        EXPECT_EQ(match.violations[0].players, onStreak);
        EXPECT_TRUE(match.violations[0].relaxed);
    }
}

TEST(RoundSearch, keeps_pairs_together_on_one_team)
{
    NightBuilder night;
    night.players({9, 2, 5, 5, 6, 4, 7, 3, 5, 5, 8, 1}).courts(3);
    night.keepTogether("p01", "p02").keepTogether("p12", "p11").keepTogether("p05", "p06");
    const auto answer = generate(night);
    ASSERT_TRUE(answer.found());
    ASSERT_EQ(answer.plan.assignments.size(), 3u);
    for (const auto& assignment : answer.plan.assignments) {
        const auto& teams = *assignment.match.teams;
        for (const auto& [a, b] : {std::pair{"p01", "p02"}, {"p11", "p12"}, {"p05", "p06"}}) {
            const auto onTeam = [&](const std::vector<std::string>& team, const char* id) {
                return std::find(team.begin(), team.end(), id) != team.end();
            };
            EXPECT_EQ(onTeam(teams.team1, a), onTeam(teams.team1, b));
            EXPECT_EQ(onTeam(teams.team2, a), onTeam(teams.team2, b));
        }
    }
}

// One pass holds at most 24 players, six doubles courts; the courts left empty are filled
// from the players not yet placed.
TEST(RoundSearch, fills_more_than_six_courts_pool_by_pool)
{
    NightBuilder eight;
    eight.players(40).courts(8);
    for (std::size_t i = 0; i < 40; ++i)
        eight.snapshot().event.players[i].skillLevel = 3 + static_cast<std::int64_t>(i % 5);
    DiagnosticSummary trace;
    auto answer = generate(eight, &trace);
    ASSERT_TRUE(answer.found());
    EXPECT_EQ(answer.plan.assignments.size(), 8u);
    EXPECT_TRUE(answer.plan.unassignedCourtIds.empty());
    EXPECT_EQ(playersOf(answer.plan).size(), 32u);
    EXPECT_EQ(courtsOf(answer.plan),
              (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}));
    EXPECT_EQ(trace.eligiblePlayerCount, 40);
    EXPECT_EQ(trace.poolPlayerCount, 24 + 16);

    NightBuilder seven;
    seven.players(26).courts(7);
    answer = generate(seven);
    ASSERT_TRUE(answer.found());
    EXPECT_EQ(answer.plan.assignments.size(), 6u);
    EXPECT_EQ(answer.plan.unassignedCourtIds.size(), 1u);

    NightBuilder singles(MatchFormat::SINGLES);
    singles.players(30).courts(14);
    answer = generate(singles);
    ASSERT_TRUE(answer.found());
    EXPECT_EQ(answer.plan.assignments.size(), 14u);
    EXPECT_EQ(playersOf(answer.plan).size(), 28u);
}

namespace {

// A realistic night: 30 players of mixed skill, 24 from the start and 6 arriving for the
// second round, two of them paired; six courts; rounds of 15 minutes.
constexpr Instant kLateArrival = kEvening + 15 * kMinute;

NightBuilder realisticNight()
{
    NightBuilder night;
    std::mt19937 random(7); // fixed seed: the fixture, not the engine, is pseudo-random
    for (std::size_t number = 1; number <= 30; ++number) {
        const auto skill = static_cast<std::int64_t>(1 + random() % 10);
        const auto gender = random() % 2 == 0 ? Gender::FEMALE : Gender::MALE;
        night.player(playerId(number), skill, gender, number <= 24 ? kEvening : kLateArrival);
    }
    night.courts(6).keepTogether("p07", "p19");
    return night;
}

// The night as it stands: players who have not arrived yet are not checked in.
EngineSnapshot present(const NightBuilder& night)
{
    auto snapshot = night.build();
    std::erase_if(snapshot.event.players, [&](const EnginePlayer& player) {
        return player.availability.events.front().at > snapshot.now;
    });
    return snapshot;
}

bool paired(const std::string& id)
{
    return id == "p07" || id == "p19";
}

} // namespace

TEST(RoundSearch, runs_a_fair_night)
{
    auto night = realisticNight();
    const auto engine = MatchingEngine::create().value();
    std::map<std::string, int> games;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const auto answer = engine.generateRound(present(night));
        ASSERT_TRUE(answer.found());
        EXPECT_EQ(answer.plan.assignments.size(), 6u);
        const auto placed = playersOf(answer.plan);
        for (const auto& assignment : answer.plan.assignments) {
            // The paired players play together, as team mates, or not at all.
            const auto& teams = *assignment.match.teams;
            for (const auto* team : {&teams.team1, &teams.team2}) {
                const bool first = std::find(team->begin(), team->end(), "p07") != team->end();
                const bool second = std::find(team->begin(), team->end(), "p19") != team->end();
                EXPECT_EQ(first, second);
            }
        }
        // Every court is full, so everyone in the pool of the 24 most owed plays: of the
        // players present all night, those who sit out have played at least as long as any
        // player placed (the pair may jump the queue together).
        for (std::size_t out = 1; out <= 24; ++out) {
            const auto sitter = playerId(out);
            if (placed.contains(sitter) || paired(sitter))
                continue;
            for (const auto& player : placed) {
                if (player <= "p24" && !paired(player)) {
                    EXPECT_GE(night.find(sitter).session.playingSeconds,
                              night.find(player).session.playingSeconds)
                        << sitter << " sat out before " << player;
                }
            }
        }
        for (const auto& id : placed)
            ++games[id];
        night.play(answer.plan, 15);
    }
    // Players present all night end within one game of each other.
    int fewest = 100;
    int most = 0;
    for (std::size_t number = 1; number <= 24; ++number) {
        if (paired(playerId(number)))
            continue;
        fewest = std::min(fewest, games[playerId(number)]);
        most = std::max(most, games[playerId(number)]);
    }
    EXPECT_LE(most - fewest, 1);
}

TEST(RoundSearch, same_night_gives_the_same_round_whatever_the_input_order)
{
    auto night = realisticNight();
    const auto engine = MatchingEngine::create().value();
    for (int round = 0; round < 3; ++round)
        night.play(engine.generateRound(present(night)).plan, 15);
    night.at(night.build().now + 2 * kMinute);

    DiagnosticSummary firstTrace;
    DiagnosticSummary secondTrace;
    const auto first = engine.generateRound(night.build(), &firstTrace);
    const auto second = engine.generateRound(night.build(), &secondTrace);
    ASSERT_TRUE(first.found());
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstTrace, secondTrace);
    EXPECT_EQ(toJson(first).dump(), toJson(second).dump());

    // Playing times here are whole seconds, so the fairness totals do not depend on order.
    auto shuffled = night.build();
    std::mt19937 random(11);
    std::shuffle(shuffled.event.players.begin(), shuffled.event.players.end(), random);
    std::shuffle(shuffled.event.courts.begin(), shuffled.event.courts.end(), random);
    EXPECT_EQ(engine.generateRound(shuffled), first);

    const auto match = engine.getNextMatch(night.build(), "c3");
    EXPECT_EQ(engine.getNextMatch(shuffled, "c3"), match);
}
