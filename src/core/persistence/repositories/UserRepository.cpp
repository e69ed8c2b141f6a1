/*
 * Maps users between the users table and domain::User. Both reads share one column list and one
 * row mapping, which checks each column's kind and then applies validateUser to the whole. Saving
 * runs the same validation before a single insert-or-update inside the caller's transaction, so a
 * record that breaks the user rules is refused in either direction.
 */
#include "persistence/repositories/UserRepository.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::User;

// Every column userFromRow reads must be named here. updated_at_ms is written by save() but not
// selected, because the mapping has no use for it.
const std::string kColumns = "SELECT id, organisation_id, first_name, last_name, email, phone, "
                             "gender, role, active, created_at_ms FROM users";

Result<User> userFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    User user;
    user.id = row.identifier("id", "User");
    user.organisationId = row.identifier("organisation_id", "Organisation");
    user.firstName = row.name("first_name", "User first name");
    user.lastName = row.name("last_name", "User last name");
    user.email = row.optionalText("email");
    user.phone = row.optionalText("phone");
    user.gender = row.enumeration<domain::Gender>("gender");
    user.role = row.enumeration<domain::Role>("role");
    user.active = row.flag("active");
    user.createdAt = row.nonNegative("created_at_ms");
    // Validation has to wait for this check; otherwise it would judge the defaults left by a
    // failed read and hide the column error that caused them.
    if (row.failed())
        return row.error();
    auto valid = domain::validateUser(std::move(user));
    // A stored row that breaks the user rules is reported through invalidPersistedRow, whereas
    // save() passes the same kind of error through asPersistenceError.
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

} // namespace

Result<std::optional<User>> UserRepository::findById(std::string_view id,
                                                     const ReadContext& context)
{
    auto rows =
        m_context.read("users.findById", kColumns + " WHERE id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    return mapFirstRow<User>(*rows, userFromRow);
}

Result<std::vector<User>> UserRepository::listByOrganisation(std::string_view organisationId,
                                                             const ReadContext& context)
{
    // There is no filter on active, so deactivated users are returned as well.
    auto rows = m_context.read("users.listByOrganisation",
                               kColumns + " WHERE organisation_id = ? ORDER BY id",
                               {std::string(organisationId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<User>(*rows, userFromRow);
}

Result<void> UserRepository::save(const User& user, const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("users.save", transaction); !begun)
        return begun;
    auto valid = domain::validateUser(user);
    if (!valid)
        return asPersistenceError(valid.error());
    // This time goes into updated_at_ms alone. created_at_ms is bound from the user but missing
    // from the SET list, so it counts only on insert: a row created at 1000 and saved again with
    // createdAt 5000 keeps 1000.
    auto now = m_context.writeTimestamp();
    if (!now)
        return now.error();
    // The PIN columns are left out on purpose: NULL on insert, untouched on update.
    auto saved = m_context.run(
        "INSERT INTO users (id, organisation_id, first_name, last_name, email, phone, gender, "
        "role, active, created_at_ms, updated_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET organisation_id = excluded.organisation_id, "
        "first_name = excluded.first_name, last_name = excluded.last_name, "
        "email = excluded.email, phone = excluded.phone, gender = excluded.gender, "
        "role = excluded.role, active = excluded.active, updated_at_ms = excluded.updated_at_ms",
        {valid->id,
         valid->organisationId,
         valid->firstName,
         valid->lastName,
         sqlText(valid->email),
         sqlText(valid->phone),
         std::string(domain::enumName(valid->gender)),
         std::string(domain::enumName(valid->role)),
         sqlFlag(valid->active),
         valid->createdAt,
         *now},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

} // namespace qv::persistence
