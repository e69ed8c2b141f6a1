/*
 * These tests fix the exact text of canonical JSON, which backup digests are computed over, so a
 * change in order, escaping or number format would change the digest of unchanged data. They also
 * cover the refusal of values with no canonical form, the UTF-8 check and backup file names.
 */
#include "portability/CanonicalJson.h"

#include "portability/BackupFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv::portability {
namespace {

TEST(CanonicalJson, sorts_members_without_whitespace_and_keeps_array_order)
{
    const auto json =
        Json::parse(R"({ "b": [3, 1, {"z": null, "a": true}], "a": "x", "B": false })");
    // Capital B sorts before small a because code units are compared, not letters. The object
    // inside the array is sorted too.
    EXPECT_EQ(canonicalJson(json).value(), R"({"B":false,"a":"x","b":[3,1,{"a":true,"z":null}]})");
}

TEST(CanonicalJson, orders_members_by_utf16_code_units)
{
    // U+1F600 is a surrogate pair in UTF-16, so it sorts before U+FF21 although its UTF-8
    // bytes sort after.
    Json json = Json::object();
    json["\xEF\xBC\xA1"] = 1;     // U+FF21
    json["\xF0\x9F\x98\x80"] = 2; // U+1F600
    // The first surrogate of U+1F600 is D83D, below FF21, while in UTF-8 its first byte F0 is
    // above EF. Sorting by bytes would reverse these two members.
    EXPECT_EQ(canonicalJson(json).value(), "{\"\xF0\x9F\x98\x80\":2,\"\xEF\xBC\xA1\":1}");
}

TEST(CanonicalJson, escapes_strings_as_the_javascript_writer_does)
{
    std::string out;
    appendJsonString("q\" b\\ \b\f\n\r\t \x01\x1f / é", out);
    // Control characters without a short form become four-digit escapes. The slash and the
    // accented letter are written as they are.
    EXPECT_EQ(out, "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f / é\"");
}

TEST(CanonicalJson, writes_numbers_as_the_javascript_writer_does)
{
    // The cases sit on both sides of the switch to exponents: 1e20 is written out and 1e21 is not,
    // 0.000001 is written out and 1.5e-7 is not. Negative zero loses its sign.
    const std::pair<double, std::string_view> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {123.456, "123.456"},
        {2.5e300, "2.5e+300"},
    };
    for (const auto& [value, expected] : cases) {
        std::string out;
        appendJsonNumber(value, out);
        EXPECT_EQ(out, expected) << value;
    }
    // This is 2^53 - 1, the end of the range in which a double holds every integer exactly. The
    // next check shows that a whole double is written without a decimal point.
    EXPECT_EQ(canonicalJson(Json(9007199254740991LL)).value(), "9007199254740991");
    EXPECT_EQ(canonicalJson(Json(1000.0)).value(), "1000");
}

TEST(CanonicalJson, refuses_numbers_and_values_it_cannot_write)
{
    // The infinity sits inside an object, so the error must also come up from nested values.
    auto infinite = canonicalJson(Json{{"a", std::numeric_limits<double>::infinity()}});
    ASSERT_FALSE(infinite);
    EXPECT_EQ(infinite.error().message, "Canonical JSON only supports finite numbers.");
    auto binary = canonicalJson(Json::binary({1, 2}));
    ASSERT_FALSE(binary);
    EXPECT_EQ(binary.error().message, "Canonical JSON does not support binary values.");
}

TEST(CanonicalJson, checks_strict_utf8)
{
    EXPECT_TRUE(isStrictUtf8("plain é \xF0\x9F\x98\x80"));
    EXPECT_FALSE(isStrictUtf8("\xC0\xAF"));     // overlong "/"
    EXPECT_FALSE(isStrictUtf8("\xED\xA0\x80")); // a surrogate
    EXPECT_FALSE(isStrictUtf8("\xE2\x82"));     // cut short
}

TEST(BackupFileName, is_the_utc_creation_time)
{
    // Milliseconds are cut off, so the 123 leaves no trace in the name.
    EXPECT_EQ(backupFileName(1'773'516'605'123), "quorvel-backup-20260314-193005.json");
    EXPECT_EQ(backupFileName(0, "quorvel-safety-backup-"),
              "quorvel-safety-backup-19700101-000000.json");
}

} // namespace
} // namespace qv::portability
