/*
 * Reads and upserts courts, passing each stored row and each court to be saved through the same
 * domain validation. Both reads share one SELECT prefix and one row mapper, so a new column has to
 * be added to both. A save begins the write, validates, takes a timestamp and then runs a single
 * statement.
 */
#include "persistence/repositories/CourtRepository.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::Court;

// Callers append their own clause, which must start with a space.
const std::string kColumns = "SELECT id, name, active FROM courts";

Result<Court> courtFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    Court court;
    court.id = row.text("id");
    court.name = row.text("name");
    court.active = row.flag("active");
    if (row.failed())
        return row.error();
    auto valid = domain::validateCourt(std::move(court));
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

} // namespace

Result<std::optional<Court>> CourtRepository::findById(std::string_view id,
                                                       const ReadContext& context)
{
    auto rows =
        m_context.read("courts.findById", kColumns + " WHERE id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    return mapFirstRow<Court>(*rows, courtFromRow);
}

Result<std::vector<Court>> CourtRepository::list(const ReadContext& context)
{
    auto rows =
        m_context.read("courts.list", kColumns + " ORDER BY created_at_ms, id", {}, context);
    if (!rows)
        return rows.error();
    return mapRows<Court>(*rows, courtFromRow);
}

Result<void> CourtRepository::save(const Court& court, const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("courts.save", transaction); !begun)
        return begun;
    auto valid = domain::validateCourt(court);
    if (!valid)
        return asPersistenceError(valid.error());
    auto now = m_context.writeTimestamp();
    if (!now)
        return now.error();
    // The update clause leaves out created_at_ms, so a renamed court keeps its place in list.
    // Saved at 1000 and again at 2000, a court holds 1000 as created and 2000 as updated.
    auto saved =
        m_context.run("INSERT INTO courts (id, name, active, created_at_ms, updated_at_ms) "
                      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, "
                      "active = excluded.active, updated_at_ms = excluded.updated_at_ms",
                      {valid->id, valid->name, sqlFlag(valid->active), *now, *now},
                      transaction);
    if (!saved)
        return saved.error();
    return success();
}

} // namespace qv::persistence
