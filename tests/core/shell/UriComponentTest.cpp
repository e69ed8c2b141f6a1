/*
 * Tests percent-encoding and decoding of single address components, then Location, which splits an
 * address into path and parameters and writes it back.
 */
#include "shell/UriComponent.h"

#include "shell/Location.h"

#include <gtest/gtest.h>

using namespace qv::shell;

TEST(UriComponent, encodes_every_byte_outside_the_unreserved_set)
{
    EXPECT_EQ(encodeUriComponent("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()");
    EXPECT_EQ(encodeUriComponent("abc/def ?&=#%"), "abc%2Fdef%20%3F%26%3D%23%25");
    // "ë" is two bytes in UTF-8, C3 AB, and each gets its own escape.
    EXPECT_EQ(encodeUriComponent("Zoë"), "Zo%C3%AB");
}

TEST(UriComponent, decoding_refuses_broken_escapes_and_bad_utf8)
{
    EXPECT_EQ(decodeUriComponent("abc%2Fdef"), "abc/def");
    EXPECT_EQ(decodeUriComponent("Zo%c3%ab"), "Zoë");
    // The first four are malformed escapes. The others decode to bytes that are not UTF-8: a
    // cut-off sequence, a surrogate and an overlong slash.
    for (const char* broken : {"%", "%2", "%G1", "abc%zz", "%C3", "%ED%A0%80", "%C0%AF"})
        EXPECT_FALSE(decodeUriComponent(broken)) << broken;
}

TEST(Location, parses_and_writes_addresses_with_search_parameters)
{
    auto location = Location::parse("/reports?search=ann+lee&status=PAID&mode=#top");
    EXPECT_EQ(location.path, "/reports");
    EXPECT_EQ(location.parameter("search"), "ann lee");
    // A parameter without a value is an empty string; one that is absent, like "from" below, is no
    // value.
    EXPECT_EQ(location.parameter("mode"), "");
    EXPECT_FALSE(location.parameter("from"));
    // Compares parsed locations rather than texts, since "+" and "%20" both stand for a space.
    EXPECT_EQ(Location::parse(location.toString()), location);
    const Location login{"/login", {{"redirect", "/reports?x=1"}}};
    EXPECT_EQ(login.toString(), "/login?redirect=%2Freports%3Fx%3D1");
    EXPECT_TRUE(isInternalAddress("/home"));
    EXPECT_FALSE(isInternalAddress("//evil.example"));
    EXPECT_FALSE(isInternalAddress("https://evil.example"));
}
