/*
 * Turns lower-level errors into PERSISTENCE_ERROR while controlling which text survives. An error
 * that already has that code passes through unchanged, so wrapping at several layers does not nest
 * it. Otherwise the original is either condensed by describeCause into details.cause or, for a
 * rule's refusal, relabelled with its message and details intact.
 */
#include "persistence/PersistenceError.h"

namespace qv::persistence {
namespace {

// Extended result codes: the primary code is the low byte.
constexpr int kSqliteConstraint = 19;
// The extended code sets 7 above the low byte: 19 + 7 * 256 = 1811.
constexpr int kSqliteConstraintTrigger = kSqliteConstraint | (7 << 8);

std::optional<int> engineCode(const Error& error)
{
    // On details that are not an object, find returns end(), so no code is reported.
    const auto found = error.details.find("sqliteCode");
    if (found == error.details.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<int>();
}

} // namespace

Json describeCause(const Error& error)
{
    Json cause = {{"code", std::string(error.codeName())}};
    if (error.code == ErrorCode::STORAGE_FAILURE) {
        if (const auto code = engineCode(error))
            cause["sqliteCode"] = *code;
        return cause;
    }
    cause["message"] = error.message;
    // Carries an earlier cause along, keeping the chain when a wrapped error is wrapped again.
    if (error.details.is_object() && error.details.contains("cause"))
        cause["cause"] = error.details.at("cause");
    return cause;
}

Error persistenceError(std::string message, const std::optional<Error>& cause)
{
    Json details = Json::object();
    if (cause)
        details["cause"] = describeCause(*cause);
    return Error::of(ErrorCode::PERSISTENCE_ERROR, std::move(message), std::move(details));
}

Error storageFault(const Error& error, std::string_view message)
{
    if (error.code == ErrorCode::PERSISTENCE_ERROR)
        return error;
    // An empty optional never equals the constant, so a storage failure without an engine code
    // gets the caller's message.
    if (error.code == ErrorCode::STORAGE_FAILURE && engineCode(error) == kSqliteConstraintTrigger)
        return persistenceError(error.message, error);
    return persistenceError(std::string(message), error);
}

Error asPersistenceError(const Error& error)
{
    if (error.code == ErrorCode::PERSISTENCE_ERROR)
        return error;
    return Error::of(ErrorCode::PERSISTENCE_ERROR, error.message, error.details);
}

Error invalidPersistedRow(const Error& error)
{
    if (error.code == ErrorCode::PERSISTENCE_ERROR)
        return error;
    return persistenceError("Invalid persisted row.", error);
}

} // namespace qv::persistence
