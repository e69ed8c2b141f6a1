/*
 * Chooses the data root and profile directory from a set of inputs, and gathers those inputs from
 * the running process. The choice itself reads no environment variables, so a caller can pass its
 * own values, but it does look on disk for the portable markers.
 */
#include "DataLocation.h"

#include <cstdlib>
#include <system_error>

namespace qv::platform {
namespace {

bool entryExists(const std::filesystem::path& path)
{
    // The error_code overload does not throw; a lookup that fails, for example on denied
    // permission, counts as no entry.
    std::error_code error;
    // symlink_status: any kind of entry counts, even a dangling link.
    return std::filesystem::symlink_status(path, error).type()
               != std::filesystem::file_type::not_found
           && !error;
}

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

} // namespace

DataLocation resolveDataLocation(const DataLocationInputs& inputs)
{
    DataLocation location;
    // An empty variable counts as unset. When this branch wins, portable stays false even if a
    // marker exists.
    if (inputs.environmentDataRoot && !inputs.environmentDataRoot->empty()) {
        location.dataRoot = std::filesystem::path(*inputs.environmentDataRoot);
    } else if (inputs.executableDirectory
               && (entryExists(*inputs.executableDirectory / "portable")
                   || entryExists(*inputs.executableDirectory / "portable.txt"))) {
        location.dataRoot = *inputs.executableDirectory / "data";
        location.portable = true;
    }
    // With a data root of /srv/q the profile directory is /srv/q/webview.
    location.profileDirectory =
        (location.dataRoot ? *location.dataRoot : inputs.perUserDataDirectory) / "webview";
    return location;
}

std::optional<std::filesystem::path> executableDirectory()
{
    std::error_code error;
    // On Linux this link names the running binary, whatever the working directory is.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return std::nullopt;
    return program.parent_path();
}

DataLocationInputs currentDataLocationInputs()
{
    DataLocationInputs inputs;
    inputs.environmentDataRoot = environmentValue("QUORVEL_DATA_ROOT");
    inputs.executableDirectory = executableDirectory();
    // An empty variable is passed over like a missing one, and the system temporary directory is
    // the last resort.
    if (auto xdg = environmentValue("XDG_DATA_HOME"); xdg && !xdg->empty())
        inputs.perUserDataDirectory = std::filesystem::path(*xdg) / "quorvel";
    else if (auto home = environmentValue("HOME"); home && !home->empty())
        inputs.perUserDataDirectory = std::filesystem::path(*home) / ".local" / "share" / "quorvel";
    else
        inputs.perUserDataDirectory = std::filesystem::temp_directory_path() / "quorvel";
    return inputs;
}

std::filesystem::path exportsFolderFor(const std::filesystem::path& executableDirectory)
{
    return executableDirectory / "exports";
}

} // namespace qv::platform
