/*
 * Turns report figures into plain display text, each function working from its arguments alone.
 * The optional duration falls back on the plain one, and a result without both scores on the title
 * case of its outcome.
 */
#include "reports/ReportText.h"

#include "domain/EnumText.h"
#include "domain/Money.h"

#include <cmath>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qv::reports {

// Malformed UTF-8 becomes replacement characters instead of an error, and the root locale keeps
// the result independent of the machine's language.
std::string lowerCase(std::string_view text)
{
    auto unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string lowered;
    unicode.toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    return lowered;
}

std::string titleCase(std::string_view code)
{
    std::string text;
    bool wordStart = true;
    for (const char c : code) {
        if (c == '_') {
            text += ' ';
            wordStart = true;
            continue;
        }
        // The casts to unsigned char matter because the C character functions are undefined for
        // most negative values, which a plain char may hold.
        const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        text +=
            wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(lower))) : lower;
        wordStart = c == ' ';
    }
    return text;
}

std::string formatDuration(std::int64_t ms)
{
    // Part minutes are dropped: 59,999 ms gives "0 min" and 3,600,000 ms gives "1 hr 0 min".
    // Negative spans count as zero.
    const std::int64_t minutes = ms < 0 ? 0 : ms / 60000;
    if (minutes < 60)
        return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " hr " + std::to_string(minutes % 60) + " min";
}

std::string formatDuration(const std::optional<std::int64_t>& ms, std::string_view absent)
{
    return ms ? formatDuration(*ms) : std::string(absent);
}

std::string formatWinRate(double winRate)
{
    // Halves round away from zero: 0.125 becomes 12.5 and then "13%".
    return std::to_string(std::llround(winRate * 100)) + "%";
}

std::string formatResult(const std::optional<domain::GameResult>& result)
{
    if (!result)
        return "No result";
    // One score alone is not shown; the outcome is used instead.
    if (result->team1Score && result->team2Score)
        return std::to_string(*result->team1Score) + "\u2013" + std::to_string(*result->team2Score);
    return titleCase(domain::enumName(result->outcome));
}

std::string formatMoney(std::int64_t amountMinor)
{
    auto text = domain::formatMoney(amountMinor);
    return text ? *text : std::string("—");
}

} // namespace qv::reports
