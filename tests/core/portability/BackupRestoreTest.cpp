/*
 * These tests write a backup of a generated club, inspect it, restore it and try to restore
 * damaged or refused variants. The suite generates the club and its backup once, and the tests
 * edit only copies of the backup text. Data is compared through table digests taken before and
 * after, and the timer counters of OpenClub show how far a restore got. A variant that should get
 * past the digest check must go through resealed, or the digest error would hide the one being
 * tested.
 */
#include "ClubGenerator.h"
#include "core/portability/BackupFixture.h"
#include "persistence/IntegrityCheck.h"
#include "portability/CanonicalJson.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace qv::portability {
namespace {

using test::OpenClub;

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps line endings as they are, which the byte-for-byte comparisons need.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Edits a backup's document and seals it again with a correct digest, as anyone can (the digest
// detects damage, not tampering).
std::string resealed(const std::string& bytes, const std::function<void(Json&)>& edit)
{
    Json document = Json::parse(bytes);
    edit(document);
    // The digest covers the document without its integrity member, since it could not cover
    // itself. The old member has to go before hashing and the new one is added after.
    document.erase("integrity");
    const auto digest = platform::sha256Hex(canonicalJson(document).value());
    document["integrity"] = {{"algorithm", "SHA-256"}, {"digest", digest}};
    return canonicalJson(document).value();
}

// One generated club (a year of ten nights, the last still running) and its backup, shared by
// every test of the suite.
class BackupRestore : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // This comes first because source() builds its path from s_root.
        s_root = new test::TempDirectory();
        bench::ClubShape shape;
        shape.years = 1;
        shape.nightsPerYear = 10;
        ASSERT_TRUE(bench::generateClubDatabase(source(), shape).ok());
        // The club is a local, so its storage is closed when setup ends and the tests can open the
        // same profile again.
        OpenClub club(source());
        ASSERT_TRUE(club.opened());
        auto written = club.backups->createBackup(BackupActor::localTool(), *s_root / "backups");
        ASSERT_TRUE(written.ok()) << written.error();
        s_backup = new BackupFileResult(*written);
    }
    // If setup stopped at a failed assertion, s_backup is still null, and deleting null does
    // nothing.
    static void TearDownTestSuite()
    {
        delete s_backup;
        delete s_root;
    }

    static std::filesystem::path source() { return *s_root / "source"; }

    static test::TempDirectory* s_root;
    static BackupFileResult* s_backup;
};

test::TempDirectory* BackupRestore::s_root = nullptr;
BackupFileResult* BackupRestore::s_backup = nullptr;

TEST_F(BackupRestore, a_new_backup_inspects_valid_and_compatible_without_warnings)
{
    // The time in the name comes from the fixture's fixed clock, so it does not depend on when the
    // test runs.
    EXPECT_EQ(s_backup->fileName, "quorvel-backup-20260314-193005.json");
    EXPECT_EQ(s_backup->bytes,
              static_cast<std::int64_t>(std::filesystem::file_size(s_backup->path)));
    const auto inspection = inspectBackupFile(s_backup->path).inspection;
    EXPECT_TRUE(inspection.valid);
    EXPECT_TRUE(inspection.compatible);
    EXPECT_TRUE(inspection.warnings.empty());
    EXPECT_TRUE(inspection.errors.empty()) << Json(inspection.errors).dump();
    EXPECT_EQ(inspection.formatVersion, 1);
    EXPECT_EQ(inspection.schemaVersion, 12);
    EXPECT_EQ(inspection.applicationVersion, "1.5.0");
    EXPECT_EQ(inspection.summary, s_backup->summary);
    EXPECT_GT(inspection.summary.games, 0);
    EXPECT_TRUE(inspection.summary.organisationName.has_value());

    // The digest is over the canonical form: other whitespace and member order do not matter,
    // and an older file without the optional sections is still valid.
    const auto document = Json::parse(readFile(s_backup->path));
    EXPECT_TRUE(inspectBackup(document.dump(2)).inspection.valid);
    // Removing sections changes the canonical text, so the file is sealed again. Otherwise the
    // digest check would refuse it before the missing sections mattered.
    const auto older = resealed(readFile(s_backup->path), [](Json& d) {
        for (const auto* section : {"clubEventProfiles",
                                    "clubEventProfileCourts",
                                    "clubEventSnapshots",
                                    "clubEventSnapshotCourts"})
            d["payload"].erase(section);
    });
    EXPECT_TRUE(inspectBackup(older).inspection.valid)
        << Json(inspectBackup(older).inspection.errors).dump();
    const auto schema9 =
        inspectBackup(resealed(readFile(s_backup->path), [](Json& d) { d["schemaVersion"] = 9; }));
    EXPECT_TRUE(schema9.inspection.compatible);
    // Comparing the whole list also proves that the upgrade notice is the only warning.
    EXPECT_EQ(
        schema9.inspection.warnings,
        std::vector<std::string>{"Backup schema version 9 will be upgraded to 12 during restore."});
}

TEST_F(BackupRestore, restores_a_generated_club_into_an_empty_data_root_table_for_table)
{
    // The digests are taken in an inner scope so that the source club is closed before the target
    // is opened.
    std::map<std::string, std::string> original;
    {
        OpenClub club(source());
        ASSERT_TRUE(club.opened());
        original = club.tableDigests();
    }
    test::TempDirectory emptyRoot;
    OpenClub target(emptyRoot.path());
    ASSERT_TRUE(target.opened());
    auto restored = target.backups->restoreBackup(BackupActor::localTool(), s_backup->path);
    ASSERT_TRUE(restored.ok()) << restored.error();

    EXPECT_TRUE(restored->requiresLogin);
    EXPECT_EQ(restored->summary, s_backup->summary);
    EXPECT_TRUE(std::filesystem::exists(restored->safetyBackup.path))
        << "the safety backup is kept on disk";
    EXPECT_TRUE(inspectBackupFile(restored->safetyBackup.path).inspection.valid);
    // A successful restore stops the timer and leaves it stopped, whereas a refusal must leave
    // starts equal to stops.
    EXPECT_EQ(target.timerStops, 1);
    EXPECT_EQ(target.timerStarts, 0);

    persistence::IntegrityCheck check(target.database(), target.clock);
    auto report = check.checkCurrentDatabase();
    // The first check says that the integrity check could run, the second that it found the
    // database sound.
    ASSERT_TRUE(report.ok());
    EXPECT_TRUE(report->ok) << report->toJson().dump(2);
    EXPECT_EQ(target.tableDigests(), original);

    // A backup of the restored data is the same file, byte for byte.
    auto again = target.backups->createBackup(BackupActor::localTool(), emptyRoot / "again");
    ASSERT_TRUE(again.ok()) << again.error();
    // Both clubs use the same fixed clock value and application version, so neither can make the
    // files differ. A difference here points to the data or to the order it is written in.
    EXPECT_EQ(readFile(again->path), readFile(s_backup->path));
}

// One row of the refusal table: how to spoil the good backup and what the restore must answer. The
// error code also decides where the loop looks for detail.
struct Refusal
{
    std::string name;
    // Gets the text of the good backup and returns the text to restore. A case that needs no
    // damage returns it unchanged.
    std::function<std::string(const std::string&)> file;
    ErrorCode code;
    std::string message;
    // The inspection error (INVALID_BACKUP) or the reason a failed replacement gives.
    std::string detail;
    // Zero stands for the default limit. The lock case needs this because it has to fill the field
    // to reach lockHeld.
    std::int64_t sizeLimit = kDefaultBackupSizeLimit;
    bool lockHeld = false;
};

TEST_F(BackupRestore, refusals_leave_the_current_data_untouched)
{
    const std::string invalid = "Backup is invalid or incompatible.";
    const std::string failed = "Restore failed; the original database remains active.";
    auto unchanged = [](const std::string& bytes) { return bytes; };
    // The INVALID_BACKUP cases are stopped by inspection. The blank name and the wrong field kind
    // pass inspection and fail later, during the replacement, so they test that the original data
    // is kept. The lock case has a message of its own and no detail.
    const Refusal refusals[] = {
        {"one byte changed",
         [](std::string bytes) {
             // The searched text is 13 characters long, so adding 13 lands on the first letter of
             // the first name found. The search relies on canonical text having no space after the
             // colon.
             const auto at = bytes.find("\"firstName\":\"") + 13;
             // Choosing R when the letter is already Q makes sure the byte really changes, while
             // the length stays the same.
             bytes[at] = bytes[at] == 'Q' ? 'R' : 'Q';
             return bytes;
         },
         ErrorCode::INVALID_BACKUP,
         invalid,
         "Backup integrity digest does not match."},
        {"newer schema",
         [](const std::string& bytes) {
             // 13 is one above the supported schema 12. Resealing leaves the version as the reason
             // for refusal.
             return resealed(bytes, [](Json& d) { d["schemaVersion"] = 13; });
         },
         ErrorCode::INVALID_BACKUP,
         invalid,
         "Backup schema version 13 is newer than supported schema 12."},
        {"over the size limit",
         unchanged,
         ErrorCode::INVALID_BACKUP,
         invalid,
         "Backup exceeds the 4096 byte size limit.",
         4096},
        {"invalid JSON",
         [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); },
         ErrorCode::INVALID_BACKUP,
         invalid,
         "Backup is not valid JSON."},
        {"missing reference",
         [](const std::string& bytes) {
             // The file stays well formed and correctly sealed, so the check that follows
             // references between records has to catch it.
             return resealed(bytes,
                             [](Json& d) { d["payload"]["games"][0]["courtId"] = "court-gone"; });
         },
         ErrorCode::INVALID_BACKUP,
         invalid,
         "Game references missing courtId court-gone."},
        {"row the reader refuses",
         [](const std::string& bytes) {
             // A name of blanks is still a string, so it goes through inspection and is caught by
             // validating the restored database.
             return resealed(bytes,
                             [](Json& d) { d["payload"]["players"][0]["firstName"] = "   "; });
         },
         ErrorCode::RESTORE_FAILED,
         failed,
         "Restored database failed integrity validation."},
        {"wrong field kind",
         [](const std::string& bytes) {
             // The number 1 is not accepted as true. The refusal comes from the restore step, not
             // from inspection.
             return resealed(bytes, [](Json& d) { d["payload"]["courts"][0]["active"] = 1; });
         },
         ErrorCode::RESTORE_FAILED,
         failed,
         "Restore field active must be boolean."},
        {"maintenance lock held",
         unchanged,
         ErrorCode::RESTORE_FAILED,
         "Another tab is performing database maintenance. Try again when it finishes.",
         "",
         0,
         true},
    };

    OpenClub club(source());
    ASSERT_TRUE(club.opened());
    // One club and one set of digests serve all cases, so damage left by one refusal would also
    // show in the cases after it.
    const auto before = club.tableDigests();
    const auto original = readFile(s_backup->path);
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const auto file = s_root->path() / "refused.json";
        writeFile(file, refusal.file(original));
        // The limit is set on every pass, so the 4096 bytes of one case do not carry over to the
        // next.
        club.useSizeLimit(refusal.sizeLimit == 0 ? kDefaultBackupSizeLimit : refusal.sizeLimit);
        // Declared outside the if so that the lock handle lives to the end of the pass, beyond the
        // restore attempt and the checks.
        std::optional<platform::LockHandle> otherWindow;
        if (refusal.lockHeld)
            otherWindow = club.locks.tryAcquire(std::string(kMaintenanceLockName)).value();

        auto restored = club.backups->restoreBackup(BackupActor::localTool(), file);
        ASSERT_FALSE(restored.ok());
        EXPECT_EQ(restored.error().code, refusal.code);
        EXPECT_EQ(restored.error().message, refusal.message);
        if (refusal.code == ErrorCode::INVALID_BACKUP) {
            // Inspection can report several errors at once, so the expected one need only be among
            // them, but it must match exactly.
            const auto errors = restored.error().details["errors"].get<std::vector<std::string>>();
            EXPECT_NE(std::find(errors.begin(), errors.end(), refusal.detail), errors.end())
                << restored.error().details.dump();
        } else if (!refusal.detail.empty()) {
            // Later failures carry a single reason text, and the expected detail may be just a
            // part of it.
            EXPECT_NE(restored.error().details.value("reason", "").find(refusal.detail),
                      std::string::npos)
                << restored.error().details.dump();
        }
        EXPECT_EQ(club.tableDigests(), before);
        // The counters add up over the cases. Equality holds both when the timer was never stopped
        // and when it was stopped and started again.
        EXPECT_EQ(club.timerStarts, club.timerStops) << "the timer runs again after a refusal";
    }
}

TEST_F(BackupRestore, only_an_active_admin_may_back_up_or_restore)
{
    OpenClub club(source());
    ASSERT_TRUE(club.opened());
    auto nobody =
        club.backups->createBackup(BackupActor::user("no-such-user"), s_root->path() / "denied");
    ASSERT_FALSE(nobody.ok());
    EXPECT_EQ(nobody.error().code, ErrorCode::AUTHENTICATION_REQUIRED);
    auto restore = club.backups->restoreBackup(BackupActor::user("no-such-user"), s_backup->path);
    ASSERT_FALSE(restore.ok());
    EXPECT_EQ(restore.error().code, ErrorCode::AUTHENTICATION_REQUIRED);
    // The actor is checked before the timer is stopped, so a caller without rights does not
    // disturb a running club.
    EXPECT_EQ(club.timerStops, 0);
}

} // namespace
} // namespace qv::portability
