#pragma once

#include "foundation/Result.h"

#include <string>
#include <string_view>

namespace qv::persistence {

// The storage modes the storage service knows. This program always uses desktop-sahpool;
// browser-opfs is the older per-file layout, still understood by the option checks.
inline constexpr std::string_view kDesktopSahpool = "desktop-sahpool";
inline constexpr std::string_view kBrowserOpfs = "browser-opfs";
// The only database file name accepted in mode desktop-sahpool.
inline constexpr std::string_view kDatabaseFilename = "/quorvel.sqlite3";
// The storage kind initialize answers.
inline constexpr std::string_view kStorageKind = "OPFS";

// Options of initialize. Text, not enums: an unknown mode must be reported, not unrepresentable.
struct StorageOptions
{
    std::string storageMode = std::string(kBrowserOpfs);
    std::string filename = std::string(kDatabaseFilename);

    friend bool operator==(const StorageOptions&, const StorageOptions&) = default;
};

struct InitializeResult
{
    std::string filename;
    std::string storage;
};

// The mode must be known; the file name must not be blank or ":memory:", and in mode
// desktop-sahpool it must be exactly "/quorvel.sqlite3".
Result<void> validateStorageOptions(const StorageOptions& options);

} // namespace qv::persistence
