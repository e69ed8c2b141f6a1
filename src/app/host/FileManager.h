#pragma once

#include <filesystem>

namespace qv::app {

// Opens the system file manager with the given file selected, without waiting for it.
// Windows selects the file through the shell; Linux asks the desktop's file-manager service
// and, when there is none, opens the containing folder.
void showInFileManager(const std::filesystem::path& file);

} // namespace qv::app
