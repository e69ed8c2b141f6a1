#pragma once

#include "ClubServices.h"
#include "Command.h"
#include "domain/Permission.h"
#include "domain/User.h"

#include <optional>
#include <string_view>

namespace qv::cli {

// For commands that change club data after setup. "--user ID" names the acting user, whose PIN
// is read from the first line of standard input; the user is signed in as on the sign-in
// screen (wrong PINs, inactive users and users of another organisation are refused alike) and
// must hold `permission`. On refusal the user has been told ("CODE: message" on standard
// error) and the command should exit with kCommandFailedStatus (kUsageStatus without --user).
struct ActingUser
{
    std::optional<domain::User> user;
    int failureStatus = kSuccessStatus;
};

ActingUser signInActingUser(ClubServices& club,
                            const CommandLine& line,
                            Console& console,
                            std::string_view commandName,
                            domain::Permission permission);

} // namespace qv::cli
