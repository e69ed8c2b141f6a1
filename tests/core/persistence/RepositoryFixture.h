#pragma once

#include "PersistenceTestSupport.h"
#include "diagnostics/Logger.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/PersistenceBundle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv::persistence::test {

// A persistence bundle over a fresh in-memory database at the newest schema, with a manual
// clock and a memory log. seedClub() stores a small club through the repositories: organisation
// org-1, courts c-1 to c-3, players p-1 to p-8, and the running timed doubles night e-1 with all
// three courts.
class RepositoryTest : public ::testing::Test
{
protected:
    // Runs `work(transaction)` (answering Result<void>) in one transaction; fails the test when
    // it does not commit.
    template <typename Work>
    void write(Work&& work)
    {
        auto done = persistence.transactionManager.run(
            [&](const Transaction& transaction) -> Result<void> { return work(transaction); });
        ASSERT_TRUE(done.ok()) << done.error();
    }

    // Statements straight on the database, as a damaged file or another program would leave it.
    void sql(const std::string& script)
    {
        auto done = database.execute(script);
        ASSERT_TRUE(done.ok()) << done.error();
    }

    void seedClub();

    static domain::Event timedNight(const std::string& id);
    static domain::Player player(const std::string& id, int skillLevel = 5);

    platform::FakeClock clock{1'710'000'000'000};
    sqlite::Connection database = migratedDatabase(clock);
    ConnectionExecutor executor{database};
    diagnostics::MemoryLogger logger;
    PersistenceBundle persistence{{executor, logger, clock, clock, nullptr}};
};

// The error of a failed Result, or nullopt when it succeeded.
template <typename T>
std::optional<Error> errorOf(const Result<T>& result)
{
    if (result)
        return std::nullopt;
    return result.error();
}

} // namespace qv::persistence::test
