/*
 * Builds log records that hold only catalogued, checked data, and converts them to and from JSON.
 * A new log request and a stored record read by fromJson both end in the build overload that takes
 * a catalogue entry, so the same rules apply to each. A bad timestamp, level, category or id
 * refuses the whole record; context values then pass one by one through sanitizeContextValue. A
 * refusal and an exception both come back as nullopt.
 */
#include "LogRecord.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qv::diagnostics {

namespace {

constexpr std::size_t kMaxIdentifierLength = 128;
constexpr double kMaxContextNumber = 1'000'000'000.0;
constexpr std::size_t kMaxListEntries = 16;

bool isOptionalIdValid(const std::optional<std::string>& id)
{
    return !id || isIdentifierText(*id);
}

// Reads an optional id member of a stored record: absent and null are "not given", text is
// taken as given (and checked by the builder), anything else fails.
bool readStoredId(const Json& stored, const char* key, std::optional<std::string>& id)
{
    const auto found = stored.find(key);
    if (found == stored.end() || found->is_null())
        return true;
    if (!found->is_string())
        return false;
    id = found->get<std::string>();
    return true;
}

} // namespace

bool isIdentifierText(std::string_view text)
{
    if (text.empty() || text.size() > kMaxIdentifierLength)
        return false;
    for (const char c : text) {
        // Allows visible ASCII only, so blanks and line breaks fail. Bytes of 0x80 and above fail
        // too, whether char is signed (they are negative) or unsigned (they exceed '~').
        if (c < '!' || c > '~')
            return false;
    }
    return true;
}

// Returns the value in the form it is logged, or nullopt if it may not be logged. Free text is
// kept out because strings must pass isIdentifierText.
std::optional<Json> sanitizeContextValue(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        if (isIdentifierText(value.get_ref<const std::string&>()))
            return value;
        return std::nullopt;
    case Json::value_t::boolean:
        return value;
    case Json::value_t::number_unsigned:
        if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxContextNumber))
            return value;
        return std::nullopt;
    case Json::value_t::number_integer: {
        const auto number = value.get<std::int64_t>();
        // A signed value is checked for being negative before it is cast to unsigned, where -1
        // would become a huge number.
        if (number >= 0 && number <= static_cast<std::int64_t>(kMaxContextNumber))
            return Json(static_cast<std::uint64_t>(number));
        return std::nullopt;
    }
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        // The isfinite test is needed for NaN, which is neither below 0 nor above the limit and
        // would otherwise get through.
        if (!std::isfinite(number) || number < 0.0 || number > kMaxContextNumber)
            return std::nullopt;
        // A number has no separate integer form in the log: 250.0 is written as 250.
        if (std::trunc(number) == number)
            return Json(static_cast<std::uint64_t>(number));
        return value;
    }
    case Json::value_t::array:
        // A list is kept whole or not at all: 17 entries, or one entry that is not identifier
        // text, refuse it. An empty list is kept.
        if (value.size() > kMaxListEntries)
            return std::nullopt;
        for (const Json& entry : value) {
            if (!entry.is_string() || !isIdentifierText(entry.get_ref<const std::string&>()))
                return std::nullopt;
        }
        return value;
    case Json::value_t::null:
    case Json::value_t::object:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<LogRecord> LogRecord::build(std::string_view timestamp,
                                          LogLevel level,
                                          std::string_view category,
                                          std::string_view event,
                                          const OperationContext& operation,
                                          const Json& context) noexcept
{
    const CatalogueEntry* entry = findCatalogueEntry(event);
    if (!entry)
        return std::nullopt;
    return build(*entry, timestamp, level, category, operation, context);
}

// Does the real work for each record. The entry must describe the event being logged, since the
// event name is taken from it.
std::optional<LogRecord> LogRecord::build(const CatalogueEntry& entry,
                                          std::string_view timestamp,
                                          LogLevel level,
                                          std::string_view category,
                                          const OperationContext& operation,
                                          const Json& context) noexcept
{
    try {
        if (!parseIsoTimestamp(timestamp) || !isLogLevel(level))
            return std::nullopt;
        if (!isLogCategory(category) || category != entry.category)
            return std::nullopt;
        if (!isOptionalIdValid(operation.operationId)
            || !isOptionalIdValid(operation.parentOperationId)
            || !isOptionalIdValid(operation.transactionId))
            return std::nullopt;
        // Null stands for "no context"; a list or a plain value is an error and refuses the
        // record.
        if (!context.is_null() && !context.is_object())
            return std::nullopt;

        LogRecord record;
        record.m_timestamp = std::string(timestamp);
        record.m_level = level;
        record.m_category = std::string(category);
        record.m_event = std::string(entry.event);
        record.m_operation = operation;

        if (context.is_object()) {
            Json kept = Json::object();
            // Walks the catalogue's names, not the context's, so members the entry does not list
            // are never looked at and cannot reach the log.
            const std::size_t fieldCount = std::min(entry.fields.size(), kMaxContextFields);
            for (std::size_t i = 0; i < fieldCount; ++i) {
                const std::string field(entry.fields[i]);
                const auto value = context.find(field);
                if (value == context.end() || value->is_null())
                    continue;
                // The event id decides which event's log a record belongs to, so a record with
                // a bad one is dropped rather than kept without it.
                if (field == "eventId"
                    && (!value->is_string()
                        || !isIdentifierText(value->get_ref<const std::string&>())))
                    return std::nullopt;
                // A value that fails costs only its own field: for sqlite.open_completed a
                // durationMs of -5 is left out while a valid method stays.
                if (auto sanitized = sanitizeContextValue(*value))
                    kept[field] = std::move(*sanitized);
            }
            // With nothing kept, the context stays unset and toJson writes no "context" member.
            if (!kept.empty())
                record.m_context = std::move(kept);
        }
        return record;
    } catch (...) {
        return std::nullopt;
    }
}

// Reads back what toJson wrote, but trusts none of it: the values go through build again, so a
// stored event that the catalogue does not list is refused.
std::optional<LogRecord> LogRecord::fromJson(const Json& stored) noexcept
{
    try {
        if (!stored.is_object())
            return std::nullopt;
        const auto text = [&](const char* key) -> std::optional<std::string> {
            const auto found = stored.find(key);
            if (found == stored.end() || !found->is_string())
                return std::nullopt;
            return found->get<std::string>();
        };
        const auto timestamp = text("timestamp");
        const auto levelName = text("level");
        const auto category = text("category");
        const auto event = text("event");
        if (!timestamp || !levelName || !category || !event)
            return std::nullopt;
        const auto level = parseLogLevel(*levelName);
        if (!level)
            return std::nullopt;
        OperationContext operation;
        if (!readStoredId(stored, "operationId", operation.operationId)
            || !readStoredId(stored, "parentOperationId", operation.parentOperationId)
            || !readStoredId(stored, "transactionId", operation.transactionId))
            return std::nullopt;
        const auto context = stored.find("context");
        // A missing context is passed as null, which build accepts.
        return build(*timestamp,
                     *level,
                     *category,
                     *event,
                     operation,
                     context == stored.end() ? Json() : *context);
    } catch (...) {
        return std::nullopt;
    }
}

// Has a value only if the event's entry lists eventId and the given context held one, because
// build keeps no other fields.
std::optional<std::string> LogRecord::eventId() const
{
    if (!m_context)
        return std::nullopt;
    const auto found = m_context->find("eventId");
    if (found == m_context->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The member names must match those fromJson reads. Renaming a required one only here would make
// it refuse the records, and renaming an optional id would lose that id unnoticed.
Json LogRecord::toJson() const
{
    Json json = {{"timestamp", m_timestamp},
                 {"level", logLevelName(m_level)},
                 {"category", m_category},
                 {"event", m_event}};
    if (m_operation.operationId)
        json["operationId"] = *m_operation.operationId;
    if (m_operation.parentOperationId)
        json["parentOperationId"] = *m_operation.parentOperationId;
    if (m_operation.transactionId)
        json["transactionId"] = *m_operation.transactionId;
    if (m_context)
        json["context"] = *m_context;
    return json;
}

} // namespace qv::diagnostics
