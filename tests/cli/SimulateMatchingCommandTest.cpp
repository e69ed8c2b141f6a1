/*
 * Runs `simulate-matching` and checks its JSON report, which holds the played night under
 * `matching` and a random draw under `randomBaseline`. The first test checks both sets of figures
 * with the same loop, then repeatability, the singles format and the effect of the `varied`
 * policy. The second test goes through bad options and expects a usage error with nothing on
 * standard output.
 */
#include "Command.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qv;

namespace {

struct Run
{
    int status = -1;
    // Kept as raw text so that two runs can be compared character by character; tests parse it
    // where they need figures.
    std::string out;
    std::string err;
};

Run simulate(const std::vector<std::string>& options)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{in, out, err};
    std::vector<std::string> arguments{"simulate-matching"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const int status = cli::runCli(arguments, console);
    return {status, out.str(), err.str()};
}

} // namespace

TEST(SimulateMatchingCommand, plays_a_night_and_compares_it_with_a_random_draw)
{
    // Mixes `--players 14` with `--courts=3` to cover both spellings. The later run writes all
    // options with an equals sign and must still print identical text, so spelling may not leak
    // into the report.
    const auto run = simulate({"--players",
                               "14",
                               "--courts=3",
                               "--rounds",
                               "5",
                               "--late",
                               "2",
                               "--leavers",
                               "1",
                               "--seed",
                               "9"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = Json::parse(run.out);
    EXPECT_EQ(report["options"]["players"], 14);
    EXPECT_EQ(report["options"]["format"], "DOUBLES");
    EXPECT_EQ(report["options"]["policy"], "BALANCED_CLUB_PLAY");
    for (const char* night : {"matching", "randomBaseline"}) {
        const auto& figures = report[night];
        ASSERT_EQ(figures["players"].size(), 14u) << night;
        int games = 0;
        int late = 0;
        for (const auto& player : figures["players"]) {
            games += player["gamesPlayed"].get<int>();
            // The key is present just for players who arrive late, so counting it must give back
            // the 2 from `--late`.
            late += player.contains("arrivesForRound") ? 1 : 0;
            EXPECT_GE(player["skillLevel"].get<int>(), 1);
            EXPECT_LE(player["skillLevel"].get<int>(), 10);
        }
        EXPECT_EQ(late, 2) << night;
        // Four players take part in each doubles game, so the players' counts add up to four times
        // the games. Three courts over 5 rounds allow at most 15 games, which would make a sum of
        // 60.
        EXPECT_EQ(games, 4 * figures["night"]["games"].get<int>()) << night;
        EXPECT_EQ(figures["night"]["rounds"], 5) << night;
        for (const char* figure : {"sitOutSpread",
                                   "backToBackSitOutRate",
                                   "repeatPartnerPairs",
                                   "repeatOpponentPairs",
                                   "meanTeamSkillDifference",
                                   "emptyCourts"})
            EXPECT_TRUE(figures["night"].contains(figure)) << night << " " << figure;
    }
    // The same options give the same night.
    EXPECT_EQ(
        simulate(
            {"--players=14", "--courts=3", "--rounds=5", "--late=2", "--leavers=1", "--seed=9"})
            .out,
        run.out);

    // Singles needs two players a court, so 6 players fill both courts in each round: 2 courts × 3
    // rounds = 6 games, with two players sitting out each time.
    const auto singles =
        simulate({"--players", "6", "--courts", "2", "--rounds", "3", "--format", "singles"});
    ASSERT_EQ(singles.status, 0) << singles.err;
    EXPECT_EQ(Json::parse(singles.out)["matching"]["night"]["games"], 6);

    // Partner variety plays the same roster with fewer repeated partnerships.
    const auto repeats = [](const std::string& out) {
        return Json::parse(out)["matching"]["night"]["repeatPartnerPairs"].get<int>();
    };
    // Sixteen players fill four doubles courts exactly, so nobody has to sit out. Each has 15
    // possible partners for 10 rounds, which leaves room to avoid repeats.
    const std::vector<std::string> roster{"--players", "16", "--courts", "4", "--rounds", "10"};
    auto variedOptions = roster;
    variedOptions.insert(variedOptions.end(), {"--policy", "varied"});
    const auto varied = simulate(variedOptions);
    ASSERT_EQ(varied.status, 0) << varied.err;
    EXPECT_EQ(Json::parse(varied.out)["options"]["policy"], "VARIED_CLUB_PLAY");
    // The roster without a policy runs under the default, balanced one. As the comparison is
    // strict, that run must contain at least one repeated partnership.
    EXPECT_LT(repeats(varied.out), repeats(simulate(roster).out));
}

TEST(SimulateMatchingCommand, refuses_options_out_of_range)
{
    // Most rows hold one bad value or an unknown option. In the row with 4 players, 3 late and 2
    // leavers each number is below 4, but together they make 5 and exceed the roster.
    for (const auto& options :
         std::vector<std::vector<std::string>>{{"--players", "many"},
                                               {"--players", "0"},
                                               {"--courts", "-2"},
                                               {"--format", "triples"},
                                               {"--policy", "random"},
                                               {"--players", "4", "--late", "3", "--leavers", "2"},
                                               {"--colour", "red"}}) {
        const auto run = simulate(options);
        EXPECT_EQ(run.status, 2) << options[0];
        // The explanation belongs on the error stream, so a caller that parses standard output
        // never receives part of a report.
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(run.err.empty());
    }
}
