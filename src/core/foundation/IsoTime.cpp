#include "IsoTime.h"

#include <chrono>
#include <cstdio>

namespace qv {

std::string formatIsoUtc(std::int64_t epochMs)
{
    using namespace std::chrono;
    const sys_time<milliseconds> instant{milliseconds(epochMs)};
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{instant - day};
    char buffer[40];
    std::snprintf(buffer,
                  sizeof buffer,
                  "%04d-%02u-%02u:%02d:%02d:%02d.%03dZ",
                  static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    std::string text(buffer);
    text[10] = 'T';
    return text;
}

std::optional<std::int64_t> parseIsoUtc(std::string_view text)
{
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millis = 0;
    const std::string copy(text);
    int consumed = 0;
    if (copy.size() == 24) {
        if (std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d.%3dZ%n", &year, &month, &day, &hour, &minute, &second, &millis, &consumed) != 7)
            return std::nullopt;
    } else if (copy.size() == 20) {
        if (std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2dZ%n", &year, &month, &day, &hour, &minute, &second, &consumed) != 6)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (static_cast<std::size_t>(consumed) != copy.size())
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const auto instant = sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
    return duration_cast<milliseconds>(instant.time_since_epoch()).count();
}

} // namespace qv
