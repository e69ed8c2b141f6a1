#pragma once

#include "domain/Player.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

// What the player form sends. The skill level is taken as a wide integer so that any number a
// caller passes is checked, never narrowed.
struct PlayerInput
{
    std::string firstName;
    std::string lastName;
    std::int64_t skillLevel = 1;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
};

// The club's players. Every change needs MANAGE_ORGANISATION; the actor is checked before the
// change's transaction. A record that breaks a player rule (blank name, skill level outside
// 1 to 10) is refused with INVALID_RUNTIME_STATE and the rule's message, and nothing is stored.
class PlayerAdministration
{
public:
    explicit PlayerAdministration(const ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Every player, active or not, in creation order. No permission check.
    [[nodiscard]] Result<std::vector<domain::Player>> listPlayers() const;

    // A new active player with a new id and trimmed names.
    [[nodiscard]] Result<domain::Player> createPlayer(std::string_view actorUserId,
                                                      const PlayerInput& input) const;

    // Replaces names, skill level and gender, keeping the active flag. NOT_FOUND "The Player
    // was not found." for an unknown id. A changed skill level is logged (player.skill_changed;
    // it applies to matching from now on); a failure is logged as player.skill_change_failed.
    [[nodiscard]] Result<domain::Player> updatePlayer(std::string_view actorUserId,
                                                      std::string_view playerId,
                                                      const PlayerInput& input) const;

    // Activates or deactivates a player; history that refers to the player is kept.
    [[nodiscard]] Result<domain::Player>
    setPlayerActive(std::string_view actorUserId, std::string_view playerId, bool active) const;

private:
    const ServiceEnvironment& m_environment;
};

} // namespace qv::services
