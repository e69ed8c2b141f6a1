/*
 * Holds the command list and the dispatcher that picks one command by the first argument. The
 * command is found before the rest is parsed, because parsing needs to know which of its options
 * take the next argument as their value. Help and unknown options are settled before run, so a
 * command starts only with option names it declared. Usage errors return 2; otherwise the status
 * is 0 for help or the command's own.
 */
#include "Command.h"
#include "commands/BackupCommands.h"
#include "commands/CheckCommand.h"
#include "commands/CourtsCommand.h"
#include "commands/DemoCommand.h"
#include "commands/InfoCommand.h"
#include "commands/MatchCommand.h"
#include "commands/PlayersCommand.h"
#include "commands/ReportCommand.h"
#include "commands/SetupCommand.h"
#include "commands/SimulateCommand.h"
#include "commands/SimulateMatchingCommand.h"
#include "commands/TemplatesCommand.h"
#include "commands/UsersCommand.h"

#include <iomanip>
#include <ostream>

namespace qv::cli {

// The order here is the order of the printed list. Each call builds new objects, so the
// constructors of all commands run even when just one is wanted.
std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(std::make_unique<InfoCommand>());
    commands.push_back(std::make_unique<CheckCommand>());
    commands.push_back(std::make_unique<BackupCommand>());
    commands.push_back(std::make_unique<InspectCommand>());
    commands.push_back(std::make_unique<RestoreCommand>());
    commands.push_back(std::make_unique<SetupCommand>());
    commands.push_back(std::make_unique<DemoCommand>());
    commands.push_back(std::make_unique<UsersCommand>());
    commands.push_back(std::make_unique<PlayersCommand>());
    commands.push_back(std::make_unique<CourtsCommand>());
    commands.push_back(std::make_unique<TemplatesCommand>());
    commands.push_back(std::make_unique<MatchCommand>());
    commands.push_back(std::make_unique<SimulateCommand>());
    commands.push_back(std::make_unique<SimulateMatchingCommand>());
    commands.push_back(std::make_unique<ReportCommand>());
    return commands;
}

namespace {

void printOverview(std::ostream& out)
{
    out << "Usage: quorvel-cli <command> [options]\n\n"
           "Support and scripting for Quorvel. Opens the club data exactly as the desktop program\n"
           "does (QUORVEL_DATA_ROOT, portable mode, or the per-user location) and refuses to run\n"
           "while the program has it open.\n\nCommands:\n";
    // setw pads only the next item, the name, so it is set again for each row. A name of 5
    // characters gets 15 spaces; one of 20 or more would touch its summary.
    for (const auto& command : allCommands())
        out << "  " << std::left << std::setw(20) << command->name() << command->summary() << "\n";
    out << "\nRun \"quorvel-cli <command> --help\" for a command's options.\n";
}

} // namespace

int runCli(const std::vector<std::string>& arguments, Console& console)
{
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h"
        || arguments[0] == "help") {
        // Help that was asked for goes to standard output with status 0; a call without arguments
        // is an error, so the same text goes to standard error with status 2.
        printOverview(arguments.empty() ? console.err : console.out);
        return arguments.empty() ? 2 : 0;
    }
    for (auto& command : allCommands()) {
        if (command->name() != arguments[0])
            continue;
        const auto valueOptions = command->valueOptions();
        const auto line =
            CommandLine::parse({arguments.begin() + 1, arguments.end()}, valueOptions);
        // Comes before the option check, so --help shows the usage even beside an unknown option.
        if (line.has("help")) {
            console.out << command->usage();
            return 0;
        }
        // Value options are merged in, so a command may list them in valueOptions alone.
        auto allowed = command->options();
        allowed.insert(allowed.end(), valueOptions.begin(), valueOptions.end());
        if (auto unknown = line.unknownOptions(allowed); !unknown.empty()) {
            console.err << "quorvel-cli " << command->name() << ": unknown option "
                        << unknown.front() << "\n";
            return 2;
        }
        return command->run(line, console);
    }
    console.err << "quorvel-cli: unknown command \"" << arguments[0] << "\"\n";
    printOverview(console.err);
    return 2;
}

} // namespace qv::cli
