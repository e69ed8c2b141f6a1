/*
 * Converts between cents and text, and checks and adds amounts. Formatting refuses an invalid
 * amount before splitting it into dollars and cents, which keeps negative numbers away from the
 * digit helpers. Both parsers end in parseMoneyInput, the administration one after stripping
 * leading zeros, so the range and fraction rules live in one place.
 */
#include "Money.h"

#include "domain/DomainRule.h"
#include "domain/Text.h"
#include "foundation/SafeInteger.h"

#include <algorithm>

namespace qv::domain {
namespace {

// Writes 1234567 as "1,234,567".
std::string groupThousands(std::int64_t whole)
{
    std::string digits = std::to_string(whole);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    // Length of the first group, 1 to 3 digits. For 1234567 it is 1, so commas go before indexes 1
    // and 4; for 123456 it is 3, with one comma before index 3.
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i >= lead && (i - lead) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string twoDigits(std::int64_t cents)
{
    // Needs cents from 0 to 99; 5 gives 05.
    return {static_cast<char>('0' + cents / 10), static_cast<char>('0' + cents % 10)};
}

bool allDigits(std::string_view text)
{
    // True for empty text, so callers test for that first. Signs are not digits, which is how
    // negative input is refused.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool isValidMinorAmount(std::int64_t amountMinor)
{
    return isSafeNonNegative(amountMinor);
}

Result<std::int64_t> requireMinorAmount(std::int64_t amountMinor, std::string_view message)
{
    if (!isValidMinorAmount(amountMinor))
        return ruleError(std::string(message));
    return amountMinor;
}

Result<std::string> formatMoney(std::int64_t amountMinor)
{
    if (!isValidMinorAmount(amountMinor))
        return ruleError(std::string(kInvalidAmountMessage));
    return "$" + groupThousands(amountMinor / 100) + "." + twoDigits(amountMinor % 100);
}

Result<std::string> formatMoneyInput(std::int64_t amountMinor)
{
    if (!isValidMinorAmount(amountMinor))
        return ruleError(std::string(kInvalidAmountMessage));
    return std::to_string(amountMinor / 100) + "." + twoDigits(amountMinor % 100);
}

std::optional<std::int64_t> parseMoneyInput(std::string_view text)
{
    const std::string_view trimmed = trimView(text);
    const std::size_t point = trimmed.find('.');
    const std::string_view whole = trimmed.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : trimmed.substr(point + 1);

    if (whole.empty() || !allDigits(whole) || (whole.size() > 1 && whole.front() == '0'))
        return std::nullopt;
    // A second point stays in the fraction and fails the length or the digit test.
    if (point != std::string_view::npos
        && (fraction.empty() || fraction.size() > 2 || !allDigits(fraction)))
        return std::nullopt;
    // Anything longer than the safe range's 16 digits cannot be a valid amount; stopping here
    // also keeps the digit loop below from overflowing.
    if (whole.size() > 16)
        return std::nullopt;

    std::int64_t dollars = 0;
    for (char digit : whole)
        dollars = dollars * 10 + (digit - '0');
    std::int64_t cents = 0;
    // A single digit means tens of cents: 12.5 has 50 cents and gives 1250, while 12.05 gives
    // 1205.
    if (!fraction.empty())
        cents = (fraction[0] - '0') * 10 + (fraction.size() == 2 ? fraction[1] - '0' : 0);

    // Sixteen digits of dollars can still be too many once turned into cents, so both steps are
    // checked.
    const auto scaled = checkedMultiply(dollars, 100);
    if (!scaled)
        return std::nullopt;
    const auto total = checkedAdd(*scaled, cents);
    if (!total)
        return std::nullopt;
    return *total;
}

std::optional<std::int64_t> parseAdminMoneyInput(std::string_view text)
{
    const std::string_view trimmed = trimView(text);
    const std::size_t point = trimmed.find('.');
    const std::string_view whole = trimmed.substr(0, point);
    if (whole.empty() || !allDigits(whole))
        return std::nullopt;
    // Leading zeros are allowed here; without them the amount must pass the board's rules.
    const std::size_t firstSignificant = whole.find_first_not_of('0');
    // Keeps the last zero when the dollars are all zeros, as the strict parser needs a digit:
    // 000.50 becomes 0.50 and gives 50, and 007.50 becomes 7.50.
    const std::string_view rest = trimmed.substr(
        firstSignificant == std::string_view::npos ? whole.size() - 1 : firstSignificant);
    return parseMoneyInput(rest);
}

std::optional<std::int64_t> sumMinorAmounts(std::span<const std::int64_t> amounts)
{
    // An empty list adds up to 0.
    std::int64_t total = 0;
    for (std::int64_t amount : amounts) {
        if (!isValidMinorAmount(amount))
            return std::nullopt;
        const auto next = checkedAdd(total, amount);
        if (!next)
            return std::nullopt;
        total = *next;
    }
    return total;
}

} // namespace qv::domain
