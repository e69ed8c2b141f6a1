/*
 * Pins how amounts in whole cents are shown, typed in and added up. Formatting and parsing work on
 * integers up to kMaxSafeInteger, and the tables probe both sides of that limit. Formatting
 * answers a bad amount with a message, while parsing and summing answer with an empty optional.
 */
#include "domain/Money.h"

#include "RuleAssertions.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;

// Amounts are shown in the New Zealand dollar format: "$", thousands separated by commas,
// always two decimals.
TEST(Money, formats_cents_as_new_zealand_dollars)
{
    struct Row
    {
        std::int64_t cents;
        const char* shown;
    };
    const Row rows[] = {
        {0, "$0.00"},
        {5, "$0.05"},
        {50, "$0.50"},
        {100, "$1.00"},
        {123450, "$1,234.50"},
        {123456, "$1,234.56"},
        {99999, "$999.99"},
        {100000, "$1,000.00"},
        {100000000, "$1,000,000.00"},
        // The largest amount keeps its last cent (a double-based format would not).
        {kMaxSafeInteger, "$90,071,992,547,409.91"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        auto shown = formatMoney(row.cents);
        // A refused amount has no text to compare, so the test stops before dereferencing it.
        ASSERT_TRUE(shown.ok());
        EXPECT_EQ(*shown, row.shown);
    }
}

TEST(Money, negative_or_unsafe_amounts_are_never_valid)
{
    EXPECT_TRUE(failsWith(formatMoney(-1), "amountMinor must be a non-negative integer"));
    EXPECT_TRUE(
        failsWith(formatMoney(kMaxSafeInteger + 1), "amountMinor must be a non-negative integer"));
    EXPECT_TRUE(failsWith(formatMoneyInput(-100), "amountMinor must be a non-negative integer"));
    // The caller may supply its own message, which then replaces the general amountMinor one.
    EXPECT_TRUE(
        failsWith(requireMinorAmount(-1, "fee must be non-negative"), "fee must be non-negative"));
    EXPECT_EQ(*requireMinorAmount(0), 0);
}

TEST(Money, input_prefill_shows_two_decimals)
{
    // The prefill has neither a dollar sign nor commas, because parseMoneyInput refuses "1,000"
    // and the text has to survive being submitted again.
    EXPECT_EQ(*formatMoneyInput(1250), "12.50");
    EXPECT_EQ(*formatMoneyInput(7), "0.07");
    EXPECT_EQ(*formatMoneyInput(123456789), "1234567.89");
}

TEST(Money, parses_typed_amounts_without_floating_point)
{
    struct Row
    {
        const char* text;
        std::optional<std::int64_t> cents;
    };
    // A single decimal counts as tens of cents: " 12.5 " is trimmed and becomes 12 * 100 + 50 =
    // 1250. The limit is exact to the cent, so ...409.91 is accepted and ...409.92 refused. Twenty
    // nines do not even fit in 64 bits, so the parser has to notice the overflow rather than wrap
    // around.
    const Row rows[] = {
        {"0", 0},
        {"12", 1200},
        {" 12.5 ", 1250},
        {"12.05", 1205},
        {"0.07", 7},
        {"90071992547409.91", kMaxSafeInteger},
        // Refused: leading zeros, missing digits, three decimals, signs, grouping, overflow.
        {"007.50", std::nullopt},
        {"00", std::nullopt},
        {"", std::nullopt},
        {".50", std::nullopt},
        {"12.", std::nullopt},
        {"12.345", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1,000", std::nullopt},
        {"1e3", std::nullopt},
        {"90071992547409.92", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseMoneyInput(row.text), row.cents);
    }
}

TEST(Money, administration_amounts_allow_leading_zeros_but_stay_safe)
{
    struct Row
    {
        const char* text;
        std::optional<std::int64_t> cents;
    };
    // Leading zeros add length but no value: "000090071992547409.91" is still exactly the largest
    // amount. A limit on the number of digits would therefore refuse valid input here.
    const Row rows[] = {
        {"007.50", 750},
        {"00", 0},
        {"0.5", 50},
        {" 12 ", 1200},
        {"000090071992547409.91", kMaxSafeInteger},
        {"90071992547409.92", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"12.345", std::nullopt},
        {".50", std::nullopt},
        {"12.", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseAdminMoneyInput(row.text), row.cents);
    }
}

TEST(Money, sums_refuse_to_leave_the_safe_range)
{
    const std::vector<std::int64_t> amounts{1000, 2500, 0};
    EXPECT_EQ(sumMinorAmounts(amounts), 3500);
    // The sum is one above the limit, although each amount is valid on its own.
    const std::vector<std::int64_t> huge{kMaxSafeInteger, 1};
    EXPECT_FALSE(sumMinorAmounts(huge));
    // The total would be a valid 99, so this is refused for the negative amount itself.
    const std::vector<std::int64_t> negative{100, -1};
    EXPECT_FALSE(sumMinorAmounts(negative));
    // No amounts give zero, not the empty optional that marks a refusal.
    EXPECT_EQ(sumMinorAmounts({}), 0);
}
