/*
 * Derives a key from a PIN and a salt, and stores the key with everything needed to derive it
 * again. Checking reads the salt and iteration count back from the stored verifier, repeats the
 * derivation and compares the keys. The stored fields are all examined before the derivation
 * starts, so a damaged record is turned down without the slow work.
 */
#include "services/auth/PinHasher.h"

#include "foundation/Json.h"

#include <cmath>
#include <optional>

namespace qv::services {
namespace {

constexpr std::string_view kAlgorithm = "PBKDF2";
constexpr std::string_view kDigest = "SHA-256";
constexpr std::int64_t kKeyLengthBits = 256;
constexpr std::int64_t kVersion = 1;

// A JSON number that holds a whole value (1 and 1.0 alike), else nullopt.
std::optional<std::int64_t> wholeNumber(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // NaN and infinity are ruled out first, then fractions. The limit lies below 2^53, where a
        // double still holds whole numbers exactly and the cast is well defined: 600000.0 gives
        // 600000, 1.5 gives nothing.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// Canonical Base64 of exactly `size` bytes.
std::optional<platform::Bytes> decodeExactly(std::string_view text, std::size_t size)
{
    if (text.empty())
        return std::nullopt;
    auto bytes = platform::base64Decode(text);
    // The length is checked after decoding, so a valid text of another size is refused as well.
    if (!bytes || bytes->size() != size)
        return std::nullopt;
    return bytes;
}

} // namespace

bool isWellFormedPin(std::string_view pin)
{
    if (pin.size() != 4)
        return false;
    for (const char c : pin) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

PinHasher::PinHasher(platform::Crypto& crypto, std::uint32_t iterations)
    : m_crypto(crypto)
    , m_iterations(iterations)
{}

Result<domain::PinVerifier> PinHasher::hash(std::string_view pin) const
{
    auto salt = m_crypto.randomBytes(kSaltBytes);
    if (!salt)
        return salt.error();
    // kKeyBytes and kKeyLengthBits state the same length (32 * 8 = 256) and must change together,
    // since matches tests the recorded bits and decodes that many bytes.
    auto key = m_crypto.pbkdf2Sha256(pin, *salt, m_iterations, kKeyBytes);
    if (!key)
        return key.error();
    domain::PinVerifier verifier;
    verifier.hash = platform::base64Encode(*key);
    verifier.salt = platform::base64Encode(*salt);
    verifier.algorithm = std::string(kAlgorithm);
    verifier.parameters = Json::object();
    // These member names and value types are what matches looks for; a change here without one
    // there makes new verifiers fail.
    verifier.parameters["hash"] = kDigest;
    verifier.parameters["iterations"] = m_iterations;
    verifier.parameters["keyLength"] = kKeyLengthBits;
    verifier.version = kVersion;
    return verifier;
}

// Authentication takes false as a wrong PIN, so an unreadable verifier or a failed derivation also
// counts towards the user's wait.
bool PinHasher::verify(std::string_view pin, const domain::PinVerifier& verifier) const
{
    try {
        return matches(pin, verifier);
    } catch (...) {
        // A verifier that cannot even be read is no match.
        return false;
    }
}

bool PinHasher::matches(std::string_view pin, const domain::PinVerifier& verifier) const
{
    if (verifier.algorithm != kAlgorithm || verifier.version != kVersion)
        return false;

    const Json& parameters = verifier.parameters;
    if (!parameters.is_object())
        return false;
    const auto digest = parameters.find("hash");
    if (digest == parameters.end() || !digest->is_string() || digest->get<std::string>() != kDigest)
        return false;
    const auto keyLength = parameters.find("keyLength");
    // An empty optional never equals a number, so a value that is not whole is refused by the same
    // comparison.
    if (keyLength == parameters.end() || wholeNumber(*keyLength) != kKeyLengthBits)
        return false;
    const auto storedIterations = parameters.find("iterations");
    if (storedIterations == parameters.end())
        return false;
    const auto iterations = wholeNumber(*storedIterations);
    // The upper bound limits how long one check can run, and it fits 32 bits, so the cast below
    // loses nothing.
    if (!iterations || *iterations < 1 || *iterations > kMaxIterations)
        return false;

    const auto salt = decodeExactly(verifier.salt, kSaltBytes);
    const auto expected = decodeExactly(verifier.hash, kKeyBytes);
    if (!salt || !expected)
        return false;

    auto derived =
        m_crypto.pbkdf2Sha256(pin, *salt, static_cast<std::uint32_t>(*iterations), kKeyBytes);
    if (!derived)
        return false;
    // Every byte is compared, wherever the first difference lies.
    return platform::constantTimeEquals(*derived, *expected);
}

} // namespace qv::services
