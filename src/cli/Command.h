#pragma once

#include "CommandLine.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qv::cli {

// Where a command reads and writes; tests substitute string streams.
struct Console
{
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// One quorvel-cli command. Each lives in its own file under commands/ and registers itself
// in Commands.cpp.
class Command
{
public:
    virtual ~Command() = default;
    [[nodiscard]] virtual std::string name() const = 0;
    // One line for the command list.
    [[nodiscard]] virtual std::string summary() const = 0;
    // The full help text shown by "<command> --help".
    [[nodiscard]] virtual std::string usage() const = 0;
    // Options the command accepts (without "--"); anything else is refused.
    [[nodiscard]] virtual std::vector<std::string> options() const { return {}; }
    // Of those, the ones that take a value, given as "--name=value" or "--name value".
    [[nodiscard]] virtual std::vector<std::string> valueOptions() const { return {}; }
    // Exit status: 0 on success.
    virtual int run(const CommandLine& line, Console& console) = 0;
};

std::vector<std::unique_ptr<Command>> allCommands();

// Runs quorvel-cli with its arguments (without the program name).
int runCli(const std::vector<std::string>& arguments, Console& console);

} // namespace qv::cli
