/*
 * Defines the error codes and their messages in one macro list that is expanded wherever a
 * matching set is needed. QV_ERROR_CODES takes the name of another macro and applies it to each
 * name and message pair; here that yields the ErrorCode enumerators, and the table behind the
 * lookup functions is built from the same list. Adding an entry thus updates both. The list is one
 * logical line joined by backslashes, so every line but the last needs one, and its headings must
 * be block comments: a // comment would swallow all entries after it.
 */
#pragma once

#include <optional>
#include <string_view>

namespace qv {

// Every failure code the system reports, with its standard message where one exists.
// Codes are what callers branch on; the message is what the operator sees unless the
// failing operation supplies its own. Add new codes here, in the group they belong to.
#define QV_ERROR_CODES(X)                                                                          \
    /* Common command failures */                                                                  \
    X(AUTHENTICATION_REQUIRED, "An authenticated User is required.")                               \
    X(USER_INACTIVE, "Inactive Users cannot perform application operations.")                      \
    X(UNAUTHORIZED, "The User is not authorized to perform this operation.")                       \
    X(NOT_FOUND, "The Event was not found.")                                                       \
    X(STALE_REVISION, "The Event revision has changed.")                                           \
    X(EVENT_NOT_RUNNING, "The Event is not running.")                                              \
    X(INVALID_RUNTIME_STATE, "The Event state does not allow this change.")                        \
    X(NOT_EVENT_CONTROLLER, "Current Event control is required.")                                  \
    X(MULTIPLE_RUNNING_EVENTS, "A Club Event is already running.")                                 \
    X(PROPOSAL_INVALID, "The proposal is invalid.")                                                \
    X(PROPOSAL_STALE, "The proposal is out of date.")                                              \
    X(PENDING_PROPOSAL_NOT_FOUND, "The pending proposal was not found.")                           \
    X(RECOVERY_REQUIRED, "Event recovery is required.")                                            \
    X(PERSISTENCE_ERROR, "A storage operation failed.")                                            \
    X(QUERY_FAILED, "The data could not be loaded.")                                               \
    X(UNEXPECTED_FAILURE, "An unexpected failure occurred.")                                       \
    X(INVALID_ARGUMENT, "The request is invalid.")                                                 \
    /* Users, sign-in and first-run setup */                                                       \
    X(INVALID_PIN, "The supplied PIN is invalid.")                                                 \
    X(SETUP_REQUIRED, "An owner Organisation must be configured.")                                 \
    X(SETUP_ALREADY_COMPLETED, "First-run setup has already been completed.")                      \
    X(INVALID_ORGANISATION_NAME, "Organisation name must not be blank.")                           \
    X(INVALID_EVENT_FEE, "The default Event fee must be a non-negative amount.")                   \
    /* Start-up failures of local storage */                                                       \
    X(OPFS_UNAVAILABLE, "Local storage is unavailable in this browser.")                           \
    X(STORAGE_ALREADY_IN_USE, "Local storage is already open in another application window.")      \
    X(STORAGE_MIGRATION_REQUIRED,                                                                  \
      "Existing local data needs migration before desktop storage can open. Export a backup "      \
      "from the browser build and complete migration first.")                                      \
    X(SQLITE_MODULE_LOAD_FAILED, "The local database module could not load.")                      \
    X(SAHPOOL_INSTALL_FAILED, "Local storage could not be prepared.")                              \
    X(DATABASE_OPEN_FAILED, "Local storage could not be opened.")                                  \
    X(DATABASE_MIGRATION_FAILED, "Local database setup could not finish.")                         \
    /* Storage and worker faults (raw, before a service maps them) */                              \
    X(STORAGE_FAILURE, "The storage engine reported an error.")                                    \
    X(WORKER_FAILED, "The background worker failed.")                                              \
    X(STORAGE_NOT_OPEN, "SQLite worker must be initialized before use.")                           \
    X(STORAGE_SETTINGS_CONFLICT,                                                                   \
      "SQLite worker is already initialized with different storage settings.")                     \
    X(STORAGE_RESTART_REQUIRED, "SQLite worker must be restarted after database cleanup failed.")  \
    X(STORAGE_CLOSE_TIMEOUT, "SQLite close timed out.")                                            \
    X(MIGRATION_FAILED, "The database schema could not be migrated.")                              \
    /* Backup and restore */                                                                       \
    X(INVALID_BACKUP, "Backup is invalid or incompatible.")                                        \
    X(RESTORE_FAILED, "Restore failed; the original database remains active.")                     \
    /* Matching */                                                                                 \
    X(INVALID_SNAPSHOT, "The matching snapshot is invalid.")                                       \
    X(EVENT_MODE_MISMATCH, "The Event mode does not allow this request.")                          \
    X(COURT_NOT_ASSIGNED_TO_EVENT, "Requested Court is not assigned to this Event.")               \
    X(INVALID_VALIDATION_POLICY, "Validation policy contains a disallowed relaxation priority.")   \
    X(ENGINE_ADAPTATION_FAILED, "Board proposal could not be adapted.")                            \
    X(INVALID_ENGINE_RESPONSE, "Engine response could not be mapped.")                             \
    X(INVALID_ENGINE_OPTIONS, "The matching engine options are invalid.")                          \
    X(MATCHING_REQUEST_FAILED, "The matching request failed.")                                     \
    /* Runtime: faults inside a night's command; the whole command is rolled back */               \
    X(PAYMENT_AMOUNT_NOT_CONFIGURED, "Expected payment amount is not configured.")                 \
    X(REPRESENTATION_UNAVAILABLE, "represented Organisation must exist and be active")             \
    X(INVALID_PAYMENT_AMOUNT, "Payment amount must use non-negative integer minor units.")

// Enumerators get their values from list order, starting at 0: AUTHENTICATION_REQUIRED is 0,
// USER_INACTIVE 1, UNAUTHORIZED 2. errorCodeName and defaultMessage use that value as a table
// index, so no enumerator may be given an explicit value or added here by hand; it would have no
// row, or the wrong one. Inserting or moving an entry can renumber others, so a code that is
// written out and read back later must travel as its name, which errorCodeFromName can parse
// whatever the order.
enum class ErrorCode
{
// Keeps the name and drops the message, so the NOT_FOUND entry becomes just NOT_FOUND and a comma.
// The comma belongs to this macro because the list has no separators of its own; the one left
// after the last entry is allowed in an enum. Names must be unique across all groups, since a
// repeated one would declare the same enumerator twice and fail to compile.
#define QV_ERROR_CODE_ENUM(name, message) name,
    // Expands the whole list in place, one enumerator per entry. The helper macro must be defined
    // at this point, and it is undefined right after so that it doesn't reach files that include
    // this header. QV_ERROR_CODES itself stays defined, which lets another file expand it with its
    // own helper, as the table of names and messages does.
    QV_ERROR_CODES(QV_ERROR_CODE_ENUM)
#undef QV_ERROR_CODE_ENUM
};

// The code's name as the system writes it ("STALE_REVISION").
std::string_view errorCodeName(ErrorCode code);
// The code's standard message.
std::string_view defaultMessage(ErrorCode code);
// Parses a code name; nullopt for anything that is not a known code.
std::optional<ErrorCode> errorCodeFromName(std::string_view name);

} // namespace qv
