/*
 * Checks the storage mode and file name before a database is opened, and answers INVALID_ARGUMENT
 * for a pair it does not accept.
 */
#include "persistence/StorageOptions.h"

#include <algorithm>
#include <cctype>

namespace qv::persistence {

Result<void> validateStorageOptions(const StorageOptions& options)
{
    if (options.storageMode != kDesktopSahpool && options.storageMode != kBrowserOpfs)
        return Error::of(ErrorCode::INVALID_ARGUMENT, "Unknown SQLite storage mode.");
    // all_of is true for an empty range, so an empty name counts as blank.
    const bool blank = std::all_of(options.filename.begin(), options.filename.end(), [](char c) {
        // isspace is undefined for negative values, which a plain char may hold.
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    });
    if (blank || options.filename == ":memory:"
        || (options.storageMode == kDesktopSahpool && options.filename != kDatabaseFilename))
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "SQLite worker requires a durable OPFS filename (absolute for SAH-pool).");
    return success();
}

} // namespace qv::persistence
