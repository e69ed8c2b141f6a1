/*
 * Reports where the club data lives and which versions it has, as one JSON object on standard
 * output. The storage is opened and its schema version read before anything is printed, so a
 * failure in either step leaves standard output empty.
 */
#include "commands/InfoCommand.h"

#include "commands/StorageCommand.h"
#include "foundation/Json.h"

#include <sqlite3.h>

#include <ostream>

namespace qv::cli {

std::string InfoCommand::usage() const
{
    return "Usage: quorvel-cli info\n\n"
           "Opens the club data (refused while the desktop program has it open) and prints JSON:\n"
           "dataRoot, profileDirectory, databasePath, schemaVersion, sqliteVersion.\n";
}

int InfoCommand::run(const CommandLine&, Console& console)
{
    auto opened = openClubStorage(console);
    if (!opened)
        return kStorageUnavailableStatus;
    auto version = opened->storage->schemaVersion();
    if (!version) {
        console.err << version.error().describe() << "\n";
        return 1;
    }
    Json info = Json::object();
    // A location without a data root is printed as null, so the key is present either way.
    info["dataRoot"] =
        opened->location.dataRoot ? Json(opened->location.dataRoot->string()) : Json(nullptr);
    info["profileDirectory"] = opened->location.profileDirectory.string();
    info["databasePath"] = opened->storage->databasePath().string();
    // The outer Result was checked above; the inner optional may still be empty and then prints
    // null.
    info["schemaVersion"] = version->has_value() ? Json(**version) : Json(nullptr);
    info["sqliteVersion"] = sqlite3_libversion();
    console.out << info.dump(2) << "\n";
    return 0;
}

} // namespace qv::cli
