#pragma once

#include "domain/DomainRule.h"
#include "domain/Person.h"

#include <optional>
#include <string>

namespace qv::domain {

// A club member who plays. Players belong to the club as a whole, not to an event; an inactive
// player keeps every historical record but cannot be placed in a game.
struct Player
{
    std::string id;
    std::string firstName;
    std::string lastName;
    int skillLevel = 5;
    Gender gender = Gender::UNSPECIFIED;
    bool active = true;
    // Set by the store when the record is written.
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;

    [[nodiscard]] std::string displayName() const;

    friend bool operator==(const Player&, const Player&) = default;
};

// The player with both names trimmed, or the first broken rule in this order: blank id, blank
// first name, blank last name, skill level outside 1 to 10.
Result<Player> validatePlayer(Player player);

} // namespace qv::domain
