/*
 * Checks conversion between epoch milliseconds and ISO UTC text in both directions, including the
 * limits of the accepted range and malformed text.
 */
#include "foundation/IsoTime.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(IsoTime, timestamps_are_iso_utc_with_milliseconds)
{
    struct Case
    {
        std::int64_t ms;
        const char* text;
    };
    // The last row is the final millisecond of year 9999, the largest value accepted; 2000-02-29
    // covers the leap day of a century year divisible by 400.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1'700'000'000'000, "2023-11-14T22:13:20.000Z"},
        {951'782'400'001, "2000-02-29T00:00:00.001Z"},
        {1'709'942'399'999, "2024-03-08T23:59:59.999Z"},
        {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIsoTimestamp(c.ms), c.text);
        EXPECT_EQ(parseIsoTimestamp(c.text), c.ms);
    }
    EXPECT_FALSE(formatIsoTimestamp(-1));
    // One millisecond past that limit, where the year would need five digits.
    EXPECT_FALSE(formatIsoTimestamp(253'402'300'800'000));
    for (const char* bad : {"2023-02-29T00:00:00.000Z",
                            "2024-13-01T00:00:00.000Z",
                            "2024-01-01T24:00:00.000Z",
                            "2024-01-01T00:00:00Z",
                            "2024-01-01T00:00:00.000+01:00",
                            "1969-12-31T23:59:59.999Z",
                            "2024-01-01t00:00:00.000Z",
                            "2024-0a-01T00:00:00.000Z"})
        EXPECT_FALSE(parseIsoTimestamp(bad)) << bad;
}
