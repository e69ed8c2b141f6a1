/*
 * Checks the hash, key derivation, UUID and base64 functions against fixed expected values and
 * formats.
 */
#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace qv::platform;

TEST(Crypto, sha256_and_pbkdf2_match_published_test_vectors)
{
    OpenSslCrypto crypto;
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 7914 section 11: PBKDF2-HMAC-SHA256("passwd", "salt", 1, 64).
    const Bytes salt{'s', 'a', 'l', 't'};
    auto key = crypto.pbkdf2Sha256("passwd", salt, 1, 64);
    ASSERT_TRUE(key);
    // Compares the first 32 hex digits, which are 16 of the 64 derived bytes.
    EXPECT_EQ(toHex(key->data(), key->size()).substr(0, 32), "55ac046e56e3089fec1691c22544b605");
    EXPECT_TRUE(crypto.available());
}

TEST(Crypto, uuids_are_lower_case_version_4_and_distinct)
{
    OpenSslCrypto crypto;
    // The fixed 4 is the version digit, and [89ab] holds the variant bits.
    const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto uuid = crypto.randomUuid();
        ASSERT_TRUE(uuid);
        EXPECT_TRUE(std::regex_match(*uuid, shape)) << *uuid;
        seen.insert(*uuid);
    }
    EXPECT_EQ(seen.size(), 100U);
}

TEST(Crypto, base64_decoding_accepts_only_canonical_text)
{
    const Bytes bytes{0xde, 0xad, 0xbe, 0xef, 0x01};
    EXPECT_EQ(base64Encode(bytes), "3q2+7wE=");
    EXPECT_EQ(base64Decode("3q2+7wE="), bytes);
    EXPECT_EQ(base64Decode(""), Bytes{});
    // In order: missing padding, non-zero spare bits, a URL-safe character, padding in the middle
    // and a trailing newline. Five bytes fill 40 of the 42 bits in seven characters, so the last
    // two must be zero: E (000100) passes and F (000101) does not.
    for (const char* bad : {"3q2+7wE", "3q2+7wF=", "3q2-7wE=", "3q=+7wE=", "3q2+7wE=\n"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
    EXPECT_TRUE(constantTimeEquals(bytes, bytes));
    EXPECT_FALSE(constantTimeEquals(bytes, Bytes{0xde}));
}
