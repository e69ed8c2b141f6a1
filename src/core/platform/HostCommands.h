#pragma once

#include <optional>
#include <string>

namespace qv::platform {

// Commands the window host offers the rest of the program. Each answers an error text, or
// nothing on success.
class HostCommands
{
public:
    virtual ~HostCommands() = default;
    // Switches between the normal window and the full-screen board presentation.
    virtual std::optional<std::string> toggleWindowChrome() = 0;
    // Shows the last saved file in the file manager: "nothing has been saved yet" before any
    // successful save.
    virtual std::optional<std::string> openExportsFolder() = 0;
};

} // namespace qv::platform
