/*
 * Creates, classifies and transports start-up failures. A failure travels either as text, through
 * toStartupFailureEnvelope and parseStartupFailureEnvelope, or inside an Error, through toError
 * and startupFailureFromError. Both return paths check the received record and then rebuild it
 * with makeStartupFailure, so its text limits and fixed user message apply again. Classification
 * from a raw message ends in the same function.
 */
#include "persistence/StartupFailure.h"

#include "foundation/Assert.h"

#include <algorithm>
#include <array>

namespace qv::persistence {
namespace {

// makeStartupFailure asserts membership in this list, and both return paths reject a record whose
// code is outside it. A new start-up code must therefore be added here before it can be built or
// received.
constexpr std::array kStartupCodes = {
    ErrorCode::OPFS_UNAVAILABLE,
    ErrorCode::STORAGE_ALREADY_IN_USE,
    ErrorCode::STORAGE_MIGRATION_REQUIRED,
    ErrorCode::SQLITE_MODULE_LOAD_FAILED,
    ErrorCode::SAHPOOL_INSTALL_FAILED,
    ErrorCode::DATABASE_OPEN_FAILED,
    ErrorCode::DATABASE_MIGRATION_FAILED,
};

// Only these codes may be named by an error message's prefix.
constexpr std::array kPrefixedCodes = {
    ErrorCode::OPFS_UNAVAILABLE,
    ErrorCode::STORAGE_ALREADY_IN_USE,
    ErrorCode::STORAGE_MIGRATION_REQUIRED,
    ErrorCode::SAHPOOL_INSTALL_FAILED,
};

// Letters are compared as ASCII ranges, so the result does not depend on the locale. "open:db-1"
// matches, while "open db" fails on the space.
bool matchesStagePattern(std::string_view stage)
{
    if (stage.empty() || stage.size() > 40)
        return false;
    return std::all_of(stage.begin(), stage.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '.' || c == ':' || c == '-';
    });
}

// Stricter than the stage pattern: digits and punctuation fail too, so "SQLiteError" passes but
// "Error 5" does not.
bool matchesCausePattern(std::string_view cause)
{
    if (cause.empty() || cause.size() > 40)
        return false;
    return std::all_of(cause.begin(), cause.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

} // namespace

bool isStartupFailureCode(ErrorCode code)
{
    return std::find(kStartupCodes.begin(), kStartupCodes.end(), code) != kStartupCodes.end();
}

// A name that belongs to some other error code gives nullopt, just as an unknown name does.
std::optional<ErrorCode> startupFailureCodeFromName(std::string_view name)
{
    const auto code = errorCodeFromName(name);
    if (code && isStartupFailureCode(*code))
        return code;
    return std::nullopt;
}

Json StartupFailure::toJson() const
{
    Json eventList = Json::array();
    for (const auto& event : events)
        eventList.push_back(event.toJson());
    return Json{{"code", errorCodeName(code)},
                {"stage", stage},
                {"userMessage", userMessage},
                {"technicalCause", technicalCause},
                {"events", std::move(eventList)}};
}

Error StartupFailure::toError() const
{
    // Details hold the complete record, user message included, because startupFailureFromError
    // needs it to recognise the failure again.
    return Error::of(code, userMessage, toJson());
}

StartupFailure makeStartupFailure(ErrorCode code,
                                  std::string_view stage,
                                  std::string_view technicalCause,
                                  std::vector<StartupEvent> events)
{
    // The code must be checked before the call; an unsuitable one is a programming error, not
    // something to replace quietly.
    QV_ASSERT(isStartupFailureCode(code));
    // Keeps the earliest events and drops the later ones.
    if (events.size() > kMaxStartupEvents)
        events.resize(kMaxStartupEvents);
    return StartupFailure{code,
                          matchesStagePattern(stage) ? std::string(stage) : "unknown",
                          std::string(defaultMessage(code)),
                          matchesCausePattern(technicalCause) ? std::string(technicalCause)
                                                              : "Error",
                          std::move(events)};
}

ErrorCode classifyStartupCode(std::string_view message, ErrorCode fallback)
{
    for (const ErrorCode code : kPrefixedCodes) {
        // The colon makes the whole name match, not merely its beginning. "DATABASE_OPEN_FAILED:
        // x" still yields the fallback, since that code is not in kPrefixedCodes.
        const std::string prefix = std::string(errorCodeName(code)) + ":";
        if (message.starts_with(prefix))
            return code;
    }
    return fallback;
}

StartupFailure classifyStartupError(std::string_view message,
                                    std::string_view technicalCause,
                                    ErrorCode fallback,
                                    std::string_view stage,
                                    std::vector<StartupEvent> events)
{
    // The message only selects the code and is not stored in the record. The fallback must itself
    // be a start-up code, or the assertion in makeStartupFailure fails.
    return makeStartupFailure(
        classifyStartupCode(message, fallback), stage, technicalCause, std::move(events));
}

std::string technicalCauseOf(const Error& error)
{
    // Decided before details are read, so an errorName there has no effect on a storage failure.
    if (error.code == ErrorCode::STORAGE_FAILURE)
        return "SQLiteError";
    if (error.details.is_object()) {
        const auto name = error.details.find("errorName");
        // The name is returned as found; makeStartupFailure later replaces it if it does not fit
        // the cause pattern.
        if (name != error.details.end() && name->is_string())
            return name->get<std::string>();
    }
    return "Error";
}

std::string toStartupFailureEnvelope(const StartupFailure& failure)
{
    return std::string(kStartupFailurePrefix) + failure.toJson().dump();
}

std::vector<StartupEvent> acceptStartupEvents(const Json& events)
{
    std::vector<StartupEvent> accepted;
    if (!events.is_array())
        return accepted;
    for (const auto& value : events) {
        // The limit counts accepted events, not entries read. With 150 entries of which the first
        // 20 are invalid, entries 21 to 120 are kept.
        if (accepted.size() == kMaxStartupEvents)
            break;
        if (auto event = StartupEvent::fromJson(value))
            accepted.push_back(std::move(*event));
    }
    return accepted;
}

std::optional<StartupFailure> parseStartupFailureEnvelope(std::string_view message)
{
    if (!message.starts_with(kStartupFailurePrefix))
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // check turns into nullopt.
    const Json record = Json::parse(message.substr(kStartupFailurePrefix.size()), nullptr, false);
    if (record.is_discarded() || !record.is_object())
        return std::nullopt;
    const auto code = record.find("code");
    const auto stage = record.find("stage");
    const auto events = record.find("events");
    if (code == record.end() || !code->is_string() || stage == record.end() || !stage->is_string()
        || events == record.end() || !events->is_array())
        return std::nullopt;
    const auto knownCode = startupFailureCodeFromName(code->get<std::string>());
    if (!knownCode)
        return std::nullopt;
    const auto cause = record.find("technicalCause");
    // A missing or non-text cause does not reject the envelope, whereas isStartupFailure requires
    // one.
    const std::string technicalCause =
        cause != record.end() && cause->is_string() ? cause->get<std::string>() : "";
    // The record's userMessage is not read at all; the rebuilt failure takes its message from the
    // code.
    return makeStartupFailure(
        *knownCode, stage->get<std::string>(), technicalCause, acceptStartupEvents(*events));
}

bool isStartupFailure(const Json& value)
{
    if (!value.is_object())
        return false;
    const auto code = value.find("code");
    const auto userMessage = value.find("userMessage");
    const auto stage = value.find("stage");
    const auto cause = value.find("technicalCause");
    if (code == value.end() || !code->is_string() || userMessage == value.end()
        || !userMessage->is_string() || stage == value.end() || !stage->is_string()
        || cause == value.end() || !cause->is_string())
        return false;
    const auto knownCode = startupFailureCodeFromName(code->get<std::string>());
    // The comparison is exact, so changing a code's default message makes records that carry the
    // earlier text unrecognisable.
    return knownCode && userMessage->get<std::string>() == defaultMessage(*knownCode);
}

std::optional<StartupFailure> startupFailureFromError(const Error& error)
{
    // isStartupFailure also guarantees that the three keys read below exist and hold text;
    // operator[] on a const object must not be given a missing key.
    if (!isStartupFailureCode(error.code) || !isStartupFailure(error.details))
        return std::nullopt;
    const Json& record = error.details;
    const auto events = record.find("events");
    // The code comes from the record rather than from error.code, and the dereference relies on
    // isStartupFailure having resolved that name. Events were not part of that check, so a missing
    // list becomes an empty one.
    return makeStartupFailure(*startupFailureCodeFromName(record["code"].get<std::string>()),
                              record["stage"].get<std::string>(),
                              record["technicalCause"].get<std::string>(),
                              events != record.end() ? acceptStartupEvents(*events)
                                                     : std::vector<StartupEvent>{});
}

} // namespace qv::persistence
