/*
 * Converts between millisecond instants and fixed-width UTC timestamps with integer arithmetic
 * alone, so no time zone or platform calendar function takes part. Formatting splits an instant
 * into whole days and the rest of the day, then turns the days into a date. Parsing checks shape,
 * digits and ranges in that order before it runs the opposite sum. Both directions accept the same
 * span, so a formatted timestamp parses back to its instant.
 */
#include "IsoTime.h"

#include <fmt/format.h>

namespace qv {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// 9999-12-31T23:59:59.999Z
constexpr std::int64_t kLatestInstantMs = 253'402'300'799'999;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day last: 2024-02-29 becomes day 365 of
    // year 2023, and no later month has to allow for it.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days before a month, with March as 0: (153 * 1 + 2) / 5 gives 31 for April, and May gets 61.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 Gregorian years are always 146097 days; 719468 is the distance from 0000-03-01 to
    // 1970-01-01.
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
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399 and not 400.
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
    // month must be 1 to 12, since it indexes the table unchecked.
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

} // namespace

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
    // month is tested before daysInMonth uses it as an index. A leap second (:60) is refused.
    if (*year < 1970 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)
        || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(*year, *month, *day);
    // 1970-01-02T00:00:01.500Z gives 86'400'000 + 1000 + 500 = 86'401'500.
    return days * kMsPerDay + *hour * 3'600'000LL + *minute * 60'000LL + *second * 1000LL + *milli;
}

} // namespace qv
