#pragma once

#include "commands/SimulatedNightStore.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"
#include "services/auth/FirstRunSetup.h"
#include "services/auth/UserManagement.h"

#include <string>
#include <vector>

namespace qv::cli {

// The club a simulated night on a data root is played in: the Admin "Sim Admin" (PIN 2468, the
// simulated operator), courts "Court 1".., players "Player No. 1".. and the night's template.
inline constexpr const char* kSimulatedAdminEmail = "sim.admin@example.org";
inline constexpr const char* kSimulatedAdminPin = "2468";

struct SimulatedClub
{
    std::vector<std::string> courtIds;
    // In the order of their numbers.
    std::vector<std::string> playerIds;
    std::string profileId;
};

// First-run setup of the simulated club.
services::SetupInput simulatedClubSetup();

// The simulated operator's user id; INVALID_ARGUMENT "The data root holds a club this command
// did not set up." when the club has no such Admin.
Result<std::string> findSimulatedAdmin(services::UserManagement& users,
                                       const std::string& organisationId);

// Creates the courts, players and template the settings ask for, each only when it is missing,
// so a set-up cut short by a kill is finished by the next start. Skill levels come from the seed.
Result<SimulatedClub> seedSimulatedClub(const services::ServiceEnvironment& environment,
                                        const std::string& actorUserId,
                                        const std::string& organisationId,
                                        const SimulatedNightSettings& settings);

} // namespace qv::cli
