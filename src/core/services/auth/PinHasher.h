#pragma once

#include "domain/PinVerifier.h"
#include "foundation/Result.h"
#include "platform/Crypto.h"

#include <cstdint>
#include <string_view>

namespace qv::services {

// A PIN is exactly four ASCII digits '0' to '9'. Digits of other scripts, blanks and signs are
// refused, so the text that is hashed is always one of the same 10000 byte strings.
bool isWellFormedPin(std::string_view pin);

// Turns a PIN into a verifier (PBKDF2 with HMAC-SHA-256 over a fresh 16-byte salt, 256-bit key)
// and checks a PIN against a stored verifier. Hashing is slow on purpose: run it on the service
// thread, never on the GUI thread, and never while holding a transaction open.
class PinHasher
{
public:
    static constexpr std::uint32_t kDefaultIterations = 600000;
    // The most a stored verifier may ask for; more is treated as a damaged record.
    static constexpr std::int64_t kMaxIterations = 10000000;
    static constexpr std::size_t kSaltBytes = 16;
    static constexpr std::size_t kKeyBytes = 32;

    // `iterations` applies to new verifiers only and is recorded in them; checking always uses
    // the count stored with the verifier. Anything but the default is for tests.
    explicit PinHasher(platform::Crypto& crypto, std::uint32_t iterations = kDefaultIterations);

    // A new verifier for the PIN. The user id is left for the caller to fill in.
    [[nodiscard]] Result<domain::PinVerifier> hash(std::string_view pin) const;

    // Whether the PIN matches. Never fails: an unknown algorithm or version, parameters out of
    // range, text that is not canonical Base64 or a key or salt of the wrong length are all
    // simply no match.
    [[nodiscard]] bool verify(std::string_view pin, const domain::PinVerifier& verifier) const;

    [[nodiscard]] std::uint32_t iterations() const { return m_iterations; }

private:
    [[nodiscard]] bool matches(std::string_view pin, const domain::PinVerifier& verifier) const;

    platform::Crypto& m_crypto;
    std::uint32_t m_iterations;
};

} // namespace qv::services
