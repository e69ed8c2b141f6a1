/*
 * Checks that UTF-8 strings compare in the order their UTF-16 code units would give, which differs
 * from byte order. One test runs pairs of known order through compareUtf16 and utf16Less; the
 * other sorts malformed bytes with Utf16Less and then demands that compareUtf16 agrees with the
 * resulting positions.
 */
#include "foundation/Utf16Compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qv;
using namespace std::string_literals;

TEST(Utf16Compare, orders_like_utf16_code_units)
{
    struct Row
    {
        const char* name;
        // std::string keeps the NUL bytes of the rows written with the s suffix; a C string would
        // end at the first one.
        std::string smaller;
        std::string larger;
    };
    // Expected orders are those of the same strings held as UTF-16.
    const Row rows[] = {
        {"ascii", "abc", "abd"},
        {"prefix first", "ab", "abc"},
        {"upper case before lower case", "Zed", "abe"},
        {"embedded NUL is the smallest unit", "a\0z"s, "a\x01"},
        {"NUL makes the string longer", "a", "a\0"s},
        {"latin before CJK", "\xC3\xA9", "\xE4\xB8\xAD"},
        // U+1F600 is the surrogate pair D83D DE00, which sorts before U+E000 (private use)
        // and U+FFFD although its code point is larger.
        {"astral before private use", "\xF0\x9F\x98\x80", "\xEE\x80\x80"},
        {"astral before replacement character", "x\xF0\x9F\x98\x80", "x\xEF\xBF\xBD"},
        {"astral after hangul", "\xED\x9F\xBF", "\xF0\x90\x80\x80"},
        {"astral pairs by code point", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_LT(compareUtf16(row.smaller, row.larger), 0);
        // The swapped call must change sign, so a comparison that only reports "different" cannot
        // pass.
        EXPECT_GT(compareUtf16(row.larger, row.smaller), 0);
        EXPECT_TRUE(utf16Less(row.smaller, row.larger));
        EXPECT_EQ(compareUtf16(row.smaller, row.smaller), 0);
    }
}

TEST(Utf16Compare, stays_a_total_order_over_invalid_bytes)
{
    // All nine strings differ, and several are not valid UTF-8: a lone lead byte, a stray
    // continuation byte, an encoded surrogate.
    std::vector<std::string> values = {"\xC3",
                                       "\xC3\xA9",
                                       "\xFF",
                                       "a\x80",
                                       "a",
                                       "\xED\xA0\x80",
                                       "\xF0\x9F\x98\x80",
                                       "\xEE\x80\x80",
                                       ""};
    std::sort(values.begin(), values.end(), Utf16Less{});
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = 0; j < values.size(); ++j) {
            const int c = compareUtf16(values[i], values[j]);
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            // After sorting, zero is allowed on the diagonal alone. Treating "\xC3" and "\xFF" as
            // the same replacement character would make two positions equal and fail here.
            EXPECT_EQ(c == 0, i == j);
            EXPECT_EQ(c < 0, i < j);
        }
    }
}
