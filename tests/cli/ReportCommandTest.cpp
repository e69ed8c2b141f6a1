/*
 * Runs the command line inside the test process and checks that the `report` subcommands agree
 * with one another and with a direct `ReportReader`. The suite set-up plays one simulated night
 * into a temporary data root, and the tests share that root read by read. The fixture hands it to
 * the commands through QUORVEL_DATA_ROOT, so set-up must have assigned `root` before a fixture is
 * built. Figures are mostly compared between two reports instead of with fixed numbers, so the
 * exact course of the night does not matter.
 */
#include "Command.h"
#include "reports/ReportReader.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace qv;

namespace {

struct Run
{
    int status = 0;
    // Filled only when a `report` command exits with 0; after another outcome it keeps its default
    // value, so check `status` before trusting a figure.
    Json json;
    std::string err;
};

Run quorvelCli(const std::vector<std::string>& arguments)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{in, out, err};
    Run run;
    run.status = cli::runCli(arguments, console);
    // A `simulate` run on a data root prints one JSON value per line, which a single parse would
    // reject, so only `report` output is parsed. `front()` needs at least the command name in
    // `arguments`.
    if (run.status == 0 && arguments.front() == "report")
        run.json = Json::parse(out.str());
    run.err = err.str();
    return run;
}

// One simulated night played to its end on a data root of its own.
class ReportCommand : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        directory = new test::TempDirectory();
        // Assigned before the first test object exists, because the fixture's constructor reads
        // it.
        root = *directory / "club";
        const auto played = quorvelCli({"simulate",
                                        "--data-root",
                                        root.string(),
                                        "--speed",
                                        "600",
                                        "--players",
                                        "12",
                                        "--courts",
                                        "2",
                                        "--minutes",
                                        "30"});
        ASSERT_EQ(played.status, 0) << played.err;
    }
    static void TearDownTestSuite()
    {
        delete directory;
        directory = nullptr;
    }
    // The commands run in this process and so see its environment. The final 1 makes `setenv`
    // replace a value that is already there.
    ReportCommand() { ::setenv("QUORVEL_DATA_ROOT", root.c_str(), 1); }
    ~ReportCommand() override { ::unsetenv("QUORVEL_DATA_ROOT"); }

    // Takes the first row of the events report, which is the night from set-up. The status check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    static std::string eventId()
    {
        const auto events = quorvelCli({"report", "events"});
        EXPECT_EQ(events.status, 0) << events.err;
        return events.json["rows"].at(0)["eventId"].get<std::string>();
    }

    // Static because gtest builds a new fixture object for each test while the played night has to
    // last for the whole suite.
    static inline test::TempDirectory* directory = nullptr;
    static inline std::filesystem::path root;
};

TEST_F(ReportCommand, reports_of_a_played_night_agree_with_each_other)
{
    const auto id = eventId();
    const auto summary = quorvelCli({"report", "summary", "--event", id});
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(summary.json["status"], "FINISHED");
    EXPECT_TRUE(summary.json.contains("durationMs"));

    const auto finance = quorvelCli({"report", "finance", "--event", id});
    for (const char* total : {"expectedMinor", "collectedMinor", "outstandingMinor", "paidCount"})
        EXPECT_EQ(finance.json[total], summary.json["finance"][total]) << total;
    const auto games = quorvelCli({"report", "games", "--event", id});
    // One row per game is expected, so the row count must equal the number the summary gives.
    EXPECT_EQ(games.json["rows"].size(), summary.json["gamesCreated"].get<std::size_t>());
    const auto usage = quorvelCli({"report", "court-usage", "--event", id});
    EXPECT_EQ(usage.json["games"], summary.json["gamesCreated"]);
    EXPECT_TRUE(usage.json.contains("totalPlayingMs"));

    const auto fairness = quorvelCli({"report", "fairness", "--event", id});
    ASSERT_EQ(fairness.status, 0) << fairness.err;
    EXPECT_TRUE(fairness.json["available"].get<bool>());
    EXPECT_EQ(fairness.json["matching"]["games"], fairness.json["randomDraw"]["games"]);

    // One player's history holds this night with the same figures as the night's statistics.
    const auto statistics = quorvelCli({"report", "player-statistics", "--event", id});
    // A reference into `statistics`, which therefore has to stay alive until the last comparison
    // below.
    const auto& first = statistics.json["rows"].at(0);
    const auto history =
        quorvelCli({"report", "player-history", "--player", first["playerId"].get<std::string>()});
    ASSERT_EQ(history.status, 0) << history.err;
    // Exactly 1, since the data root holds a single night.
    EXPECT_EQ(history.json["eventsAttended"], 1);
    EXPECT_EQ(history.json["gamesPlayed"], first["gamesPlayed"]);
}

TEST_F(ReportCommand, refuses_missing_arguments_and_passes_reader_failures_through)
{
    EXPECT_EQ(quorvelCli({"report", "summary"}).status, cli::kUsageStatus);
    EXPECT_EQ(quorvelCli({"report", "player-history"}).status, cli::kUsageStatus);
    EXPECT_EQ(quorvelCli({"report", "nonsense"}).status, cli::kUsageStatus);
    // Well-formed arguments with an unknown event get past the usage check and fail in the reader,
    // hence the different status.
    const auto missing = quorvelCli({"report", "summary", "--event", "no-such-event"});
    EXPECT_EQ(missing.status, cli::kCommandFailedStatus);
    // Compares the whole text, code, message and newline, so a change in wording or format shows
    // up here.
    EXPECT_EQ(missing.err, "NOT_FOUND: The Event was not found.\n");
}

TEST_F(ReportCommand, the_reader_thread_reads_the_same_figures_on_its_own_connection)
{
    std::filesystem::path database;
    // Searches the tree by file name, so the test does not depend on where under the root the
    // database lies. With no match the path stays empty and the assertion below stops the test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "quorvel.sqlite3")
            database = entry.path();
    ASSERT_FALSE(database.empty());
    const auto id = eventId();
    reports::ReportReader reader(database);
    // The lambda borrows `id` by reference, which works because `get()` waits for the result
    // within the same statement.
    auto summary = reader
                       .submit<reports::EventSummary>([&](const reports::ReportingService& s) {
                           return s.getEventSummary(id);
                       })
                       .get();
    ASSERT_TRUE(summary) << summary.error().describe();
    // The reader is still open while the command reads the same database.
    const auto printed = quorvelCli({"report", "summary", "--event", id});
    EXPECT_EQ(summary->gamesCreated, printed.json["gamesCreated"].get<std::int64_t>());
    EXPECT_EQ(summary->finance.collectedMinor,
              printed.json["finance"]["collectedMinor"].get<std::int64_t>());
}

} // namespace
