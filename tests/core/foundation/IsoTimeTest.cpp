#include "foundation/IsoTime.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(IsoTime, formats_and_parses_utc_instants_with_milliseconds)
{
    EXPECT_EQ(formatIsoUtc(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(formatIsoUtc(1765791000123), "2025-12-15T09:30:00.123Z");
    EXPECT_EQ(parseIsoUtc("2025-12-15T09:30:00.123Z"), 1765791000123);
    EXPECT_EQ(parseIsoUtc("2025-12-15T09:30:00Z"), 1765791000000);
    for (const char* bad : {"", "2025-12-15", "2025-02-30T00:00:00.000Z", "2025-12-15T24:00:00.000Z", "2025-12-15T09:30:00.123+01"})
        EXPECT_FALSE(parseIsoUtc(bad)) << bad;
}
