#include "LogRecord.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace qv::diagnostics {

namespace {

constexpr std::size_t kMaxIdentifierLength = 128;
constexpr double kMaxContextNumber = 1'000'000'000.0;
constexpr std::size_t kMaxListEntries = 16;
constexpr std::int64_t kMsPerDay = 86'400'000;
// 9999-12-31T23:59:59.999Z
constexpr std::int64_t kLatestInstantMs = 253'402'300'799'999;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate
{
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400;
    return {month <= 2 ? year + 1 : year, month, day};
}

unsigned daysInMonth(std::int64_t year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads exactly `width` decimal digits at `position`.
std::optional<unsigned> digitsAt(std::string_view text, std::size_t position, std::size_t width)
{
    unsigned value = 0;
    for (std::size_t i = position; i < position + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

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
        if (c < '!' || c > '~')
            return false;
    }
    return true;
}

std::optional<std::string> formatIsoTimestamp(std::int64_t epochMs)
{
    if (epochMs < 0 || epochMs > kLatestInstantMs)
        return std::nullopt;
    const std::int64_t days = epochMs / kMsPerDay;
    const std::int64_t msOfDay = epochMs % kMsPerDay;
    const CivilDate date = civilFromDays(days);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z",
                       date.year,
                       date.month,
                       date.day,
                       msOfDay / 3'600'000,
                       msOfDay / 60'000 % 60,
                       msOfDay / 1000 % 60,
                       msOfDay % 1000);
}

std::optional<std::int64_t> parseIsoTimestamp(std::string_view text)
{
    // YYYY-MM-DDTHH:MM:SS.mmmZ
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':'
        || text[16] != ':' || text[19] != '.' || text[23] != 'Z')
        return std::nullopt;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    const auto milli = digitsAt(text, 20, 3);
    if (!year || !month || !day || !hour || !minute || !second || !milli)
        return std::nullopt;
    if (*year < 1970 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)
        || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(*year, *month, *day);
    return days * kMsPerDay + *hour * 3'600'000LL + *minute * 60'000LL + *second * 1000LL + *milli;
}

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
        if (number >= 0 && number <= static_cast<std::int64_t>(kMaxContextNumber))
            return Json(static_cast<std::uint64_t>(number));
        return std::nullopt;
    }
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number) || number < 0.0 || number > kMaxContextNumber)
            return std::nullopt;
        // A number has no separate integer form in the log: 250.0 is written as 250.
        if (std::trunc(number) == number)
            return Json(static_cast<std::uint64_t>(number));
        return value;
    }
    case Json::value_t::array:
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
                if (auto sanitized = sanitizeContextValue(*value))
                    kept[field] = std::move(*sanitized);
            }
            if (!kept.empty())
                record.m_context = std::move(kept);
        }
        return record;
    } catch (...) {
        return std::nullopt;
    }
}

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

std::optional<std::string> LogRecord::eventId() const
{
    if (!m_context)
        return std::nullopt;
    const auto found = m_context->find("eventId");
    if (found == m_context->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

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
