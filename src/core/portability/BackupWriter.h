#pragma once

#include "foundation/Json.h"
#include "foundation/Result.h"
#include "portability/BackupFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::portability {

// A written backup file: what creation answers and what the screen offers to save.
struct BackupFileResult
{
    std::string fileName;
    std::string mediaType{kBackupMediaType};
    std::filesystem::path path;
    std::int64_t bytes = 0;
    std::int64_t createdAt = 0;
    BackupSummary summary;

    [[nodiscard]] Json toJson() const;
};

struct BackupWriteOptions
{
    std::int64_t createdAt = 0;
    std::string applicationVersion;
    BackupProgress progress;
};

// Writes a backup of the database file to `destination` (replacing it; written beside it first
// and renamed when complete). The database is read on a connection of its own, opened read
// only, inside one read transaction, so the snapshot is consistent and the writing connection
// (and a running night's timer) is never held up. Rows are streamed: the file is written and
// digested as each row is read, and memory stays small whatever the size of the club.
// Fails with PERSISTENCE_ERROR "Backup creation failed." (the reason in details.reason).
Result<BackupFileResult> writeBackup(const std::filesystem::path& databaseFile,
                                     const std::filesystem::path& destination,
                                     const BackupWriteOptions& options);

} // namespace qv::portability
