/*
 * Prints the club's users as a JSON array. run checks the arguments before it opens the club, then
 * finds the owner organisation, lists its users and asks separately for each whether a PIN is set.
 * Wrong arguments, storage that does not open and a failed query each have their own exit status.
 */
#include "commands/UsersCommand.h"

#include "ClubJson.h"
#include "ClubServices.h"
#include "services/auth/UserManagement.h"

#include <ostream>

namespace qv::cli {

std::string UsersCommand::usage() const
{
    return "Usage: quorvel-cli users list\n\n"
           "Prints every user of the club, active or not, ordered by id, as a JSON array of\n"
           "{id, firstName, lastName, email, phone, gender, role, active, hasPin}. PINs and\n"
           "their verifiers are never printed.\n";
}

int UsersCommand::run(const CommandLine& line, Console& console)
{
    // The words must be exactly "list": none at all, or an extra one after it, is refused as well.
    if (line.positional() != std::vector<std::string>{"list"}) {
        console.err << "quorvel-cli users: expected \"users list\"\n";
        return kUsageStatus;
    }
    auto club = ClubServices::open(console);
    if (!club)
        return kStorageUnavailableStatus;
    auto ownerId = club->ownerOrganisationId();
    if (!ownerId) {
        reportError(console, ownerId.error());
        return kCommandFailedStatus;
    }
    services::UserManagement management(club->environment(), club->pinHasher());
    auto users = management.listUsers(*ownerId);
    if (!users) {
        reportError(console, users.error());
        return kCommandFailedStatus;
    }
    // The array is completed before anything is printed, so a failure at a later user leaves no
    // partial JSON on standard output.
    auto listing = nlohmann::ordered_json::array();
    for (const auto& user : *users) {
        auto hasPin = management.hasPin(user.id);
        if (!hasPin) {
            reportError(console, hasPin.error());
            return kCommandFailedStatus;
        }
        listing.push_back(userJson(user, *hasPin));
    }
    console.out << listing.dump(2) << "\n";
    return kSuccessStatus;
}

} // namespace qv::cli
