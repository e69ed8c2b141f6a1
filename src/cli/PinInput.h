#pragma once

#include "Command.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::cli {

// A PIN is never taken from the command line, where other users of the computer can see it
// and the shell keeps it in its history: it is read from the first line of standard input.
// Answers that line without its line break, or nullopt (after telling the user) when standard
// input is empty.
std::optional<std::string> readPin(Console& console, std::string_view commandName);

// Options that would carry a PIN; commands accept them only to refuse them with a reason.
bool refusePinOptions(const CommandLine& line, Console& console, std::string_view commandName);

} // namespace qv::cli
