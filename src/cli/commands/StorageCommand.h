#pragma once

#include "Command.h"
#include "application/LocalStorage.h"
#include "platform/DataLocation.h"

#include <memory>
#include <optional>

namespace qv::cli {

// Opens the club data as the desktop program does. On failure it has already told the user
// (the start-up failure's code and message on standard error) and the command should exit
// with kStorageUnavailableStatus.
struct OpenedStorage
{
    platform::DataLocation location;
    std::unique_ptr<application::LocalStorage> storage;
};

inline constexpr int kStorageUnavailableStatus = 3;

std::optional<OpenedStorage> openClubStorage(Console& console);

} // namespace qv::cli
