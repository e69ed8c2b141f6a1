#pragma once

#include "diagnostics/Logger.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/PersistenceBundle.h"
#include "persistence/schema/MigrationRunner.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "services/ServiceEnvironment.h"

#include <string>

// Fails the test with the Error when a Result is not ok.
#define QV_ASSERT_OK(expression)                                                                   \
    do {                                                                                           \
        const auto& qvResult = (expression);                                                       \
        ASSERT_TRUE(qvResult.ok()) << qvResult.error();                                            \
    } while (false)
#define QV_EXPECT_OK(expression)                                                                   \
    do {                                                                                           \
        const auto& qvResult = (expression);                                                       \
        EXPECT_TRUE(qvResult.ok()) << qvResult.error();                                            \
    } while (false)

namespace qv::test {

// Everything an application service needs, over a fresh in-memory database at the newest
// schema, with a FakeClock and a memory log. Statements run on the test thread, which plays the
// service thread. seedOrganisation/seedUser store records straight through the repositories.
class ServiceTestEnvironment
{
public:
    explicit ServiceTestEnvironment(std::int64_t startMs = 1'765'000'000'000);

    platform::FakeClock clock;
    persistence::sqlite::Connection database;
    persistence::ConnectionExecutor executor{database};
    diagnostics::MemoryLogger logger;
    platform::OpenSslCrypto crypto;
    persistence::PersistenceBundle persistence;
    services::ServiceEnvironment environment;

    // Runs statements straight on the database (to damage rows, or to look at them).
    void sql(const std::string& script);
    // The owner organisation "org-1" (recorded as owner), active.
    void seedOrganisation(const std::string& id = "org-1",
                          const std::string& name = "Riverside Badminton");
    // An active user of org-1 without a PIN.
    void seedUser(const std::string& id, domain::Role role, bool active = true);
};

} // namespace qv::test
