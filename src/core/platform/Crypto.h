#pragma once

#include "foundation/Result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

using Bytes = std::vector<std::uint8_t>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// Cryptographic services: secure random bytes, version-4 UUIDs, SHA-256 and PBKDF2 with
// HMAC-SHA-256. PIN hashing is slow on purpose; call it on the service thread, never the GUI.
class Crypto
{
public:
    virtual ~Crypto() = default;

    virtual Result<Bytes> randomBytes(std::size_t count) = 0;
    // Lower-case text form, for example "3f1c2a9e-7b4d-4c1e-9a2b-0c5d6e7f8a9b".
    virtual Result<std::string> randomUuid() = 0;
    virtual Sha256Digest sha256(std::string_view data) = 0;
    virtual Result<Bytes> pbkdf2Sha256(std::string_view password,
                                       const Bytes& salt,
                                       std::uint32_t iterations,
                                       std::size_t keyLength) = 0;
    // Whether digests, random bytes and key derivation are all usable.
    virtual bool available() = 0;
};

// The OpenSSL 3 implementation.
class OpenSslCrypto final : public Crypto
{
public:
    Result<Bytes> randomBytes(std::size_t count) override;
    Result<std::string> randomUuid() override;
    Sha256Digest sha256(std::string_view data) override;
    Result<Bytes> pbkdf2Sha256(std::string_view password,
                               const Bytes& salt,
                               std::uint32_t iterations,
                               std::size_t keyLength) override;
    bool available() override;
};

// Helpers that need no secret state.
std::string toHex(const std::uint8_t* data, std::size_t size);
inline std::string toHex(const Sha256Digest& digest)
{
    return toHex(digest.data(), digest.size());
}
std::string sha256Hex(std::string_view data);
std::string base64Encode(const Bytes& bytes);
// Strict: only canonical padded Base64 of the standard alphabet decodes.
std::optional<Bytes> base64Decode(std::string_view text);
// Compares in time independent of where the inputs differ.
bool constantTimeEquals(const Bytes& a, const Bytes& b);
// Formats 16 random bytes as a version-4 UUID.
std::string formatUuidV4(Bytes bytes);

} // namespace qv::platform
