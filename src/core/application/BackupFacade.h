#pragma once

#include "application/StartupCoordinator.h"
#include "foundation/Result.h"
#include "portability/BackupService.h"

#include <filesystem>

namespace qv::application {

// Backup, inspection and restore as the Data Management screen calls them, for the window's
// signed-in user (an active Admin). Runs on the service thread, one operation at a time.
//
// A restore stops this window's timer driver first (and starts it again when the restore
// fails). After a successful one the window's sign-in session is cleared and the application
// is torn down and started again on the restored data, so the window comes back signed out;
// other windows restart when they hear DATABASE_REPLACED.
class BackupFacade
{
public:
    explicit BackupFacade(StartupCoordinator& coordinator)
        : m_coordinator(coordinator)
    {}

    // Writes the backup into `directory` under its standard name. PERSISTENCE_ERROR "Backup
    // creation is unavailable." while the application has no services.
    Result<portability::BackupFileResult>
    createBackup(const std::filesystem::path& directory,
                 const portability::BackupProgress& progress = {});
    // The backup checked and named now, to be written on another thread (the screen's way: a
    // long backup must not hold up the service thread, which runs the night's timer).
    Result<portability::PreparedBackup> prepareBackup(const std::filesystem::path& directory);
    // INVALID_BACKUP "Backup inspection is unavailable." while the application has no services.
    Result<portability::BackupInspection> inspectBackup(const std::filesystem::path& file);
    // How to inspect a file on another thread (portability::inspectBackupFile); the same
    // failure while the application has no services.
    Result<portability::InspectionOptions> inspectionOptions();
    // RESTORE_FAILED "Restore is unavailable." while the application has no services, and
    // "Restore completed, but application restart failed. Reload Quorvel." when the data was
    // replaced but the application could not start again.
    Result<portability::RestoreResult>
    restoreBackup(const std::filesystem::path& file,
                  const portability::BackupProgress& progress = {});

private:
    std::optional<portability::BackupService> service();
    portability::BackupActor actor() const;

    StartupCoordinator& m_coordinator;
};

} // namespace qv::application
