/*
 * Validates a player and normalises the names on the way. Each check returns its own error at
 * once, so the order of the checks decides which problem is reported.
 */
#include "Player.h"

#include "domain/SkillLevel.h"

namespace qv::domain {

std::string Player::displayName() const
{
    // The namespace qualifier is needed: the bare name would find this member, which takes no
    // arguments.
    return domain::displayName(firstName, lastName);
}

Result<Player> validatePlayer(Player player)
{
    if (auto id = requireId(IdentifierKind::Player, player.id); !id)
        return id.error();
    auto firstName = requireName(player.firstName, "player first name must not be blank");
    if (!firstName)
        return firstName.error();
    auto lastName = requireName(player.lastName, "player last name must not be blank");
    if (!lastName)
        return lastName.error();
    if (auto level = requireSkillLevel(player.skillLevel); !level)
        return level.error();
    if (auto created = requireOptionalInstant(player.createdAt); !created)
        return created.error();
    if (auto updated = requireOptionalInstant(player.updatedAt); !updated)
        return updated.error();
    // The cleaned names replace the originals only after every check has passed; player is this
    // function's own copy, so the caller's object stays untouched.
    player.firstName = std::move(firstName).value();
    player.lastName = std::move(lastName).value();
    return player;
}

} // namespace qv::domain
