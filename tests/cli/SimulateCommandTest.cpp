/*
 * Plays simulated nights through the `simulate` command without a data root and checks the one
 * JSON report each successful run prints. The helper adds the command name, runs the command on
 * string streams and returns status and texts; the tests then parse the output after asserting a
 * status of 0. Timed nights are checked for holds, blocks and round counts, a games night for its
 * results, and bad options for a non-zero status.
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
    std::string out;
    std::string err;
};

Run simulate(const std::vector<std::string>& options)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{in, out, err};
    std::vector<std::string> arguments{"simulate"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // Kept in a local first, so the streams are read after the command has written to them.
    const int status = cli::runCli(arguments, console);
    return {status, out.str(), err.str()};
}

} // namespace

// Round n starts at minute 1 + 14 × (n − 1): the thirteenth at 169 still lies within the 180
// minutes, while a fourteenth would start at 183.
TEST(SimulateCommand, a_timed_night_runs_itself_round_after_round_without_a_hold_or_a_block)
{
    const auto run =
        simulate({"--players", "40", "--courts", "8", "--minutes", "180", "--mode", "timed"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = Json::parse(run.out);
    EXPECT_EQ(report["holds"], Json::array()) << report.dump(2);
    EXPECT_EQ(report["blocks"], Json::array()) << report.dump(2);
    EXPECT_EQ(report["failures"], Json::array()) << report.dump(2);
    // 14-minute rounds (12 of play, 2 of changeover) in 180 minutes, the first one started after a
    // minute of check-ins.
    EXPECT_EQ(report["roundsStarted"].get<int>(), 13);
    EXPECT_TRUE(report["everyRoundStartedByItself"].get<bool>());
    EXPECT_LE(report["fairness"]["sitOutSpread"].get<int>(), 1);
    EXPECT_GT(report["timings"]["progressionStep"]["count"].get<int>(), 0);
}

TEST(SimulateCommand, arrivals_departures_and_a_game_night_complete)
{
    const auto timed = simulate(
        {"--players", "18", "--courts", "3", "--minutes", "60", "--leavers", "2", "--seed", "4"});
    ASSERT_EQ(timed.status, 0) << timed.err;
    const auto night = Json::parse(timed.out);
    EXPECT_EQ(night["holds"], Json::array()) << night.dump(2);
    // A lower bound, so the test does not fix the exact number of rounds.
    EXPECT_GE(night["roundsStarted"].get<int>(), 3);

    const auto games =
        simulate({"--players", "12", "--courts", "2", "--minutes", "45", "--mode", "games"});
    ASSERT_EQ(games.status, 0) << games.err;
    const auto report = Json::parse(games.out);
    EXPECT_GE(report["gamesFinished"].get<int>(), 4);
    // Equal counts mean that no finished game is left without a result.
    EXPECT_EQ(report["gamesWithResult"], report["gamesFinished"]);
}

TEST(SimulateCommand, refuses_options_out_of_range)
{
    EXPECT_NE(simulate({"--players", "1"}).status, 0);
    EXPECT_NE(simulate({"--mode", "rounds"}).status, 0);
    EXPECT_NE(simulate({"--arrivals", "late"}).status, 0);
}

// The operator edits the next round six times: approved in time, exactly when due and started at
// once, and late and started after a fresh changeover; the night still runs on by itself.
TEST(SimulateCommand, editing_sessions_during_a_timed_night_hold_nothing_up)
{
    const auto run =
        simulate({"--players", "40", "--courts", "8", "--minutes", "180", "--edits", "6"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = Json::parse(run.out);
    EXPECT_EQ(report["holds"], Json::array()) << report.dump(2);
    EXPECT_EQ(report["blocks"], Json::array()) << report.dump(2);
    // Stays true although two rounds are counted below as started by the operator, so those do not
    // count against it.
    EXPECT_TRUE(report["everyRoundStartedByItself"].get<bool>()) << report.dump(2);
    const auto& edits = report["edits"];
    // The six sessions split into 2 approved on time and 4 late; the 4 late ones split again into
    // 2 started at once and 2 started after a changeover. The totals must keep adding up if the
    // number of edits changes.
    EXPECT_EQ(edits["sessions"].get<int>(), 6);
    EXPECT_EQ(edits["swaps"].get<int>(), 6);
    EXPECT_EQ(edits["approvedOnTime"].get<int>(), 2);
    EXPECT_EQ(edits["approvedLate"].get<int>(), 4);
    EXPECT_EQ(edits["startedNow"].get<int>(), 2);
    EXPECT_EQ(edits["startedAfterChangeover"].get<int>(), 2);
    EXPECT_EQ(report["roundsStartedByOperator"].get<int>(), 2);

    EXPECT_NE(simulate({"--edits", "-1"}).status, 0);
}
