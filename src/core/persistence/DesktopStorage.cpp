#include "persistence/DesktopStorage.h"

#include <sqlite3.h>

#include <system_error>

namespace qv::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLocksUnavailable =
    "OPFS_UNAVAILABLE: OPFS or Web Locks is unavailable in this worker.";
constexpr std::string_view kAlreadyInUse =
    "STORAGE_ALREADY_IN_USE: Local storage is open in another window.";
constexpr std::string_view kStorageUnavailable = "OPFS_UNAVAILABLE: Cannot acquire OPFS storage.";
constexpr std::string_view kPoolInstallFailed =
    "SAHPOOL_INSTALL_FAILED: SAH-pool installation failed.";
constexpr std::string_view kMigrationRequired =
    "STORAGE_MIGRATION_REQUIRED: Classic OPFS data exists. Export a backup from the browser build "
    "and "
    "complete migration before starting desktop storage.";

Error storageError(ErrorCode code, std::string_view message)
{
    return Error::of(code, std::string(message));
}

// Whether an entry exists. Only "not found" means absent; any other failure of the lookup is
// reported as it is, so unreadable storage is never mistaken for empty storage.
Result<bool> entryExists(const fs::path& path)
{
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found)
        return false;
    if (error)
        return Error::of(ErrorCode::DATABASE_OPEN_FAILED,
                         error.message(),
                         Json{{"errorName", "FileSystemError"}});
    return true;
}

bool listable(const fs::path& directory)
{
    std::error_code error;
    if (!fs::is_directory(directory, error) || error)
        return false;
    fs::directory_iterator iterator(directory, error);
    return !error;
}

StartupEvent ownerDenied(std::int64_t durationMs, ErrorCode code)
{
    return StartupEvent::error(
        "storage.owner.denied", "owner", durationMs, std::string(errorCodeName(code)));
}

Result<void> refuseOlderLayout(const fs::path& profileDirectory,
                               const fs::path& poolFile,
                               std::string_view filename)
{
    auto legacy = entryExists(profileDirectory / filename);
    if (!legacy)
        return legacy.error();
    if (!*legacy)
        return success();
    auto marker = entryExists(profileDirectory / kLegacyMarkerName);
    if (!marker)
        return marker.error();
    auto pooled = entryExists(poolFile);
    if (!pooled)
        return pooled.error();
    if (!*marker || !*pooled)
        return storageError(ErrorCode::STORAGE_MIGRATION_REQUIRED, kMigrationRequired);
    return success();
}

Result<sqlite::Connection> openConnection(const fs::path& file)
{
    auto connection = sqlite::Connection::open(file);
    if (!connection)
        return connection.error();
    // Reading the schema once makes a file that is not a database fail here, as an open
    // failure, rather than later inside the migrations.
    if (auto schema = connection->query("SELECT count(*) FROM sqlite_schema"); !schema)
        return schema.error();
    // WAL keeps readers from blocking the writer; FULL makes every commit survive a power cut.
    for (const char* pragma :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
        if (auto set = connection->query(pragma); !set)
            return set.error();
    }
    return connection;
}

} // namespace

Result<DesktopDatabase> openDesktopDatabase(const fs::path& profileDirectory,
                                            std::string_view filename,
                                            const platform::MonotonicClock& monotonic,
                                            std::vector<StartupEvent>& events)
{
    const std::int64_t ownerStart = monotonic.nowMs();
    auto elapsedSince = [&](std::int64_t start) {
        return std::max<std::int64_t>(0, monotonic.nowMs() - start);
    };

    platform::LockService locks(profileDirectory);
    auto acquired = locks.tryAcquire(std::string(kOwnerLockName));
    if (!acquired) {
        events.push_back(ownerDenied(elapsedSince(ownerStart), ErrorCode::OPFS_UNAVAILABLE));
        return storageError(ErrorCode::OPFS_UNAVAILABLE, kLocksUnavailable);
    }
    if (!acquired->has_value()) {
        events.push_back(ownerDenied(elapsedSince(ownerStart), ErrorCode::STORAGE_ALREADY_IN_USE));
        return storageError(ErrorCode::STORAGE_ALREADY_IN_USE, kAlreadyInUse);
    }
    platform::LockHandle ownerLock = std::move(**acquired);
    if (!listable(profileDirectory)) {
        ownerLock.release();
        events.push_back(ownerDenied(elapsedSince(ownerStart), ErrorCode::OPFS_UNAVAILABLE));
        return storageError(ErrorCode::OPFS_UNAVAILABLE, kStorageUnavailable);
    }
    events.push_back(
        StartupEvent::info("storage.owner.acquired", "owner", elapsedSince(ownerStart)));

    // From here on every failure returns early and ownerLock's destructor releases the lock.
    const std::int64_t poolStart = monotonic.nowMs();
    events.push_back(StartupEvent::info("storage.pool.install.started", "pool-install"));
    const fs::path poolDirectory = profileDirectory / kPoolDirectoryName;
    std::error_code poolError;
    fs::create_directories(poolDirectory, poolError);
    if (poolError || !fs::is_directory(poolDirectory, poolError)) {
        auto failed = StartupEvent::error("storage.pool.install.failed",
                                          "pool-install",
                                          elapsedSince(poolStart),
                                          "SAHPOOL_INSTALL_FAILED");
        failed.errorName = "FileSystemError";
        events.push_back(std::move(failed));
        return storageError(ErrorCode::SAHPOOL_INSTALL_FAILED, kPoolInstallFailed);
    }
    auto installed = StartupEvent::info(
        "storage.pool.install.succeeded", "pool-install", elapsedSince(poolStart));
    installed.sqliteVersion = sqlite3_libversion();
    installed.vfs = kPoolVfsName;
    installed.poolCapacity = kPoolCapacity;
    events.push_back(std::move(installed));

    const std::string_view relativeName = filename.starts_with('/') ? filename.substr(1) : filename;
    const fs::path poolFile = poolDirectory / relativeName;
    if (auto refused = refuseOlderLayout(profileDirectory, poolFile, relativeName); !refused)
        return refused.error();

    auto connection = openConnection(poolFile);
    if (!connection)
        return connection.error();
    return DesktopDatabase{std::move(ownerLock), std::move(*connection)};
}

} // namespace qv::persistence
