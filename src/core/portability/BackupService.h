#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"
#include "persistence/DatabaseResetNotifier.h"
#include "persistence/SqlExecutor.h"
#include "platform/LockService.h"
#include "portability/BackupFileCheck.h"
#include "portability/BackupFormat.h"
#include "portability/BackupWriter.h"
#include "services/ServiceEnvironment.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv::portability {

inline constexpr std::string_view kMaintenanceLockName = "quorvel-database-maintenance";
// Safety backups taken before restores: the newest few are kept.
inline constexpr std::size_t kSafetyBackupsKept = 5;

struct RestoreResult
{
    std::int64_t restoredAt = 0;
    BackupSummary summary;
    // The data as it was before the restore, already written to disk.
    BackupFileResult safetyBackup;
    bool requiresLogin = true;
    std::string generationId;

    [[nodiscard]] Json toJson() const;
};

// A backup ready to be written: the actor is checked and its time and file are fixed. write()
// reads only the database file, on a read-only connection of its own, so it may run on any
// thread: a long backup then never holds up the window's service thread (and with it a running
// night's timer).
struct PreparedBackup
{
    std::filesystem::path databaseFile;
    std::filesystem::path destination;
    std::int64_t createdAt = 0;
    std::string applicationVersion;

    Result<BackupFileResult> write(const BackupProgress& progress = {}) const;
};

// Who asks. A backup carries every PIN verifier and a restore replaces every row, so a signed-in
// user must be an active Admin (MANAGE_ORGANISATION and MANAGE_USERS). quorvel-cli, which
// opens the data files directly and only while no program has them open, acts as the local
// tool.
struct BackupActor
{
    std::optional<std::string> userId;

    static BackupActor user(std::string id) { return {std::move(id)}; }
    static BackupActor localTool() { return {}; }
};

// Backup, inspection and restore for one window (or quorvel-cli). Runs on the service thread;
// never throws; long operations report rows done through `progress`.
class BackupService
{
public:
    struct Options
    {
        services::ServiceEnvironment& environment;
        // The connection the environment's persistence runs on, and its database file (backups
        // read the file on a read-only connection of their own).
        persistence::SqlExecutor& database;
        std::filesystem::path databaseFile;
        platform::LockService& locks;
        // Told of a successful restore; absent in quorvel-cli, where no other window exists.
        persistence::DatabaseResetNotifier* databaseReset = nullptr;
        // Where safety backups are written before a restore replaces anything.
        std::filesystem::path safetyBackupDirectory;
        std::string applicationVersion;
        std::int64_t sizeLimit = kDefaultBackupSizeLimit;
        // Stop this window's timer driver before a restore; start it again after a failed one.
        std::function<void()> stopBackgroundWork;
        std::function<void()> resumeBackgroundWork;
    };

    explicit BackupService(Options options);

    // Writes a backup into `directory` under its standard name, or to `file` when that is given.
    // PERSISTENCE_ERROR "Backup creation failed." on failure.
    Result<BackupFileResult>
    createBackup(const BackupActor& actor,
                 const std::filesystem::path& directory,
                 const std::optional<std::filesystem::path>& file = std::nullopt,
                 const BackupProgress& progress = {});
    // The same in two steps: the checks now, the writing later on any thread.
    Result<PreparedBackup>
    prepareBackup(const BackupActor& actor,
                  const std::filesystem::path& directory,
                  const std::optional<std::filesystem::path>& file = std::nullopt);
    // Inspects a backup file; never writes. Always a success.
    Result<BackupInspection> inspectBackup(const std::filesystem::path& file);
    // Restores a backup file under the database-maintenance lock: inspection, a safety backup
    // written to disk, one transaction replacing every row, then DATABASE_REPLACED. Failures:
    // INVALID_BACKUP "Backup is invalid or incompatible." (details.errors), RESTORE_FAILED
    // "Another tab is performing database maintenance. Try again when it finishes.", "Restore
    // cannot start because a safety backup could not be created." or "Restore failed; the
    // original database remains active." (details.reason). The current data is then unchanged.
    Result<RestoreResult> restoreBackup(const BackupActor& actor,
                                        const std::filesystem::path& file,
                                        const BackupProgress& progress = {});

    // How inspectBackup inspects; inspectBackupFile with these may run on any thread.
    [[nodiscard]] InspectionOptions inspectionOptions() const { return {m_options.sizeLimit}; }

    static std::string defaultApplicationVersion();

private:
    Result<void> authorize(const BackupActor& actor);
    Result<RestoreResult> restoreLocked(const std::filesystem::path& file,
                                        const BackupProgress& progress);
    void pruneSafetyBackups();

    Options m_options;
};

} // namespace qv::portability
