/*
 * Tests the PIN format check and the hasher that turns a PIN into a stored record and later
 * verifies a PIN against it. The record carries its own salt and iteration count, and verification
 * must go by these and not by the hasher's settings. Damaged records are refused before any key is
 * derived, which the counting crypto makes visible. Most tests use a reduced set-up with a test
 * iteration count; one runs the standard parameters in full.
 */
#include "services/auth/PinHasher.h"

#include "AuthFixture.h"

#include <gtest/gtest.h>

using namespace qv;
using services::PinHasher;

namespace {

struct PinHasherTest : ::testing::Test
{
    platform::OpenSslCrypto openssl;
    // Wraps the real crypto, so keys are truly derived unless a test switches on the fake. The
    // hasher below is built on it and must come after it.
    test::CountingCrypto crypto{openssl};
    PinHasher hasher{crypto, test::kTestIterations};

    domain::PinVerifier hashed(const std::string& pin)
    {
        auto verifier = hasher.hash(pin);
        EXPECT_TRUE(verifier.ok());
        return *verifier;
    }
};

// Gives well-formed Base64 for any number of bytes, so a row that uses it is wrong in length only.
std::string base64Of(std::size_t bytes)
{
    return platform::base64Encode(platform::Bytes(bytes, 0x5a));
}

} // namespace

TEST(PinFormat, only_four_ascii_digits_are_a_pin)
{
    for (const char* pin : {"0000", "1234", "9999"})
        EXPECT_TRUE(services::isWellFormedPin(pin)) << pin;
    // Arabic-Indic and full-width digits look like digits to Unicode-aware checks.
    for (const char* pin : {"12a4",
                            "123",
                            "12345",
                            " 1234",
                            "1234 ",
                            "",
                            "-123",
                            "+123",
                            "12.4",
                            "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4",
                            "\xef\xbc\x91\xef\xbc\x92\x33\x34"})
        EXPECT_FALSE(services::isWellFormedPin(pin)) << pin;
    // The explicit length of 4 keeps the zero byte inside the view; a C string would end after
    // "12". The literal is split because "\04" would be read as one octal escape.
    EXPECT_FALSE(services::isWellFormedPin(std::string_view("12\0"
                                                            "4",
                                                            4)));
}

TEST(PinHasher, a_real_hash_records_the_standard_parameters_and_verifies)
{
    platform::OpenSslCrypto openssl;
    // No iteration count is passed, so the hasher's own default is what gets recorded below.
    PinHasher standard(openssl);
    auto verifier = standard.hash("2580");
    ASSERT_TRUE(verifier.ok()) << verifier.error();

    EXPECT_EQ(verifier->algorithm, "PBKDF2");
    EXPECT_EQ(verifier->version, 1);
    EXPECT_EQ(verifier->parameters.dump(),
              R"({"hash":"SHA-256","iterations":600000,"keyLength":256})");
    EXPECT_EQ(platform::base64Decode(verifier->salt)->size(), 16u);
    // The key length in the record is in bits: 256 bits make the 32 bytes expected here.
    EXPECT_EQ(platform::base64Decode(verifier->hash)->size(), 32u);
    EXPECT_TRUE(standard.verify("2580", *verifier));
}

TEST_F(PinHasherTest, each_hash_has_its_own_salt_and_only_the_right_pin_matches)
{
    const auto first = hashed("1234");
    const auto second = hashed("1234");
    // The same PIN hashed twice must give different records, so equal PINs cannot be spotted by
    // comparing them.
    EXPECT_NE(first.salt, second.salt);
    EXPECT_NE(first.hash, second.hash);
    EXPECT_TRUE(hasher.verify("1234", first));
    EXPECT_TRUE(hasher.verify("1234", second));
    EXPECT_FALSE(hasher.verify("1235", first));
    EXPECT_FALSE(hasher.verify("", first));
}

TEST_F(PinHasherTest, the_iteration_count_comes_from_the_record)
{
    // Two hashers with different counts: the record made by this one must verify with the
    // fixture's hasher, which works only if the count is read from the record.
    PinHasher stronger(crypto, 2 * test::kTestIterations);
    const auto verifier = *stronger.hash("4711");
    EXPECT_EQ(verifier.parameters["iterations"], 2 * test::kTestIterations);
    EXPECT_TRUE(hasher.verify("4711", verifier));

    // The same key stored with another count no longer matches: the count is really used.
    auto relabelled = verifier;
    relabelled.parameters["iterations"] = test::kTestIterations;
    EXPECT_FALSE(hasher.verify("4711", relabelled));

    auto asFloat = verifier;
    // Multiplying by 2.0 stores the count as a floating-point number. A whole value is accepted in
    // that form, while 1000.5 is refused in the next test.
    asFloat.parameters["iterations"] = 2.0 * test::kTestIterations;
    EXPECT_TRUE(hasher.verify("4711", asFloat));
}

TEST_F(PinHasherTest, malformed_verifiers_never_match)
{
    const auto good = hashed("1234");
    // The undamaged record has to verify first, or the refusals below would prove nothing.
    ASSERT_TRUE(hasher.verify("1234", good));

    // Each row damages one part of a good record. A 16-byte salt takes 22 Base64 characters and
    // "==", so the alphabet and padding rows keep that length. 22 characters hold 132 bits, 4 more
    // than the 128 needed; the final B sets one of those spare bits, which strict decoding
    // refuses.
    const struct
    {
        const char* label;
        std::function<void(domain::PinVerifier&)> damage;
    } cases[] = {
        {"algorithm in lower case", [](auto& v) { v.algorithm = "pbkdf2"; }},
        {"another algorithm", [](auto& v) { v.algorithm = "SCRYPT"; }},
        {"version 2", [](auto& v) { v.version = 2; }},
        {"another digest", [](auto& v) { v.parameters["hash"] = "SHA-512"; }},
        {"digest missing", [](auto& v) { v.parameters.erase("hash"); }},
        {"key length 512", [](auto& v) { v.parameters["keyLength"] = 512; }},
        {"key length as text", [](auto& v) { v.parameters["keyLength"] = "256"; }},
        {"iterations missing", [](auto& v) { v.parameters.erase("iterations"); }},
        {"iterations 0", [](auto& v) { v.parameters["iterations"] = 0; }},
        {"iterations negative", [](auto& v) { v.parameters["iterations"] = -1000; }},
        {"iterations fractional", [](auto& v) { v.parameters["iterations"] = 1000.5; }},
        {"iterations as text", [](auto& v) { v.parameters["iterations"] = "1000"; }},
        {"iterations above the maximum", [](auto& v) { v.parameters["iterations"] = 10000001; }},
        {"parameters not an object", [](auto& v) { v.parameters = Json::array(); }},
        {"salt empty", [](auto& v) { v.salt = ""; }},
        {"salt not Base64", [](auto& v) { v.salt = "not base64 at all"; }},
        {"salt unpadded", [](auto& v) { v.salt.erase(v.salt.find('=')); }},
        {"salt URL alphabet", [](auto& v) { v.salt = std::string(22, '-') + "=="; }},
        {"salt with stray padding bits", [](auto& v) { v.salt = std::string(21, 'A') + "B=="; }},
        {"salt 15 bytes", [](auto& v) { v.salt = base64Of(15); }},
        {"salt 17 bytes", [](auto& v) { v.salt = base64Of(17); }},
        {"hash 31 bytes", [](auto& v) { v.hash = base64Of(31); }},
        {"hash 33 bytes", [](auto& v) { v.hash = base64Of(33); }},
        {"hash with a line break", [](auto& v) { v.hash.insert(4, "\n"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        auto damaged = good;
        row.damage(damaged);
        // Making the good record and verifying it have already derived keys, so the count is
        // compared with its value just before the call.
        const int before = crypto.derivations;
        EXPECT_FALSE(hasher.verify("1234", damaged));
        // A damaged record is refused before any key is derived (10000001 iterations would
        // otherwise hold the service thread for many seconds).
        EXPECT_EQ(crypto.derivations, before);
    }
}

TEST_F(PinHasherTest, iteration_counts_from_one_to_ten_million_are_used_as_stored)
{
    // The derivation is faked here: ten million real iterations would take seconds.
    auto verifier = hashed("1234");
    // Switched on only after the record was made, so the stored hash is a real one.
    crypto.fakeDerivation = true;
    // Both ends of the allowed range are included; the test above refuses 0 and 10000001.
    for (const std::int64_t count : {std::int64_t{1}, PinHasher::kMaxIterations}) {
        verifier.parameters["iterations"] = count;
        // The faked key does not match the stored hash, so a refusal is expected. What matters is
        // the next check, that the stored count reached the crypto unchanged.
        EXPECT_FALSE(hasher.verify("1234", verifier));
        EXPECT_EQ(crypto.lastIterations, count);
    }
}
