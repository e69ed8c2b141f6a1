/*
 * Opens the club storage, runs the integrity check on its database client and prints the report. A
 * check that could not run and a report that is not ok both end with status 1; only the second
 * prints JSON, while the first writes its error to the error stream.
 */
#include "commands/CheckCommand.h"

#include "commands/StorageCommand.h"
#include "persistence/IntegrityCheck.h"
#include "platform/Clock.h"

#include <ostream>

namespace qv::cli {

std::string CheckCommand::usage() const
{
    return "Usage: quorvel-cli check\n\n"
           "Runs the integrity check on the club data (read only; nothing is repaired) and prints\n"
           "the report as JSON. Exit status 0 only when the report is ok, 1 when it is not.\n";
}

int CheckCommand::run(const CommandLine&, Console& console)
{
    auto opened = openClubStorage(console);
    if (!opened)
        return kStorageUnavailableStatus;
    platform::SystemClock clock;
    persistence::IntegrityCheck check(opened->storage->client(), clock);
    auto report = check.checkCurrentDatabase();
    if (!report) {
        console.err << report.error().codeName() << ": " << report.error().message << "\n";
        return 1;
    }
    console.out << report->toJson().dump(2) << "\n";
    return report->ok ? 0 : 1;
}

} // namespace qv::cli
