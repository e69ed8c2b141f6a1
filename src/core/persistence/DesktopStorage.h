#pragma once

#include "foundation/Result.h"
#include "persistence/StartupEvent.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"
#include "platform/LockService.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Where the database lives in mode desktop-sahpool, inside the profile directory P:
//   P/quorvel-sahpool/quorvel.sqlite3          the club database
//   P/quorvel.sqlite3                          data of the older layout (normally absent)
//   P/quorvel-sahpool-migration-complete.v1    states that older data was carried over
inline constexpr std::string_view kOwnerLockName = "quorvel:desktop-storage-owner";
inline constexpr std::string_view kPoolDirectoryName = "quorvel-sahpool";
inline constexpr std::string_view kLegacyMarkerName = "quorvel-sahpool-migration-complete.v1";
// What the start-up events report for the pool: the rest of the system and its logs rely on
// these names, although the native engine uses the operating system's own file layer.
inline constexpr std::string_view kPoolVfsName = "opfs-sahpool";
inline constexpr std::int64_t kPoolCapacity = 8;

// The open database together with the storage-owner lock that guards it. The lock is released
// only after the connection is gone (members are destroyed in reverse order).
struct DesktopDatabase
{
    platform::LockHandle ownerLock;
    sqlite::Connection connection;
};

// Opens the database in mode desktop-sahpool: takes the storage-owner lock without waiting,
// prepares the pool directory, refuses data of the older layout, opens the file and sets its
// pragmas. Steps are recorded in `events`. On failure the lock is released and the error's
// message starts with the start-up code it stands for, where there is one.
Result<DesktopDatabase> openDesktopDatabase(const std::filesystem::path& profileDirectory,
                                            std::string_view filename,
                                            const platform::MonotonicClock& monotonic,
                                            std::vector<StartupEvent>& events);

} // namespace qv::persistence
