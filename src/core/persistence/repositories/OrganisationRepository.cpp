/*
 * Maps organisation rows to domain records and back, and keeps the owner's id in a separate
 * settings row. Reads go through the shared context into a mapper that checks the columns first
 * and the domain rules second, so a stored record that breaks a rule comes back as an error. Both
 * writes open with beginWrite, check their input, and only then run a single upsert in the
 * caller's transaction.
 */
#include "persistence/repositories/OrganisationRepository.h"

#include "domain/Text.h"
#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::Organisation;

// Shared by both reads so that they fetch the columns the mapper looks up by name. It ends without
// a space, so each suffix has to begin with one.
const std::string kColumns =
    "SELECT id, name, sport, default_event_fee_minor, active, created_at_ms FROM organisations";

Result<Organisation> organisationFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    Organisation organisation;
    organisation.id = row.identifier("id", "Organisation");
    organisation.name = row.name("name", "Organisation name");
    organisation.sport = row.enumeration<domain::Sport>("sport");
    organisation.defaultEventFeeMinor = row.optionalNonNegative("default_event_fee_minor");
    organisation.active = row.flag("active");
    organisation.createdAt = row.nonNegative("created_at_ms");
    // Column failures gather in the reader and are tested once here, before the half-filled record
    // can reach validation.
    if (row.failed())
        return row.error();
    // Stored data passes the same validation as save, but a refusal is reported as an invalid
    // persisted row, not as bad input.
    auto valid = domain::validateOrganisation(std::move(organisation));
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

} // namespace

Result<std::optional<Organisation>> OrganisationRepository::findById(std::string_view id,
                                                                     const ReadContext& context)
{
    auto rows = m_context.read(
        "organisations.findById", kColumns + " WHERE id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    return mapFirstRow<Organisation>(*rows, organisationFromRow);
}

Result<std::vector<Organisation>> OrganisationRepository::list(const ReadContext& context)
{
    auto rows = m_context.read("organisations.list", kColumns + " ORDER BY id", {}, context);
    if (!rows)
        return rows.error();
    return mapRows<Organisation>(*rows, organisationFromRow);
}

Result<void> OrganisationRepository::save(const Organisation& organisation,
                                          const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("organisations.save", transaction); !begun)
        return begun;
    auto valid = domain::validateOrganisation(organisation);
    if (!valid)
        return asPersistenceError(valid.error());
    auto now = m_context.writeTimestamp();
    if (!now)
        return now.error();
    // The conflict branch leaves out created_at_ms, so the first insert fixes it. A record with
    // createdAt 1000 saved at 5000 stores 1000 and 5000; saving it again at 9000 with createdAt
    // 2000 leaves 1000 and 9000.
    auto saved = m_context.run(
        "INSERT INTO organisations (id, name, sport, active, created_at_ms, updated_at_ms, "
        "default_event_fee_minor) VALUES (?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET name = excluded.name, sport = excluded.sport, "
        "active = excluded.active, default_event_fee_minor = excluded.default_event_fee_minor, "
        "updated_at_ms = excluded.updated_at_ms",
        {valid->id,
         valid->name,
         std::string(domain::enumName(valid->sport)),
         sqlFlag(valid->active),
         valid->createdAt,
         *now,
         sqlInteger(valid->defaultEventFeeMinor)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

Result<std::optional<std::string>>
OrganisationRepository::getOwnerOrganisationId(const ReadContext& context)
{
    auto rows =
        m_context.read("organisations.getOwnerOrganisationId",
                       "SELECT owner_organisation_id FROM application_settings WHERE id = 1",
                       {},
                       context);
    if (!rows)
        return rows.error();
    if (rows->empty())
        return std::optional<std::string>();
    RowReader row(rows->front());
    auto ownerId = row.optionalText("owner_organisation_id");
    // A NULL column passes as an absent owner, but blank text is turned into a failure so that
    // callers never receive it as an id.
    if (!row.failed() && ownerId && domain::isBlank(*ownerId))
        row.failWith("Organisation id must not be blank.");
    if (row.failed())
        return row.error();
    return ownerId;
}

Result<void> OrganisationRepository::setOwnerOrganisationId(std::string_view organisationId,
                                                            const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("organisations.setOwnerOrganisationId", transaction);
        !begun)
        return begun;
    if (auto id = domain::requireId(domain::IdentifierKind::Organisation, organisationId); !id)
        return asPersistenceError(id.error());
    // The fixed id 1 keeps the settings in one row: the first call inserts it and later calls
    // replace the owner. The update names only that column, so anything else in the row is kept.
    auto saved = m_context.run(
        "INSERT INTO application_settings (id, owner_organisation_id) VALUES (1, ?) "
        "ON CONFLICT (id) DO UPDATE SET owner_organisation_id = excluded.owner_organisation_id",
        {std::string(organisationId)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

} // namespace qv::persistence
