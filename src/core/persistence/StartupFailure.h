#pragma once

#include "foundation/Error.h"
#include "foundation/Json.h"
#include "persistence/StartupEvent.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Why local storage could not be opened, in a form the fatal-error screen can show: one of
// seven codes, the stage that failed, the code's fixed user message (never text received from
// elsewhere), the kind of the underlying error, and the start-up events collected so far.
struct StartupFailure
{
    ErrorCode code = ErrorCode::DATABASE_OPEN_FAILED;
    std::string stage;
    std::string userMessage;
    std::string technicalCause;
    std::vector<StartupEvent> events;

    [[nodiscard]] Json toJson() const;
    // The failure as an Error: the code, the user message, and the whole record in details.
    [[nodiscard]] Error toError() const;

    friend bool operator==(const StartupFailure&, const StartupFailure&) = default;
};

// The prefix of an error message that carries a serialised StartupFailure.
inline constexpr std::string_view kStartupFailurePrefix = "QUORVEL_STARTUP_FAILURE:";
// At most this many start-up events are accepted from one failure or one drain.
inline constexpr std::size_t kMaxStartupEvents = 100;

// OPFS_UNAVAILABLE, STORAGE_ALREADY_IN_USE, STORAGE_MIGRATION_REQUIRED,
// SQLITE_MODULE_LOAD_FAILED, SAHPOOL_INSTALL_FAILED, DATABASE_OPEN_FAILED,
// DATABASE_MIGRATION_FAILED.
bool isStartupFailureCode(ErrorCode code);
std::optional<ErrorCode> startupFailureCodeFromName(std::string_view name);

// Builds a record with the sanitising rules: the user message comes from the code; a stage
// that is not 1-40 of [a-zA-Z0-9_.:-] becomes "unknown"; a technical cause that is not 1-40
// letters becomes "Error"; events beyond the first 100 valid ones are dropped.
StartupFailure makeStartupFailure(ErrorCode code,
                                  std::string_view stage,
                                  std::string_view technicalCause,
                                  std::vector<StartupEvent> events);

// The code named by the message's prefix (OPFS_UNAVAILABLE:, STORAGE_ALREADY_IN_USE:,
// STORAGE_MIGRATION_REQUIRED:, SAHPOOL_INSTALL_FAILED:), otherwise the fallback.
ErrorCode classifyStartupCode(std::string_view message, ErrorCode fallback);
StartupFailure classifyStartupError(std::string_view message,
                                    std::string_view technicalCause,
                                    ErrorCode fallback,
                                    std::string_view stage,
                                    std::vector<StartupEvent> events);

// The name of an error's kind, as the technical cause reports it.
std::string technicalCauseOf(const Error& error);

// "QUORVEL_STARTUP_FAILURE:" followed directly by the record as JSON.
std::string toStartupFailureEnvelope(const StartupFailure& failure);
// Accepts the envelope only when its JSON is an object with one of the seven codes, a text
// stage and an events array; the record is then rebuilt with the sanitising rules.
std::optional<StartupFailure> parseStartupFailureEnvelope(std::string_view message);

// Whether a value is a start-up failure record: a known code, the exact user message of that
// code, and text stage and technical cause.
bool isStartupFailure(const Json& value);
// The start-up failure an Error carries (see StartupFailure::toError), if any.
std::optional<StartupFailure> startupFailureFromError(const Error& error);

// Keeps the valid events among the first ones received, at most kMaxStartupEvents.
std::vector<StartupEvent> acceptStartupEvents(const Json& events);

} // namespace qv::persistence
