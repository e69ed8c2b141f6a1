/*
 * Carries out the backup, inspect and restore commands on top of the portability services. Backup
 * and restore open the club data first and build the same backup service over it; inspect reads
 * only the given file. Restore checks the file, asks for confirmation unless told not to, and only
 * then calls the service. Results go to standard output as JSON, while errors and the confirmation
 * prompt go to the error stream, so the output can be piped.
 */
#include "commands/BackupCommands.h"

#include "ClubServices.h"
#include "portability/BackupService.h"

#include <istream>
#include <ostream>
#include <string>

namespace qv::cli {
namespace {

// Backup and restore share this setup, so both work on the same database and the same safety
// backup directory. The caller declares the lock service before the returned service, so that it
// is destroyed after it.
portability::BackupService backupService(ClubServices& club, platform::LockService& locks)
{
    const auto& storage = club.storage();
    return portability::BackupService({club.environment(),
                                       storage.storage->client(),
                                       storage.storage->databasePath(),
                                       locks,
                                       nullptr,
                                       storage.location.profileDirectory / "safety-backups",
                                       {},
                                       portability::kDefaultBackupSizeLimit,
                                       {},
                                       {}});
}

// Zero files and two files are refused alike; callers may use positional().front() only after this
// has returned true.
bool oneFile(const CommandLine& line, Console& console, const std::string& command)
{
    if (line.positional().size() == 1)
        return true;
    console.err << "quorvel-cli " << command << ": give exactly one backup FILE (see --help)\n";
    return false;
}

} // namespace

std::string BackupCommand::usage() const
{
    return "Usage: quorvel-cli backup [--output FILE]\n\n"
           "Writes a full backup of the club data: every record, sealed with a SHA-256 digest, as\n"
           "one JSON file. Without --output the file goes to the current directory as\n"
           "quorvel-backup-YYYYMMDD-HHMMSS.json (UTC). Prints the file and its summary as JSON.\n"
           "The backup holds every user's PIN verifier: store it securely. Its digest detects\n"
           "damage, not tampering; restore only backups from a trusted source.\n"
           "Exit status 0 on success, 1 when the backup failed, 3 when the data cannot be "
           "opened.\n";
}

int BackupCommand::run(const CommandLine& line, Console& console)
{
    // A file name given without --output is refused here, before the club data is opened, instead
    // of being silently ignored.
    if (!line.positional().empty()) {
        console.err << "quorvel-cli backup: unexpected argument " << line.positional().front()
                    << "\n";
        return kUsageStatus;
    }
    auto club = ClubServices::open(console);
    if (!club)
        return kStorageUnavailableStatus;
    platform::LockService locks(club->storage().location.profileDirectory);
    auto service = backupService(*club, locks);
    // Stays empty without --output; the service is given the current directory as well, for the
    // file name it then picks itself.
    std::optional<std::filesystem::path> output;
    if (auto value = line.value("output"))
        output = std::filesystem::path(*value);
    auto written = service.createBackup(
        portability::BackupActor::localTool(), std::filesystem::current_path(), output);
    if (!written) {
        reportError(console, written.error());
        return kCommandFailedStatus;
    }
    console.out << written->toJson().dump(2) << "\n";
    return kSuccessStatus;
}

std::string InspectCommand::usage() const
{
    return "Usage: quorvel-cli inspect FILE\n\n"
           "Checks a backup file as a restore would (size, JSON, format, schema version, "
           "sections,\n"
           "references, digest) and prints the inspection as JSON. Never writes anything and does\n"
           "not open the club data. Exit status 0 when the backup is valid and compatible, 1 when\n"
           "it is not.\n";
}

int InspectCommand::run(const CommandLine& line, Console& console)
{
    if (!oneFile(line, console, name()))
        return kUsageStatus;
    // Only the inspection is kept from the result; the JSON is printed for a bad file too, so its
    // errors can be read.
    const auto inspection = portability::inspectBackupFile(line.positional().front()).inspection;
    console.out << inspection.toJson().dump(2) << "\n";
    // Both flags must hold: a valid backup that is not compatible still ends with the failure
    // status.
    return inspection.valid && inspection.compatible ? kSuccessStatus : kCommandFailedStatus;
}

std::string RestoreCommand::usage() const
{
    return "Usage: quorvel-cli restore FILE [--yes]\n\n"
           "Replaces all club data with the backup's, after checking the file and writing a "
           "safety\n"
           "backup of the current data to <data>/webview/safety-backups/. Refused while the "
           "desktop\n"
           "program has the data open. Asks you to type RESTORE first unless --yes is given.\n"
           "Exit status 0 when restored, 1 when refused or failed (the data is then unchanged),\n"
           "2 for a wrong command line, 3 when the data cannot be opened.\n";
}

int RestoreCommand::run(const CommandLine& line, Console& console)
{
    if (!oneFile(line, console, name()))
        return kUsageStatus;
    const std::filesystem::path file = line.positional().front();
    // Opened before the file is looked at, so unavailable club data gives status 3 even when the
    // backup is bad too.
    auto club = ClubServices::open(console);
    if (!club)
        return kStorageUnavailableStatus;
    // Checked before the prompt, so nobody is asked to confirm a file that cannot be restored, and
    // the prompt can show what the backup holds.
    const auto inspection = portability::inspectBackupFile(file).inspection;
    if (!inspection.valid || !inspection.compatible) {
        console.err << "INVALID_BACKUP: Backup is invalid or incompatible.\n";
        for (const auto& error : inspection.errors)
            console.err << "  " << error << "\n";
        return kCommandFailedStatus;
    }
    if (!line.has("yes")) {
        const auto& summary = inspection.summary;
        console.err
            << "Backup of " << summary.organisationName.value_or("—") << ": " << summary.users
            << " users, " << summary.players << " players, " << summary.events << " events, "
            << summary.games << " games.\n"
            << "Restore replaces all current business data and cannot be undone without a backup.\n"
            << "Type RESTORE to confirm: ";
        std::string answer;
        // At the end of input the answer stays empty, which cancels the restore; a script without
        // input therefore needs --yes.
        std::getline(console.in, answer);
        // The match is exact: "restore" or "RESTORE " cancels.
        if (answer != "RESTORE") {
            console.err << "Restore cancelled; nothing was changed.\n";
            return kCommandFailedStatus;
        }
    }
    platform::LockService locks(club->storage().location.profileDirectory);
    auto service = backupService(*club, locks);
    auto restored = service.restoreBackup(portability::BackupActor::localTool(), file);
    if (!restored) {
        reportError(console, restored.error());
        // The "errors" detail is optional; when the service gives it, each entry is printed on its
        // own indented line below the main error.
        if (const auto errors = restored.error().details.find("errors");
            errors != restored.error().details.end())
            for (const auto& error : *errors)
                console.err << "  " << error.get<std::string>() << "\n";
        return kCommandFailedStatus;
    }
    console.out << restored->toJson().dump(2) << "\n";
    return kSuccessStatus;
}

} // namespace qv::cli
