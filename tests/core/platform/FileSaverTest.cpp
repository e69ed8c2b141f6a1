/*
 * Checks that FileSaver writes downloads under safe names that do not collide, and how it reports
 * the result. The tests save into a temporary directory with an exports folder and a Downloads
 * folder as fallback, then look at the outcome or the files on disk. Name cleaning and the
 * confirmation payload are tested as plain functions without saving.
 */
#include "platform/FileSaver.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using namespace qv::platform;

namespace {

// Binary mode returns the bytes as stored, without newline translation.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    std::stringstream content;
    content << input.rdbuf();
    return content.str();
}

} // namespace

TEST(FileSaver, never_overwrites_and_numbers_taken_names)
{
    qv::test::TempDirectory directory;
    FileSaver saver(directory / "exports", directory / "Downloads");

    std::vector<std::string> names;
    // The number goes before the extension: the second report.csv becomes report (1).csv and the
    // third report (2).csv. An empty suggestion becomes download.
    for (const auto* content : {"one", "two", "three"})
        names.push_back(saver.save("report.csv", content).fileName);
    names.push_back(saver.save("notes", "a").fileName);
    names.push_back(saver.save("notes", "b").fileName);
    names.push_back(saver.save("", "c").fileName);
    EXPECT_EQ(
        names,
        (std::vector<std::string>{
            "report.csv", "report (1).csv", "report (2).csv", "notes", "notes (1)", "download"}));
    EXPECT_EQ(readFile(directory / "exports" / "report (1).csv"), "two");

    auto last = saver.save("quorvel-backup.json", "{}");
    EXPECT_TRUE(last.success);
    EXPECT_EQ(last.folder, "exports");
    EXPECT_EQ(saver.lastSavedFile(), directory / "exports" / "quorvel-backup.json");
}

TEST(FileSaver, concurrent_saves_of_one_name_get_distinct_files)
{
    qv::test::TempDirectory directory;
    FileSaver saver(directory / "exports", directory / "Downloads");
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::set<std::string> names;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            auto outcome = saver.save("quorvel-players.csv", std::to_string(i));
            // The mutex guards only the set of names. The saves themselves run unguarded, so they
            // really compete for one name.
            std::lock_guard lock(mutex);
            names.insert(outcome.fileName);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // A name handed out twice would collapse in the set and leave fewer than 8.
    EXPECT_EQ(names.size(), 8U);
}

TEST(FileSaver, falls_back_to_downloads_when_exports_cannot_be_created)
{
    qv::test::TempDirectory directory;
    {
        // A regular file with this name makes it impossible to create the folder.
        std::ofstream(directory / "exports") << "a file where the folder should be";
    }
    FileSaver saver(directory / "exports", directory / "Downloads");
    auto outcome = saver.save("report.csv", "x");
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.folder, "Downloads");
    EXPECT_EQ(outcome.path, directory / "Downloads" / "report.csv");
}

TEST(FileSaver, suggested_names_cannot_leave_the_folder_or_name_a_device)
{
    // Covers both kinds of path separator, a character that is not allowed, a trailing dot,
    // reserved device names in either case and a control character. A name with nothing usable
    // left, such as two dots, becomes download.
    const struct
    {
        const char* suggested;
        const char* expected;
    } cases[] = {
        {"quorvel-event-abc-summary.csv", "quorvel-event-abc-summary.csv"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"quorvel-event-a:b-summary.csv", "quorvel-event-a_b-summary.csv"},
        {"name.", "name"},
        {"CON.csv", "_CON.csv"},
        {"lpt1", "_lpt1"},
        {"..", "download"},
        {"tab\there", "tab_here"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.suggested);
        EXPECT_EQ(safeFileName(row.suggested), row.expected);
    }
    // The input has 505 characters. Shortening must cut the stem and keep the extension.
    EXPECT_LE(safeFileName(std::string(500, 'x') + ".json").size(), 200U);
    EXPECT_TRUE(safeFileName(std::string(500, 'x') + ".json").ends_with(".json"));
}

TEST(FileSaver, confirmation_payload_keeps_member_order_and_escapes_closing_tags)
{
    SaveOutcome outcome;
    outcome.path = "/x/</script>.csv";
    outcome.fileName = "</script>.csv";
    outcome.folder = "exports";
    outcome.success = true;
    // Writing the slash as \/ is still valid JSON for the same text, but the payload can no longer
    // end a script element it is placed in. The full path is left out.
    EXPECT_EQ(saveConfirmationPayload(outcome),
              R"({"fileName":"<\/script>.csv","folder":"exports","success":true})");
    EXPECT_EQ(saveConfirmationPayload(SaveOutcome{}),
              R"({"fileName":"","folder":"","success":false})");
}
