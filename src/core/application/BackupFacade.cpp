/*
 * Carries out backup, inspection and restore by building a short-lived BackupService from whatever
 * services the coordinator holds at the moment of the call. Each public operation first asks for
 * that service and turns its absence into an error of its own; the backup and restore calls also
 * pass the signed-in user as actor. Nothing is kept between calls except the coordinator
 * reference, because a successful restore restarts the application and replaces the services.
 */
#include "application/BackupFacade.h"

namespace qv::application {

// Built anew for each operation and not cached, since it holds references into the current
// services and must not outlive them.
std::optional<portability::BackupService> BackupFacade::service()
{
    auto* services = m_coordinator.services();
    if (!services)
        return std::nullopt;
    // A local reference lets the two callbacks capture the coordinator itself and not this facade.
    auto& coordinator = m_coordinator;
    return portability::BackupService({services->environment(),
                                       services->storage().client(),
                                       services->storage().databasePath(),
                                       services->locks(),
                                       &services->databaseReset(),
                                       services->options().profileDirectory / "safety-backups",
                                       {},
                                       portability::kDefaultBackupSizeLimit,
                                       [&coordinator] {
                                           // The driver is looked up when the callback runs, not
                                           // when the service is built, so a missing driver is
                                           // simply skipped.
                                           if (auto* driver = coordinator.timerDriver())
                                               driver->stop();
                                       },
                                       [&coordinator] {
                                           if (auto* driver = coordinator.timerDriver())
                                               driver->start();
                                       }});
}

portability::BackupActor BackupFacade::actor() const
{
    // Read from the state on each call, so a change of user between two operations is picked up.
    const auto user = m_coordinator.stateStore().state().currentUser;
    return portability::BackupActor::user(user ? user->id : std::string());
}

Result<portability::BackupFileResult>
BackupFacade::createBackup(const std::filesystem::path& directory,
                           const portability::BackupProgress& progress)
{
    auto backups = service();
    if (!backups)
        return Error::of(ErrorCode::PERSISTENCE_ERROR, "Backup creation is unavailable.");
    return backups->createBackup(actor(), directory, std::nullopt, progress);
}

Result<portability::PreparedBackup>
BackupFacade::prepareBackup(const std::filesystem::path& directory)
{
    auto backups = service();
    if (!backups)
        return Error::of(ErrorCode::PERSISTENCE_ERROR, "Backup creation is unavailable.");
    return backups->prepareBackup(actor(), directory);
}

Result<portability::InspectionOptions> BackupFacade::inspectionOptions()
{
    auto backups = service();
    if (!backups)
        return Error::of(ErrorCode::INVALID_BACKUP, "Backup inspection is unavailable.");
    return backups->inspectionOptions();
}

Result<portability::BackupInspection> BackupFacade::inspectBackup(const std::filesystem::path& file)
{
    auto backups = service();
    if (!backups)
        return Error::of(ErrorCode::INVALID_BACKUP, "Backup inspection is unavailable.");
    return backups->inspectBackup(file);
}

Result<portability::RestoreResult>
BackupFacade::restoreBackup(const std::filesystem::path& file,
                            const portability::BackupProgress& progress)
{
    auto backups = service();
    if (!backups)
        return Error::of(ErrorCode::RESTORE_FAILED, "Restore is unavailable.");
    // The actor is read here, before the restart further down can change the signed-in state.
    auto restored = backups->restoreBackup(actor(), file, progress);
    backups.reset(); // it refers to the services the restart replaces
    // A failed restore returns before the restart, so the window keeps its present services.
    if (!restored)
        return restored;
    // By now the data has been replaced, so a failure here does not undo the restore. The caller
    // gets RESTORE_FAILED with the restart's message as the reason, and the restore result is
    // dropped.
    if (auto restarted = m_coordinator.restartOnReplacedData(); !restarted)
        return Error::of(ErrorCode::RESTORE_FAILED,
                         "Restore completed, but application restart failed. Reload Quorvel.",
                         {{"reason", restarted.error().message}});
    return restored;
}

} // namespace qv::application
