#pragma once

#include "platform/Crypto.h"
#include "services/auth/PinHasher.h"
#include "support/ServiceTestEnvironment.h"

#include <functional>
#include <string>

namespace qv::test {

// Cheap enough for tests; the stored parameters record it truthfully.
inline constexpr std::uint32_t kTestIterations = 1000;

// Real cryptography that counts key derivations and can run a probe while one is under way.
class CountingCrypto final : public platform::Crypto
{
public:
    explicit CountingCrypto(platform::Crypto& inner)
        : m_inner(inner)
    {}

    Result<platform::Bytes> randomBytes(std::size_t count) override
    {
        return m_inner.randomBytes(count);
    }
    Result<std::string> randomUuid() override { return m_inner.randomUuid(); }
    platform::Sha256Digest sha256(std::string_view data) override { return m_inner.sha256(data); }
    Result<platform::Bytes> pbkdf2Sha256(std::string_view password,
                                         const platform::Bytes& salt,
                                         std::uint32_t iterations,
                                         std::size_t keyLength) override
    {
        ++derivations;
        lastIterations = iterations;
        if (duringDerivation)
            duringDerivation();
        if (fakeDerivation)
            return platform::Bytes(keyLength, 0);
        return m_inner.pbkdf2Sha256(password, salt, iterations, keyLength);
    }
    bool available() override { return m_inner.available(); }

    int derivations = 0;
    std::int64_t lastIterations = 0;
    // Answers a key of zeros without deriving anything.
    bool fakeDerivation = false;
    std::function<void()> duringDerivation;

private:
    platform::Crypto& m_inner;
};

// The service test environment with an owner organisation "org-1", a second organisation
// "org-2" (not the owner), and a low-cost PIN hasher that counts its work.
class AuthFixture
{
public:
    AuthFixture();

    ServiceTestEnvironment env;
    CountingCrypto crypto{env.crypto};
    services::PinHasher hasher{crypto, kTestIterations};

    // A user of org-1 (or another organisation) with the given PIN, straight into the store.
    void seedUserWithPin(const std::string& id,
                         domain::Role role,
                         const std::string& pin,
                         bool active = true,
                         const std::string& organisationId = "org-1");
    void seedUserIn(const std::string& id, const std::string& organisationId, domain::Role role);
    void setPin(const std::string& userId, const std::string& pin);
};

} // namespace qv::test
