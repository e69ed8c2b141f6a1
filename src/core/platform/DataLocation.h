#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv::platform {

// Where this installation keeps its data. Resolved once at process start, identically by the
// desktop program and quorvel-cli, so both always open the same database.
struct DataLocation
{
    // The data root, when one applies (environment variable or portable mode).
    std::optional<std::filesystem::path> dataRoot;
    // Everything the program keeps privately lives here: the database, locks, preferences.
    std::filesystem::path profileDirectory;
    bool portable = false;
};

struct DataLocationInputs
{
    // Value of QUORVEL_DATA_ROOT, if set.
    std::optional<std::string> environmentDataRoot;
    // Directory of the running program; nullopt when it cannot be determined.
    std::optional<std::filesystem::path> executableDirectory;
    // The per-user data directory used when there is no data root (".../quorvel").
    std::filesystem::path perUserDataDirectory;
};

// First match wins: a non-empty QUORVEL_DATA_ROOT (used exactly as given); then a file or
// directory "portable" or "portable.txt" next to the program, meaning "<program dir>/data";
// otherwise no data root and the per-user directory. The profile directory is "webview" inside
// whichever applies. Nothing is created here.
DataLocation resolveDataLocation(const DataLocationInputs& inputs);

// The inputs as this process sees them (environment, /proc/self/exe, XDG_DATA_HOME or
// ~/.local/share). The Qt host passes its own per-user directory instead of the last one.
DataLocationInputs currentDataLocationInputs();

std::optional<std::filesystem::path> executableDirectory();

// Exports land in "exports" next to the program, not in the data root.
std::filesystem::path exportsFolderFor(const std::filesystem::path& executableDirectory);

} // namespace qv::platform
