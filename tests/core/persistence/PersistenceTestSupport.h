#pragma once

#include "foundation/Result.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/SqlExecutor.h"
#include "persistence/schema/MigrationRunner.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

namespace qv::persistence::test {

// A fresh in-memory database at the newest schema.
inline sqlite::Connection migratedDatabase(const platform::Clock& clock)
{
    auto connection = sqlite::Connection::openInMemory();
    QV_ASSERT(connection.ok());
    auto migrated = schema::runMigrations(*connection, clock);
    QV_ASSERT(migrated.ok());
    return std::move(*connection);
}

// One organisation, players p-a to p-d, courts c-1 and c-2, events e-1 and e-2.
inline constexpr const char* kClubSeed = R"sql(
INSERT INTO organisations (id, name, sport, active, created_at_ms, updated_at_ms)
    VALUES ('org-1', 'Riverside', 'BADMINTON', 1, 0, 0);
INSERT INTO players (id, first_name, last_name, skill_level, gender, active, created_at_ms, updated_at_ms)
    VALUES ('p-a', 'Ana', 'Ng', 5, 'FEMALE', 1, 0, 0), ('p-b', 'Ben', 'Ora', 6, 'MALE', 1, 0, 0),
           ('p-c', 'Cai', 'Li', 4, 'OTHER', 1, 0, 0), ('p-d', 'Dee', 'Po', 7, 'UNSPECIFIED', 1, 0, 0);
INSERT INTO courts (id, name, active, created_at_ms, updated_at_ms)
    VALUES ('c-1', 'Court 1', 1, 0, 0), ('c-2', 'Court 2', 1, 0, 0);
INSERT INTO events (id, name, mode, format, status, configuration_json, created_at_ms)
    VALUES ('e-1', 'Tuesday', 'GAME_BASED', 'DOUBLES', 'RUNNING', '{"mode":"GAME_BASED"}', 0),
           ('e-2', 'Thursday', 'GAME_BASED', 'DOUBLES', 'DRAFT', '{"mode":"GAME_BASED"}', 0);
)sql";

// Runs statements straight on a connection, for code written against SqlExecutor.
using ConnectionExecutor = persistence::ConnectionExecutor;

// The first column of every row, as text ("null" for NULL).
inline std::vector<std::string> firstColumn(const std::vector<sqlite::Row>& rows)
{
    std::vector<std::string> values;
    for (const auto& row : rows)
        values.push_back(sqlite::describeValue(row.at(0)));
    return values;
}

} // namespace qv::persistence::test
