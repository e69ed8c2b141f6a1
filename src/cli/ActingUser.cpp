/*
 * Turns the --user option and a PIN into a signed-in user, or into the exit status for the
 * command. Checks run in a fixed order: option, PIN, owner organisation, sign-in, organisation
 * match, permission. The first one to fail ends the call, so a filled user comes only with
 * kSuccessStatus.
 */
#include "ActingUser.h"

#include "PinInput.h"
#include "services/auth/Authentication.h"

#include <ostream>

namespace qv::cli {

ActingUser signInActingUser(ClubServices& club,
                            const CommandLine& line,
                            Console& console,
                            std::string_view commandName,
                            domain::Permission permission)
{
    const auto userId = line.value("user");
    if (!userId || userId->empty()) {
        console.err << "quorvel-cli " << commandName << ": --user ID is required\n";
        return {std::nullopt, kUsageStatus};
    }
    const auto pin = readPin(console, commandName);
    if (!pin)
        return {std::nullopt, kUsageStatus};

    auto ownerId = club.ownerOrganisationId();
    if (!ownerId) {
        reportError(console, ownerId.error());
        return {std::nullopt, kCommandFailedStatus};
    }
    services::Authentication authentication(club.environment(), club.pinHasher());
    auto user = authentication.authenticate(*userId, *pin);
    if (!user) {
        reportError(console, user.error());
        return {std::nullopt, kCommandFailedStatus};
    }
    // A correct PIN is not enough: a user whose organisation is not the owner is stopped here,
    // before the permission is looked at.
    if (user->organisationId != *ownerId) {
        reportError(console,
                    Error::of(ErrorCode::UNAUTHORIZED,
                              "The User is not authorized for this Organisation."));
        return {std::nullopt, kCommandFailedStatus};
    }
    if (auto allowed = domain::authorize(*user, permission); !allowed) {
        reportError(console, allowed.error());
        return {std::nullopt, kCommandFailedStatus};
    }
    return {std::move(*user), kSuccessStatus};
}

} // namespace qv::cli
