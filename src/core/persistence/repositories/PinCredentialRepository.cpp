/*
 * Reads and writes PIN verifiers as columns of an existing user row, with the algorithm name and
 * its parameters packed into one JSON object. A read checks the columns, then the JSON members,
 * then the version, and returns a verifier only when all of them hold. A save validates first and
 * then updates the row; it never creates a user.
 */
#include "persistence/repositories/PinCredentialRepository.h"

#include "domain/Text.h"
#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::PinVerifier;

Result<PinVerifier> verifierFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    PinVerifier verifier;
    verifier.userId = row.identifier("id", "User");
    verifier.hash = row.name("pin_hash", "PIN hash");
    verifier.salt = row.name("pin_salt", "PIN salt");
    // The returned text is dropped: the call is made for its check, and a refusal shows up in
    // failed() below.
    row.name("pin_algorithm", "PIN algorithm");
    const Json algorithm = row.jsonObject("pin_algorithm", "PIN algorithm");
    if (row.failed())
        return row.error();

    const auto name = algorithm.find("algorithm");
    // The type test must precede get, which throws when the JSON value is not a string.
    if (name == algorithm.end() || !name->is_string() || name->get<std::string>().empty())
        return persistenceError("Invalid persisted PIN algorithm.");
    verifier.algorithm = name->get<std::string>();
    const auto parameters = algorithm.find("parameters");
    if (parameters == algorithm.end() || !domain::arePinParametersValid(*parameters))
        return persistenceError("Invalid persisted PIN parameter.");
    verifier.parameters = *parameters;

    // This column is read after the earlier failure test, so the reader has to be asked again
    // before the number is used.
    const auto version = row.integer("pin_version");
    if (row.failed())
        return row.error();
    if (version <= 0)
        return persistenceError("Invalid persisted pin_version.");
    verifier.version = version;
    return verifier;
}

} // namespace

Result<std::optional<PinVerifier>> PinCredentialRepository::findByUserId(std::string_view userId,
                                                                         const ReadContext& context)
{
    // The NULL filter makes a user without a PIN yield no row, which becomes an absent result
    // instead of a mapping error.
    auto rows =
        m_context.read("pinCredentials.findByUserId",
                       "SELECT id, pin_hash, pin_salt, pin_algorithm, pin_version FROM users "
                       "WHERE id = ? AND pin_hash IS NOT NULL",
                       {std::string(userId)},
                       context);
    if (!rows)
        return rows.error();
    return mapFirstRow<PinVerifier>(*rows, verifierFromRow);
}

Result<void> PinCredentialRepository::save(const PinVerifier& verifier,
                                           const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("pinCredentials.save", transaction); !begun)
        return begun;
    auto valid = domain::validatePinVerifier(verifier);
    if (!valid)
        return asPersistenceError(valid.error());
    auto now = m_context.writeTimestamp();
    if (!now)
        return now.error();
    // The two keys must match those that verifierFromRow looks up, or saved verifiers could not be
    // read back.
    const Json algorithm = {{"algorithm", valid->algorithm}, {"parameters", valid->parameters}};
    // The JSON is dumped compactly, and the replace handler substitutes invalid UTF-8 where the
    // default would throw.
    auto changed = m_context.run(
        "UPDATE users SET pin_hash = ?, pin_salt = ?, pin_algorithm = ?, pin_version = ?, "
        "updated_at_ms = ? WHERE id = ?",
        {valid->hash,
         valid->salt,
         algorithm.dump(-1, ' ', false, Json::error_handler_t::replace),
         valid->version,
         *now,
         valid->userId},
        transaction);
    if (!changed)
        return changed.error();
    // Zero rows means that no user has this id. SQLite counts a matched row even if its values
    // stay the same, so saving an identical verifier again still gives 1.
    if (*changed != 1)
        return persistenceError("Cannot save PIN verifier for missing User " + valid->userId + ".");
    return success();
}

} // namespace qv::persistence
