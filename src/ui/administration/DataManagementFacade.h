#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::ui {

// What a backup holds, as the summary tables show it.
struct DataSummary
{
    std::optional<std::string> organisationName;
    std::int64_t users = 0;
    std::int64_t players = 0;
    std::int64_t courts = 0;
    std::int64_t events = 0;
    std::int64_t games = 0;
    std::int64_t payments = 0;
};

// A backup written and waiting to be saved where the user chooses.
struct CreatedBackup
{
    std::string fileName;
    std::filesystem::path file;
    std::int64_t bytes = 0;
    std::int64_t createdAt = 0;
    DataSummary summary;
};

struct BackupCheck
{
    bool valid = false;
    bool compatible = false;
    std::int64_t formatVersion = 0;
    std::int64_t schemaVersion = 0;
    std::string applicationVersion;
    std::int64_t createdAt = 0;
    DataSummary summary;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

struct RestoreOutcome
{
    std::int64_t restoredAt = 0;
    DataSummary summary;
    // The data as it was before the restore.
    std::filesystem::path safetyBackup;
};

struct IntegrityFinding
{
    enum class Severity
    {
        Info,
        Warning,
        Error
    };
    Severity severity = Severity::Info;
    std::string code;
    std::string message;
    std::optional<std::string> record;
};

struct IntegrityOutcome
{
    bool healthy = true;
    std::int64_t recordsChecked = 0;
    std::vector<IntegrityFinding> findings;
};

// Backup, restore and the integrity check for the Data Management screen. Every call acts for
// the signed-in user (an Admin) and answers later on the GUI thread; long work runs away from
// the GUI thread and reports its progress there as rows done of a total (the total may be 0
// while it is not known yet). Without running services or a signed-in user a call fails with
// the feature's "... is unavailable." message.
class DataManagementFacade
{
public:
    template <typename T>
    using Done = std::function<void(Result<T>)>;
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    virtual ~DataManagementFacade() = default;

    virtual void createBackup(Progress progress, Done<CreatedBackup> done) = 0;
    // Copies a created backup to the file the user chose, replacing it; answers that file.
    virtual void saveBackup(const CreatedBackup& backup,
                            const std::filesystem::path& destination,
                            Done<std::filesystem::path> done) = 0;
    // Never writes.
    virtual void
    inspectBackup(const std::filesystem::path& file, Progress progress, Done<BackupCheck> done) = 0;
    // On success the window restarts signed out and says where the safety backup went, so
    // `done` is reached only when the restore failed (or the screen outlived the restart).
    virtual void restoreBackup(const std::filesystem::path& file,
                               Progress progress,
                               Done<RestoreOutcome> done) = 0;
    virtual void checkIntegrity(Done<IntegrityOutcome> done) = 0;

    // Where the file dialogs start: the exports folder, where saved backups go.
    [[nodiscard]] virtual std::filesystem::path backupFolder() const = 0;
    // Opens the file manager on the folder of `file`, with the file selected where possible.
    virtual void showInFolder(const std::filesystem::path& file) = 0;
};

} // namespace qv::ui
