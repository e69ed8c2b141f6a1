/*
 * Builds the in-memory database, persistence and service environment that service tests run
 * against, and seeds organisations and users into it. Construction opens the connection and runs
 * the migrations before anything else uses the database. The seeding methods then save through the
 * repositories, inside a transaction.
 */
#include "support/ServiceTestEnvironment.h"

#include "foundation/Assert.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

persistence::sqlite::Connection migrated(const platform::Clock& clock)
{
    auto connection = persistence::sqlite::Connection::openInMemory();
    // GoogleTest's ASSERT macros need a function returning void, so a failed setup is caught with
    // QV_ASSERT here.
    QV_ASSERT(connection.ok());
    auto done = persistence::schema::runMigrations(*connection, clock);
    QV_ASSERT(done.ok());
    return std::move(*connection);
}

} // namespace

// Members are built in the order of their declaration, not of this list: the clock must precede
// the database, whose migrations read it, and persistence must precede the environment that refers
// to it.
ServiceTestEnvironment::ServiceTestEnvironment(std::int64_t startMs)
    : clock(startMs)
    , database(migrated(clock))
    , persistence({executor, logger, clock, clock, &crypto})
    , environment{persistence, clock, clock, crypto, logger}
{}

void ServiceTestEnvironment::sql(const std::string& script)
{
    auto done = executor.execute(script);
    // A failure leaves this function only; the calling test runs on, already marked as failed.
    ASSERT_TRUE(done.ok()) << done.error();
}

void ServiceTestEnvironment::seedOrganisation(const std::string& id, const std::string& name)
{
    domain::Organisation organisation;
    organisation.id = id;
    organisation.name = name;
    organisation.sport = domain::Sport::BADMINTON;
    organisation.active = true;
    organisation.createdAt = clock.nowMs();
    auto done =
        persistence.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            // The organisation is saved before it is recorded as owner, and a failed save skips
            // that second step.
            if (auto saved = persistence.organisations.save(organisation, tx); !saved)
                return saved;
            return persistence.organisations.setOwnerOrganisationId(id, tx);
        });
    ASSERT_TRUE(done.ok()) << done.error();
}

void ServiceTestEnvironment::seedUser(const std::string& id, domain::Role role, bool active)
{
    domain::User user;
    user.id = id;
    // Matches the default id of seedOrganisation; an organisation seeded under another id does not
    // get these users.
    user.organisationId = "org-1";
    user.firstName = "User";
    user.lastName = id;
    user.gender = domain::Gender::UNSPECIFIED;
    user.role = role;
    user.active = active;
    user.createdAt = clock.nowMs();
    auto done =
        persistence.transactionManager.run([&](const persistence::Transaction& tx) -> Result<void> {
            return persistence.users.save(user, tx);
        });
    ASSERT_TRUE(done.ok()) << done.error();
}

} // namespace qv::test
