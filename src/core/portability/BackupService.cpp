/*
 * Checks who is asking, picks file names and sequences backup, inspection and restore, leaving the
 * data itself to writeBackup, inspectBackupFile and replaceDatabase. createBackup is prepareBackup
 * followed by PreparedBackup::write. restoreBackup authorises the actor, stops background work,
 * takes the maintenance lock and calls restoreLocked, which writes a safety backup before any row
 * is replaced. Failures travel back as Result errors, and a restore that fails after background
 * work was stopped starts it again.
 */
#include "portability/BackupService.h"

#include "domain/Permission.h"
#include "platform/FileSaver.h"
#include "portability/BackupRestore.h"

#include <algorithm>
#include <system_error>
#include <vector>

#ifndef QUORVEL_APPLICATION_VERSION
#define QUORVEL_APPLICATION_VERSION "0.0.0"
#endif

namespace qv::portability {
namespace {

Error restoreFailed(std::string message, std::string reason = {})
{
    Json details = Json::object();
    if (!reason.empty())
        details["reason"] = std::move(reason);
    return Error::of(ErrorCode::RESTORE_FAILED, std::move(message), std::move(details));
}

// A path in `directory` that names no existing file: "name.json", "name (1).json", ... The
// directory is created when missing.
std::filesystem::path freshPath(const std::filesystem::path& directory, const std::string& name)
{
    std::error_code ignored;
    // Errors are dropped here: a directory that could not be made shows up when the file is opened
    // for writing. exists() answers false on an error, so the loop below still ends.
    std::filesystem::create_directories(directory, ignored);
    auto path = directory / name;
    for (int n = 1; std::filesystem::exists(path, ignored); ++n)
        path = directory / platform::numberedFileName(name, n);
    return path;
}

} // namespace

Json RestoreResult::toJson() const
{
    return {{"restoredAt", restoredAt},
            {"summary", summary.toJson()},
            {"safetyBackup", safetyBackup.toJson()},
            {"requiresLogin", requiresLogin},
            {"generationId", generationId}};
}

// The options hold references and a raw pointer, so the environment, database, locks and notifier
// must outlive the service. An empty version is filled in once, for ordinary and safety backups
// alike.
BackupService::BackupService(Options options)
    : m_options(std::move(options))
{
    if (m_options.applicationVersion.empty())
        m_options.applicationVersion = defaultApplicationVersion();
}

std::string BackupService::defaultApplicationVersion()
{
    return QUORVEL_APPLICATION_VERSION;
}

Result<void> BackupService::authorize(const BackupActor& actor)
{
    if (!actor.userId)
        return success();
    // Both permissions are required; the first one refused ends the check and its error is passed
    // on unchanged.
    for (const auto permission :
         {domain::Permission::MANAGE_ORGANISATION, domain::Permission::MANAGE_USERS}) {
        if (auto user = services::authorizeActor(m_options.environment, *actor.userId, permission);
            !user)
            return user.error();
    }
    return success();
}

Result<BackupFileResult> PreparedBackup::write(const BackupProgress& progress) const
{
    return writeBackup(databaseFile, destination, {createdAt, applicationVersion, progress});
}

Result<PreparedBackup>
BackupService::prepareBackup(const BackupActor& actor,
                             const std::filesystem::path& directory,
                             const std::optional<std::filesystem::path>& file)
{
    // Checked before freshPath runs, so a refused actor leaves no new directory behind.
    if (auto allowed = authorize(actor); !allowed)
        return allowed.error();
    const auto createdAt = m_options.environment.now();
    // A given `file` is taken as it is, without a search for a free name, so writeBackup replaces
    // a file already there; `directory` is then neither used nor created.
    return PreparedBackup{m_options.databaseFile,
                          file ? *file : freshPath(directory, backupFileName(createdAt)),
                          createdAt,
                          m_options.applicationVersion};
}

Result<BackupFileResult>
BackupService::createBackup(const BackupActor& actor,
                            const std::filesystem::path& directory,
                            const std::optional<std::filesystem::path>& file,
                            const BackupProgress& progress)
{
    auto prepared = prepareBackup(actor, directory, file);
    if (!prepared)
        return prepared.error();
    return prepared->write(progress);
}

Result<BackupInspection> BackupService::inspectBackup(const std::filesystem::path& file)
{
    return inspectBackupFile(file, {m_options.sizeLimit}).inspection;
}

Result<RestoreResult> BackupService::restoreBackup(const BackupActor& actor,
                                                   const std::filesystem::path& file,
                                                   const BackupProgress& progress)
{
    if (auto allowed = authorize(actor); !allowed)
        return allowed.error();
    if (m_options.stopBackgroundWork)
        m_options.stopBackgroundWork();
    // The lambda bounds the lock's lifetime: `lock` is destroyed when it returns, before
    // background work is resumed below. It also brings each failure to that one resume.
    auto restored = [&]() -> Result<RestoreResult> {
        auto lock = m_options.locks.tryAcquire(std::string(kMaintenanceLockName));
        if (!lock)
            return restoreFailed("Restore failed; the original database remains active.",
                                 lock.error().message);
        if (!*lock)
            return restoreFailed(
                "Another tab is performing database maintenance. Try again when it finishes.");
        return restoreLocked(file, progress);
    }();
    if (!restored && m_options.resumeBackgroundWork)
        m_options.resumeBackgroundWork();
    return restored;
}

// Expects the caller to hold the maintenance lock. The steps before replaceDatabase only read the
// live database, so an early return there leaves the data as it was.
Result<RestoreResult> BackupService::restoreLocked(const std::filesystem::path& file,
                                                   const BackupProgress& progress)
{
    auto inspected = inspectBackupFile(file, {m_options.sizeLimit});
    if (!inspected.inspection.valid || !inspected.inspection.compatible)
        return Error::of(ErrorCode::INVALID_BACKUP,
                         "Backup is invalid or incompatible.",
                         {{"errors", inspected.inspection.errors}});

    RestoreResult result;
    result.summary = inspected.inspection.summary;
    auto& environment = m_options.environment;
    {
        std::error_code failed;
        std::filesystem::create_directories(m_options.safetyBackupDirectory, failed);
        const auto now = environment.now();
        auto safety = writeBackup(m_options.databaseFile,
                                  freshPath(m_options.safetyBackupDirectory,
                                            backupFileName(now, "quorvel-safety-backup-")),
                                  {now, m_options.applicationVersion, {}});
        // A directory error counts even if the file was written; the reason comes from the writer
        // when it failed, otherwise from the directory.
        if (failed || !safety)
            return restoreFailed(
                "Restore cannot start because a safety backup could not be created.",
                safety ? failed.message() : safety.error().message);
        result.safetyBackup = std::move(*safety);
    }

    if (auto replaced =
            replaceDatabase(environment, m_options.database, inspected.document, progress);
        !replaced) {
        // Joins the message and its detail into one reason: "A." with a details.reason of "B"
        // becomes "A. B".
        const auto& error = replaced.error();
        std::string reason = error.message;
        if (error.details.contains("reason") && error.details["reason"].is_string())
            reason += " " + error.details["reason"].get<std::string>();
        return restoreFailed("Restore failed; the original database remains active.", reason);
    }
    // Runs only once the new data is in place, so a failed restore deletes no older safety backup.
    pruneSafetyBackups();
    result.restoredAt = environment.now();
    result.generationId = persistence::newGenerationId(environment.crypto, environment.clock);
    // The replacement is already done, so a failed notification is ignored rather than reported as
    // a failed restore.
    if (m_options.databaseReset)
        (void)m_options.databaseReset->publish({result.generationId});
    return result;
}

void BackupService::pruneSafetyBackups()
{
    std::error_code failed;
    std::vector<std::filesystem::path> backups;
    for (const auto& entry :
         std::filesystem::directory_iterator(m_options.safetyBackupDirectory, failed)) {
        const auto name = entry.path().filename().string();
        // Both ends are tested so that other files, an unfinished ".json.partial" among them, are
        // neither counted nor deleted.
        if (name.starts_with("quorvel-safety-backup-") && name.ends_with(".json"))
            backups.push_back(entry.path());
    }
    // The names hold the UTC time, so they sort oldest first.
    std::sort(backups.begin(), backups.end());
    // With 7 names and a limit of 5, the first two go. An entry leaves the list even if its file
    // could not be removed, so the loop ends.
    while (backups.size() > kSafetyBackupsKept) {
        std::filesystem::remove(backups.front(), failed);
        backups.erase(backups.begin());
    }
}

} // namespace qv::portability
