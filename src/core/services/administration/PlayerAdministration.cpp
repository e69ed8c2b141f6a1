/*
 * Lists players and carries out the three changes to them: create, edit, and activate or
 * deactivate. Each change takes one operation, authorises the actor with it, and then runs its
 * store work in a transaction under that same operation. Creating and editing both go through
 * applyInput, which copies the form's values onto a player and validates it before the save.
 * Editing also measures its duration and logs failures and skill changes once the transaction has
 * finished.
 */
#include "PlayerAdministration.h"

#include "domain/SkillLevel.h"
#include "services/administration/AdministrationSupport.h"

#include <optional>

namespace qv::services {
namespace {

Error playerNotFound()
{
    return Error::of(ErrorCode::NOT_FOUND, "The Player was not found.");
}

// The player with the input applied, checked by the player rules in their own order. A skill
// level outside the int range is still out of 1 to 10, so it is handed on as 0 and refused
// with the skill level's message at its turn.
Result<domain::Player> applyInput(domain::Player player, const PlayerInput& input)
{
    // Only the form's four fields are overwritten, so the id and active flag must already be right
    // in the player passed in.
    player.firstName = input.firstName;
    player.lastName = input.lastName;
    // The range test comes before the cast: with a 32-bit int, 4294967301 would otherwise narrow
    // to 5 and pass as a valid level.
    player.skillLevel =
        domain::isValidSkillLevel(input.skillLevel) ? static_cast<int>(input.skillLevel) : 0;
    player.gender = input.gender;
    return domain::validatePlayer(std::move(player));
}

} // namespace

Result<std::vector<domain::Player>> PlayerAdministration::listPlayers() const
{
    return m_environment.persistence.players.list();
}

Result<domain::Player> PlayerAdministration::createPlayer(std::string_view actorUserId,
                                                          const PlayerInput& input) const
{
    const auto operation = m_environment.newOperation();
    auto actor = authorizeActor(
        m_environment, actorUserId, domain::Permission::MANAGE_ORGANISATION, operation);
    // A refused actor leaves here, before a transaction is opened or an id is drawn.
    if (!actor)
        return actor.error();
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::Player> {
            auto id = m_environment.newId();
            if (!id)
                return id.error();
            domain::Player player;
            player.id = std::move(id).value();
            // The form has no active field, so the flag is set here and applyInput leaves it
            // alone.
            player.active = true;
            auto valid = applyInput(std::move(player), input);
            if (!valid)
                return valid.error();
            if (auto saved = store.players.save(*valid, tx); !saved)
                return saved.error();
            // The validated player is returned rather than the raw input, so the caller sees the
            // values that were saved.
            return std::move(valid).value();
        },
        operation);
}

Result<domain::Player> PlayerAdministration::updatePlayer(std::string_view actorUserId,
                                                          std::string_view playerId,
                                                          const PlayerInput& input) const
{
    // Taken before authorisation, so the logged duration covers the permission check as well as
    // the transaction.
    const std::int64_t startedAt = m_environment.monotonic.nowMs();
    const auto operation = m_environment.newOperation();
    const std::string actorId(actorUserId);
    const std::string id(playerId);
    // Filled inside the transaction and read after it for logging. It stays empty when the actor
    // is refused or the player is not found.
    std::optional<int> oldSkillLevel;

    // This lambda is called at once, so its early returns end up in one result and each outcome
    // passes through the logging below.
    auto updated = [&]() -> Result<domain::Player> {
        auto actor = authorizeActor(
            m_environment, actorId, domain::Permission::MANAGE_ORGANISATION, operation);
        if (!actor)
            return actor.error();
        auto& store = m_environment.persistence;
        return store.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<domain::Player> {
                auto stored = store.players.findById(id, tx);
                if (!stored)
                    return stored.error();
                if (!stored->has_value())
                    return playerNotFound();
                // Copied out before the stored player is moved into applyInput, which overwrites
                // the level with the new one.
                oldSkillLevel = (*stored)->skillLevel;
                auto valid = applyInput(std::move(**stored), input);
                if (!valid)
                    return valid.error();
                if (auto saved = store.players.save(*valid, tx); !saved)
                    return saved.error();
                return std::move(valid).value();
            },
            operation);
    }();

    const std::int64_t durationMs = m_environment.elapsedSince(startedAt);
    if (!updated) {
        // Any failed edit is logged under this name, including a refused actor, an unknown id or a
        // blank name, even if the skill level was not being changed.
        administration::logRecord(m_environment,
                                  administration::failureLevel(updated.error()),
                                  "player",
                                  "player.skill_change_failed",
                                  operation,
                                  {{"playerId", id},
                                   {"actorUserId", actorId},
                                   {"reasonCode", reasonCodeOf(updated.error())},
                                   {"durationMs", durationMs}});
    } else if (oldSkillLevel && *oldSkillLevel != updated->skillLevel) {
        // Reached only when the level really differs: 5 to 7 is logged, while a rename that keeps
        // level 5 writes no record.
        administration::logRecord(m_environment,
                                  diagnostics::LogLevel::INFO,
                                  "player",
                                  "player.skill_changed",
                                  operation,
                                  {{"playerId", id},
                                   {"actorUserId", actorId},
                                   {"oldSkillLevel", *oldSkillLevel},
                                   {"newSkillLevel", updated->skillLevel},
                                   {"effectiveFrom", "FUTURE_MATCHING"},
                                   {"durationMs", durationMs}});
    }
    // Logging does not affect the outcome; the caller gets the transaction's own result.
    return updated;
}

Result<domain::Player> PlayerAdministration::setPlayerActive(std::string_view actorUserId,
                                                             std::string_view playerId,
                                                             bool active) const
{
    const auto operation = m_environment.newOperation();
    auto actor = authorizeActor(
        m_environment, actorUserId, domain::Permission::MANAGE_ORGANISATION, operation);
    if (!actor)
        return actor.error();
    auto& store = m_environment.persistence;
    const std::string id(playerId);
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::Player> {
            auto stored = store.players.findById(id, tx);
            if (!stored)
                return stored.error();
            if (!stored->has_value())
                return playerNotFound();
            domain::Player player = std::move(**stored);
            // Only the flag changes and applyInput is not involved, so the other stored fields are
            // saved as they were read. Setting the value the player already has still performs a
            // save.
            player.active = active;
            if (auto saved = store.players.save(player, tx); !saved)
                return saved.error();
            return player;
        },
        operation);
}

} // namespace qv::services
