#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "persistence/schema/Migrations.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"

#include <span>

namespace qv::persistence::schema {

struct MigrationRunOptions
{
    diagnostics::Logger* logger = nullptr; // no migration events when absent
    diagnostics::OperationContext operation;
    const platform::MonotonicClock* monotonic = nullptr; // durations are 0 when absent
};

// Brings the database to the newest schema. Each missing migration runs in its own
// BEGIN IMMEDIATE transaction together with its schema_migrations row, so the database is
// always at a whole version; the first failure rolls its migration back and stops the run.
// Versions recorded by a newer build and unknown here are left alone.
//
// `list` exists for tests that need a failing step; the system always runs migrations().
Result<void> runMigrations(sqlite::Connection& database,
                           const platform::Clock& clock,
                           const MigrationRunOptions& options = {},
                           std::span<const Migration> list = migrations());

} // namespace qv::persistence::schema
