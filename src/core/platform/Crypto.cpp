/*
 * Wraps OpenSSL for random bytes, SHA-256 and PBKDF2, and turns raw bytes into hex, Base64 and
 * UUID text. A UUID starts as random bytes, is stamped by formatUuidV4 and printed through toHex;
 * sha256Hex feeds a digest to the same toHex. The class keeps no state, so a temporary instance
 * works as well as a long-lived one. Base64 decoding uses the encoder to confirm its own result.
 */
#include "Crypto.h"

#include <limits>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace qv::platform {

Result<Bytes> OpenSslCrypto::randomBytes(std::size_t count)
{
    Bytes bytes(count);
    // RAND_bytes takes an int count, so a larger request is refused instead of being narrowed by
    // the cast.
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max())
        || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        return Error::of(ErrorCode::UNEXPECTED_FAILURE, "The secure random source failed.");
    return bytes;
}

Result<std::string> OpenSslCrypto::randomUuid()
{
    // The version and variant marks overwrite 6 of these 128 bits, leaving 122 random ones.
    auto bytes = randomBytes(16);
    if (!bytes)
        return bytes.error();
    return formatUuidV4(std::move(bytes).value());
}

Sha256Digest OpenSslCrypto::sha256(std::string_view data)
{
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

Result<Bytes> OpenSslCrypto::pbkdf2Sha256(std::string_view password,
                                          const Bytes& salt,
                                          std::uint32_t iterations,
                                          std::size_t keyLength)
{
    // Zero iterations and a zero-length key are refused, and the upper limit on iterations keeps
    // the cast to int below from changing the value.
    if (iterations == 0 || iterations > static_cast<std::uint32_t>(std::numeric_limits<int>::max())
        || keyLength == 0 || keyLength > 1024)
        return Error::of(ErrorCode::INVALID_ARGUMENT, "Invalid key derivation parameters.");
    Bytes key(keyLength);
    const int ok = PKCS5_PBKDF2_HMAC(password.data(),
                                     static_cast<int>(password.size()),
                                     salt.data(),
                                     static_cast<int>(salt.size()),
                                     static_cast<int>(iterations),
                                     EVP_sha256(),
                                     static_cast<int>(keyLength),
                                     key.data());
    if (ok != 1)
        return Error::of(ErrorCode::UNEXPECTED_FAILURE, "Key derivation failed.");
    return key;
}

bool OpenSslCrypto::available()
{
    if (RAND_status() != 1)
        return false;
    // Fetching asks OpenSSL's default library context whether a provider supplies the algorithm. A
    // successful fetch returns a reference that has to be freed.
    EVP_MD* digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!digest)
        return false;
    EVP_MD_free(digest);
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
    if (!kdf)
        return false;
    EVP_KDF_free(kdf);
    return true;
}

std::string toHex(const std::uint8_t* data, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first: 0x3f gives '3', then 'f'.
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0f]);
    }
    return text;
}

std::string sha256Hex(std::string_view data)
{
    return toHex(OpenSslCrypto().sha256(data));
}

std::string base64Encode(const Bytes& bytes)
{
    // Each started group of 3 bytes takes 4 characters, so 4 bytes need 4 * (6 / 3) = 8.
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                              || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // Padding may stand only in the last two places, and a '=' in the second to last needs
        // another after it: "TQ==" passes, "T=Q=" does not.
        const bool padding =
            c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alphabet && !padding)
            return std::nullopt;
    }
    Bytes bytes(text.size() / 4 * 3);
    const int decoded = EVP_DecodeBlock(bytes.data(),
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0)
        return std::nullopt;
    std::size_t length = static_cast<std::size_t>(decoded);
    // EVP_DecodeBlock counts padding as zero bytes. For "TQ==" it reports 3, and taking one off
    // per '=' leaves the single real byte.
    if (!text.empty() && text.back() == '=')
        --length;
    if (text.size() >= 2 && text[text.size() - 2] == '=')
        --length;
    bytes.resize(length);
    // Canonical form only: re-encoding must give the same text (no stray bits in padding).
    if (base64Encode(bytes) != text)
        return std::nullopt;
    return bytes;
}

bool constantTimeEquals(const Bytes& a, const Bytes& b)
{
    // The lengths are compared first because CRYPTO_memcmp reads a.size() bytes from both buffers.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string formatUuidV4(Bytes bytes)
{
    // Shorter input is filled up with zero bytes and longer input is cut, so the fixed indexes and
    // substrings below stay in range.
    bytes.resize(16);
    // The high nibble becomes the version, 4, so 0xff turns into 0x4f. In byte 8 the top two bits
    // become binary 10, the variant, so 0xff turns into 0xbf.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    const std::string hex = toHex(bytes.data(), bytes.size());
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-"
           + hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

} // namespace qv::platform
