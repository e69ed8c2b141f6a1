/*
 * Pins down the edges of integer arithmetic and double conversion around kMaxSafeInteger: a result
 * within the range comes back as a value, one beyond it as an empty result.
 */
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qv;

TEST(SafeInteger, checked_arithmetic_refuses_results_beyond_the_safe_range)
{
    EXPECT_EQ(checkedAdd(kMaxSafeInteger - 1, 1), kMaxSafeInteger);
    EXPECT_FALSE(checkedAdd(kMaxSafeInteger, 1));
    // The exact sum does not fit in 64 bits, so the range cannot be checked by adding first.
    EXPECT_FALSE(checkedAdd(std::numeric_limits<std::int64_t>::max(), 1));
    EXPECT_EQ(checkedMultiply(86400, 1000), 86400000);
    EXPECT_FALSE(checkedMultiply(kMaxSafeInteger, 1000));
    EXPECT_FALSE(checkedMultiply(std::numeric_limits<std::int64_t>::min(), -1));
}

TEST(SafeInteger, doubles_convert_only_when_they_hold_a_safe_integer)
{
    EXPECT_EQ(safeIntegerFromDouble(42.0), 42);
    EXPECT_FALSE(safeIntegerFromDouble(42.5));
    // 2^53 is refused though it is a whole number: 2^53 + 1 rounds to the same double, so the
    // original integer would be uncertain.
    EXPECT_FALSE(safeIntegerFromDouble(9007199254740992.0));
    EXPECT_FALSE(safeIntegerFromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(safeIntegerFromDouble(std::numeric_limits<double>::infinity()));
}
