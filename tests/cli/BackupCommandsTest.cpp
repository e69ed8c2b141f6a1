/*
 * Runs the command-line program in-process to back up a demo club, inspect the file and restore
 * it, checking output and exit statuses. The fixture points the QUORVEL_DATA_ROOT variable at a
 * temporary directory, and each command works on whichever root is set when it runs. Switching
 * that variable is how one test moves from the source club to an empty one.
 */
#include "ClubServices.h"
#include "Command.h"
#include "foundation/Json.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace qv;

namespace {

// A demo club in one data root, backed up and restored through quorvel-cli.
class BackupCommands : public ::testing::Test
{
protected:
    // Both directories are members, so they exist before this body runs and the path is valid.
    BackupCommands() { useDataRoot(source); }
    ~BackupCommands() override { ::unsetenv("QUORVEL_DATA_ROOT"); }

    static void useDataRoot(const test::TempDirectory& root)
    {
        ::setenv("QUORVEL_DATA_ROOT", root.path().c_str(), 1);
    }

    struct Outcome
    {
        int status;
        std::string out;
        std::string err;
    };

    // Each call gets its own streams, so output never mixes between commands. The input text
    // stands for what a person would type at a prompt.
    static Outcome run(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        cli::Console console{in, out, err};
        const int status = cli::runCli(arguments, console);
        return {status, out.str(), err.str()};
    }

    std::string backupOfDemoClub()
    {
        const auto demo = run({"demo"}, "1234\n");
        EXPECT_EQ(demo.status, 0) << demo.err;
        const auto file = (backups / "club.json").string();
        const auto written = run({"backup", "--output", file});
        EXPECT_EQ(written.status, 0) << written.err;
        const auto result = Json::parse(written.out);
        EXPECT_EQ(result["path"], file);
        EXPECT_EQ(result["summary"]["players"], 40);
        return file;
    }

    test::TempDirectory source;
    test::TempDirectory backups;
};

TEST_F(BackupCommands, backup_then_restore_into_an_empty_data_root)
{
    const auto file = backupOfDemoClub();
    const auto players = run({"players", "list"});

    const auto inspected = run({"inspect", file});
    EXPECT_EQ(inspected.status, 0) << inspected.err;
    EXPECT_EQ(Json::parse(inspected.out)["valid"], true);

    test::TempDirectory empty;
    useDataRoot(empty);
    // The confirmation is case-sensitive: lower case cancels with status 1, and the empty player
    // list shows that nothing was written.
    const auto cancelled = run({"restore", file}, "restore\n");
    EXPECT_EQ(cancelled.status, 1);
    EXPECT_NE(cancelled.err.find("Restore cancelled; nothing was changed."), std::string::npos);
    EXPECT_EQ(run({"players", "list"}).out, "[]\n");

    const auto restored = run({"restore", file}, "RESTORE\n");
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(Json::parse(restored.out)["requiresLogin"], true);
    EXPECT_EQ(run({"check"}).status, 0);
    // Compares the full listing with the one taken from the source club, so any lost or altered
    // player in it shows up.
    EXPECT_EQ(run({"players", "list"}).out, players.out);
}

TEST_F(BackupCommands, refusals_and_their_exit_statuses)
{
    const auto file = backupOfDemoClub();
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto damaged = (backups / "damaged.json").string();
    // The search text is 13 characters long, so the offset lands on the first letter of a name.
    // Flipping its lowest bit turns an "A" (0x41) into "@" (0x40): the file is still valid JSON
    // and only the digest gives the change away.
    bytes[bytes.find("\"firstName\":\"") + 13] ^= 0x01;
    std::ofstream(damaged, std::ios::binary) << bytes;

    const auto inspected = run({"inspect", damaged});
    EXPECT_EQ(inspected.status, 1);
    const auto report = Json::parse(inspected.out);
    EXPECT_EQ(report["valid"], false);
    EXPECT_EQ(report["errors"], Json::array({"Backup integrity digest does not match."}));

    const auto refused = run({"restore", damaged, "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("INVALID_BACKUP: Backup is invalid or incompatible."),
              std::string::npos);
    EXPECT_NE(refused.err.find("Backup integrity digest does not match."), std::string::npos);

    // Status 2 marks a wrongly written command, here a missing file and an unknown option, as
    // opposed to 1 for a refused backup.
    EXPECT_EQ(run({"inspect"}).status, 2);
    EXPECT_EQ(run({"restore", file, "--force"}).status, 2);

    // While the program has the data open, the command cannot open it and changes nothing.
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{in, out, err};
    // Kept alive to the end of the test, so the data stays open while the restore below tries to
    // use it and ends with status 3.
    auto program = cli::ClubServices::open(console);
    ASSERT_TRUE(program);
    const auto busy = run({"restore", file, "--yes"});
    EXPECT_EQ(busy.status, 3);
    EXPECT_NE(busy.err.find("STORAGE_ALREADY_IN_USE"), std::string::npos) << busy.err;
}

} // namespace
