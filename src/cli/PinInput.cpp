/*
 * Takes a PIN from standard input and refuses the options that would carry one, explaining each
 * refusal on the error stream.
 */
#include "PinInput.h"

#include <istream>
#include <ostream>

namespace qv::cli {

std::optional<std::string> readPin(Console& console, std::string_view commandName)
{
    std::string line;
    // A last line without a line break still counts, and an empty first line is returned as an
    // empty PIN, not as nullopt.
    if (!std::getline(console.in, line) && line.empty()) {
        console.err << "quorvel-cli " << commandName
                    << ": give the PIN on the first line of standard input\n";
        return std::nullopt;
    }
    // Input with Windows line ends leaves a carriage return behind: "1234\r" becomes "1234".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool refusePinOptions(const CommandLine& line, Console& console, std::string_view commandName)
{
    for (const char* option : {"pin", "admin-pin"}) {
        if (line.has(option)) {
            console.err << "quorvel-cli " << commandName << ": --" << option
                        << " is not accepted: a PIN on the command line is visible to other "
                           "users and kept in shell history. Give it on the first line of "
                           "standard input instead.\n";
            return true;
        }
    }
    return false;
}

} // namespace qv::cli
