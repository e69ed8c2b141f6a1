/*
 * Converts between player rows and domain players, applying domain validation in both directions.
 * Reads share one column list and one mapper, so a single lookup and a full list accept the same
 * rows. Saving is an upsert stamped from the context's clock, because the player record carries no
 * instants of its own.
 */
#include "persistence/repositories/PlayerRepository.h"

#include "domain/SkillLevel.h"
#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::Player;

// The creation instant is not selected, as Player has no field for it; list can still sort by it.
// Suffixes supply their own leading space.
const std::string kColumns =
    "SELECT id, first_name, last_name, skill_level, gender, active FROM players";

Result<Player> playerFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    Player player;
    player.id = row.text("id");
    player.firstName = row.text("first_name");
    player.lastName = row.text("last_name");
    // Held as a raw 64-bit integer until requireSkillLevel has accepted it, so an out-of-range
    // stored number is refused and not narrowed into the field.
    const std::int64_t skillLevel = row.integer("skill_level");
    player.gender = row.enumeration<domain::Gender>("gender");
    player.active = row.flag("active");
    if (row.failed())
        return row.error();
    auto level = domain::requireSkillLevel(skillLevel);
    if (!level)
        return invalidPersistedRow(level.error());
    player.skillLevel = *level;
    // Runs last, once every field is filled, since it judges the player as a whole.
    auto valid = domain::validatePlayer(std::move(player));
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

} // namespace

Result<std::optional<Player>> PlayerRepository::findById(std::string_view id,
                                                         const ReadContext& context)
{
    auto rows =
        m_context.read("players.findById", kColumns + " WHERE id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    return mapFirstRow<Player>(*rows, playerFromRow);
}

Result<std::vector<Player>> PlayerRepository::list(const ReadContext& context)
{
    // Players created in the same millisecond are ordered by id, so repeated calls give the same
    // sequence.
    auto rows =
        m_context.read("players.list", kColumns + " ORDER BY created_at_ms, id", {}, context);
    if (!rows)
        return rows.error();
    return mapRows<Player>(*rows, playerFromRow);
}

Result<void> PlayerRepository::save(const Player& player, const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("players.save", transaction); !begun)
        return begun;
    auto valid = domain::validatePlayer(player);
    if (!valid)
        return asPersistenceError(valid.error());
    auto now = m_context.writeTimestamp();
    if (!now)
        return now.error();
    // The same instant is bound twice, but the conflict branch takes only the update one. A player
    // first saved at 1000 has 1000 in both columns; a save at 4000 leaves 1000 and 4000, so the
    // place in the list does not change.
    auto saved = m_context.run(
        "INSERT INTO players (id, first_name, last_name, skill_level, gender, active, "
        "created_at_ms, updated_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET first_name = excluded.first_name, "
        "last_name = excluded.last_name, skill_level = excluded.skill_level, "
        "gender = excluded.gender, active = excluded.active, "
        "updated_at_ms = excluded.updated_at_ms",
        {valid->id,
         valid->firstName,
         valid->lastName,
         std::int64_t{valid->skillLevel},
         std::string(domain::enumName(valid->gender)),
         sqlFlag(valid->active),
         *now,
         *now},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

} // namespace qv::persistence
