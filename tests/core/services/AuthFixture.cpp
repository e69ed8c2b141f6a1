/*
 * Seeds the store that the authentication tests run against. The constructor puts in two
 * organisations, and the seeding methods write users and PIN verifiers straight through the
 * repositories, each save in its own transaction. A user is stored first and the PIN second,
 * because a verifier refers to its user by id.
 */
#include "AuthFixture.h"

#include <gtest/gtest.h>

namespace qv::test {

AuthFixture::AuthFixture()
{
    env.seedOrganisation();
    domain::Organisation other;
    other.id = "org-2";
    other.name = "Hillside Tennis";
    other.sport = domain::Sport::TENNIS;
    other.createdAt = env.clock.nowMs();
    auto done = env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.organisations.save(other, tx);
    });
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed save
    // is reported here and construction goes on.
    EXPECT_TRUE(done.ok()) << done.error();
}

void AuthFixture::seedUserIn(const std::string& id,
                             const std::string& organisationId,
                             domain::Role role)
{
    domain::User user;
    user.id = id;
    user.organisationId = organisationId;
    user.firstName = "User";
    user.lastName = id;
    user.role = role;
    user.createdAt = env.clock.nowMs();
    auto done = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) { return env.persistence.users.save(user, tx); });
    EXPECT_TRUE(done.ok()) << done.error();
}

void AuthFixture::setPin(const std::string& userId, const std::string& pin)
{
    auto verifier = hasher.hash(pin);
    ASSERT_TRUE(verifier.ok()) << verifier.error();
    // The hasher is given the PIN alone, so the verifier has to be tied to its user before it is
    // saved.
    verifier->userId = userId;
    auto done = env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.pinCredentials.save(*verifier, tx);
    });
    ASSERT_TRUE(done.ok()) << done.error();
}

void AuthFixture::seedUserWithPin(const std::string& id,
                                  domain::Role role,
                                  const std::string& pin,
                                  bool active,
                                  const std::string& organisationId)
{
    if (organisationId == "org-1") {
        env.seedUser(id, role, active);
    } else {
        seedUserIn(id, organisationId, role);
    }
    setPin(id, pin);
}

} // namespace qv::test
