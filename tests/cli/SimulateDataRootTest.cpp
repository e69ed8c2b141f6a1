/*
 * Plays simulated nights on a data root of their own and checks what is printed against what is
 * stored. `night` runs a short night with fixed options, and calling it again on the same root
 * continues that night or reports that it is over. Output is read as one JSON value per line, from
 * which `with` picks the lines with a given key and `changes` the bare revision lines. The tests
 * cover a night played straight through, one closed and taken up later, and the cases the command
 * refuses.
 */
#include "Command.h"
#include "commands/SimulatedNightStore.h"
#include "foundation/Json.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace qv;

namespace {

struct Run
{
    int status = -1;
    std::vector<Json> lines;
    std::string err;

    // The lines that carry `key`, in order.
    [[nodiscard]] std::vector<Json> with(const std::string& key) const
    {
        std::vector<Json> found;
        for (const auto& line : lines)
            if (line.contains(key))
                found.push_back(line);
        return found;
    }
    // Rebuilds the printed lines and adds the error text, so a failed expectation shows the whole
    // run.
    [[nodiscard]] std::string dump() const
    {
        std::string text;
        for (const auto& line : lines)
            text += line.dump() + "\n";
        return text + err;
    }
};

Run quorvelCli(const std::vector<std::string>& arguments)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{in, out, err};
    Run run;
    run.status = cli::runCli(arguments, console);
    std::istringstream text(out.str());
    // A line that is not JSON makes `parse` throw and fails the test. The newline at the end of
    // the output adds no empty last line.
    for (std::string line; std::getline(text, line);)
        run.lines.push_back(Json::parse(line));
    run.err = err.str();
    return run;
}

// `more` goes after the fixed options, so a test can add to them without repeating them.
Run night(const std::filesystem::path& root, std::vector<std::string> more = {})
{
    std::vector<std::string> arguments{"simulate",
                                       "--data-root",
                                       root.string(),
                                       "--speed",
                                       "600",
                                       "--players",
                                       "12",
                                       "--courts",
                                       "2",
                                       "--minutes",
                                       "30"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return quorvelCli(arguments);
}

// The revision of each committed change, as printed.
std::vector<std::int64_t> changes(const Run& run)
{
    std::vector<std::int64_t> revisions;
    // Lines about the night itself also carry `eventId` and `revision`, next to a `night` key.
    // Asking for exactly two keys keeps them out: an id with revision 7 counts, the same pair with
    // `night` does not.
    for (const auto& line : run.lines)
        if (line.size() == 2 && line.contains("eventId") && line.contains("revision"))
            revisions.push_back(line["revision"].get<std::int64_t>());
    return revisions;
}

// `quorvel-cli check` on the data root; its report is not one JSON line.
int checkData(const std::filesystem::path& root)
{
    ::setenv("QUORVEL_DATA_ROOT", root.c_str(), 1);
    std::istringstream in;
    std::ostringstream out;
    // Both outputs go to the same stream, which is dropped, as callers need just the status.
    cli::Console console{in, out, out};
    const int status = cli::runCli({"check"}, console);
    ::unsetenv("QUORVEL_DATA_ROOT");
    return status;
}

} // namespace

TEST(SimulateOnDataRoot, a_night_plays_to_its_end_printing_each_committed_revision_and_stays_over)
{
    test::TempDirectory directory;
    const auto root = directory / "club";
    const auto played = night(root);
    ASSERT_EQ(played.status, 0) << played.dump();
    const auto nights = played.with("night");
    // Exactly two lines, one for the start and one for the end; a hold that was taken up again
    // would have to keep to this as well. It is an ASSERT because `front()` and `back()` need a
    // non-empty vector.
    ASSERT_EQ(nights.size(), 2u) << played.dump();
    EXPECT_EQ(nights.front()["night"], "started");
    EXPECT_EQ(nights.back()["night"], "over");
    EXPECT_GE(nights.back()["round"].get<int>(), 1) << played.dump();

    // Every change is printed once, after it committed: the revisions only grow, and the last
    // one printed is the one stored.
    const auto revisions = changes(played);
    ASSERT_FALSE(revisions.empty());
    // Starts at 1 to compare each revision with the one before it. The comparison is strict, so a
    // revision printed twice fails as well.
    for (std::size_t n = 1; n < revisions.size(); ++n)
        EXPECT_LT(revisions[n - 1], revisions[n]) << played.dump();
    // Asks for the stored state in a separate run, so the comparison does not rest on what the
    // first run printed about itself.
    const auto status = quorvelCli({"simulate", "--data-root", root.string(), "--status"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(status.lines.at(0)["status"], "FINISHED");
    EXPECT_EQ(status.lines.at(0)["revision"], revisions.back());
    EXPECT_EQ(nights.back()["revision"], revisions.back());
    EXPECT_EQ(checkData(root), 0);

    // A night that is over stays over: a further start says so and changes nothing.
    const auto again = night(root);
    ASSERT_EQ(again.status, 0) << again.dump();
    // A single line means no change was printed, and the unchanged revision below confirms that
    // none was stored.
    ASSERT_EQ(again.lines.size(), 1u) << again.dump();
    EXPECT_EQ(again.lines[0]["night"], "over");
    EXPECT_EQ(again.lines[0]["revision"], revisions.back());
}

TEST(SimulateOnDataRoot, a_night_whose_round_ended_while_closed_continues_once_the_round_finished)
{
    test::TempDirectory directory;
    const auto root = directory / "club";
    const auto first = night(root, {"--close-after", "5"});
    ASSERT_EQ(first.status, 0) << first.dump();
    ASSERT_EQ(first.with("night").back()["night"], "closed") << first.dump();
    // `with` returns a temporary vector, so the id is copied into a string before that vector is
    // gone.
    const std::string eventId = first.with("night").back()["eventId"];

    // Closed for twenty minutes: round 1 (minutes 1 to 13) ended meanwhile.
    cli::SimulatedNightStore store(root);
    // Both levels are checked: the outer one for a load that worked, the inner one for settings
    // being there. The clock origin then moves by 20 × 60,000 = 1,200,000 ms, which puts a night
    // closed during round 1 past that round's end at minute 13.
    auto settings = store.load();
    ASSERT_TRUE(settings && *settings);
    (*settings)->clockOrigin += 20 * 60'000;
    ASSERT_TRUE(store.save(**settings));

    // Has to come after the save, since this run takes the shifted clock from the data root.
    // Without `--close-after` it can play on to the end.
    const auto second = night(root);
    ASSERT_EQ(second.status, 0) << second.dump();
    const auto nights = second.with("night");
    EXPECT_EQ(nights.front()["night"], "continued");
    EXPECT_EQ(nights.front()["eventId"], eventId);
    EXPECT_EQ(nights.front()["holdReason"], "MISSED_ROUND_END") << second.dump();
    const auto continuations = second.with("continuation");
    ASSERT_FALSE(continuations.empty()) << second.dump();
    // The held night goes on by confirming that the round was finished, which leads into a
    // countdown and not straight into play.
    EXPECT_EQ(continuations.front()["confirmation"], "ROUND_FINISHED");
    EXPECT_EQ(continuations.front()["continuation"], "COUNTDOWN");
    // From the fresh changeover the night goes on to its end. (At this speed a loaded machine
    // may start the next round more than five seconds late and hold it again, which the next
    // continuation takes up; crash-soak runs slower nights round after round.)
    EXPECT_EQ(nights.back()["night"], "over") << second.dump();
    EXPECT_EQ(checkData(root), 0);
}

TEST(SimulateOnDataRoot, refuses_a_club_it_did_not_set_up_and_wrong_options)
{
    test::TempDirectory directory;
    // Gives the club directory some content that no simulated night has put there.
    std::filesystem::create_directories(directory / "club" / "webview");
    const auto foreign = night(directory / "club");
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("did not set up"), std::string::npos) << foreign.err;

    // The rows are a speed of zero, `--status` without a data root, and two combinations of
    // options the command does not accept together.
    const std::vector<std::vector<std::string>> refused{
        {"simulate", "--speed", "0"},
        {"simulate", "--status"},
        {"simulate", "--speed", "10", "--mode", "games"},
        {"simulate", "--data-root", (directory / "x").string(), "--leavers", "2"},
    };
    for (const auto& arguments : refused)
        EXPECT_EQ(quorvelCli(arguments).status, cli::kUsageStatus) << arguments.back();
}
