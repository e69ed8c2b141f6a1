/*
 * Applies the schema scripts a database has not recorded yet. It prepares the connection and the
 * bookkeeping table, loads the recorded versions once, then walks the list in the order given.
 * Each missing step goes through applyInTransaction, with log events around it, and the first
 * failure ends the walk.
 */
#include "persistence/schema/MigrationRunner.h"

#include "foundation/SafeInteger.h"

#include <set>

namespace qv::persistence::schema {
namespace {

// Executed on every run, hence IF NOT EXISTS. It has to precede recordedVersions(), whose SELECT
// would fail on a new database.
constexpr std::string_view kCreateSchemaMigrations = R"sql(
CREATE TABLE IF NOT EXISTS schema_migrations (
    version INTEGER PRIMARY KEY CHECK (version > 0),
    applied_at_ms INTEGER NOT NULL
)
)sql";

Result<std::set<std::int64_t>> recordedVersions(sqlite::Connection& database)
{
    auto rows = database.query("SELECT version FROM schema_migrations");
    if (!rows)
        return rows.error();
    std::set<std::int64_t> versions;
    for (const auto& row : *rows) {
        const auto version = sqlite::integerOf(row.at(0));
        if (!version || *version <= 0 || !isSafeInteger(*version))
            return Error::of(ErrorCode::MIGRATION_FAILED, "invalid persisted migration version");
        versions.insert(*version);
    }
    return versions;
}

Result<void> applyInTransaction(sqlite::Connection& database,
                                const Migration& migration,
                                std::int64_t appliedAtMs)
{
    // The lambda gives every early return one common exit, so a single check below covers rollback
    // for all the steps.
    auto applied = [&]() -> Result<void> {
        // IMMEDIATE takes the write lock at once, so a competing writer shows up here and not
        // halfway through the script.
        if (auto begun = database.execute("BEGIN IMMEDIATE"); !begun)
            return begun;
        if (auto scripted = database.execute(migration.script); !scripted)
            return scripted;
        // Recorded before COMMIT, so the script's changes and its version row become durable
        // together or not at all.
        auto recorded =
            database.run("INSERT INTO schema_migrations (version, applied_at_ms) VALUES (?, ?)",
                         {migration.version, appliedAtMs});
        if (!recorded)
            return recorded.error();
        return database.execute("COMMIT");
    }();
    if (!applied) {
        // The original error is what the caller needs; a failed rollback (for example when
        // BEGIN itself failed) adds nothing to it.
        [[maybe_unused]] auto rolledBack = database.execute("ROLLBACK");
    }
    return applied;
}

} // namespace

Result<void> runMigrations(sqlite::Connection& database,
                           const platform::Clock& clock,
                           const MigrationRunOptions& options,
                           std::span<const Migration> list)
{
    if (auto enabled = database.execute("PRAGMA foreign_keys = ON"); !enabled)
        return enabled;
    if (auto created = database.execute(kCreateSchemaMigrations); !created)
        return created;
    auto recorded = recordedVersions(database);
    if (!recorded)
        return recorded.error();

    auto monotonicNow = [&]() -> std::int64_t {
        return options.monotonic != nullptr ? options.monotonic->nowMs() : 0;
    };
    auto log = [&](diagnostics::LogLevel level, const char* event, Json context) {
        if (options.logger == nullptr)
            return;
        options.logger->log(diagnostics::LogRequest{
            level, "sqlite", event, options.operation, [context = std::move(context)] {
                return context;
            }});
    };

    for (const Migration& migration : list) {
        // Membership decides, not the highest version: with 1, 2 and 4 recorded, step 3 is still
        // applied.
        if (recorded->contains(migration.version))
            continue;
        log(diagnostics::LogLevel::DEBUG,
            "sqlite.migration_started",
            Json{{"version", migration.version}});
        const std::int64_t startedMs = monotonicNow();

        Result<void> outcome;
        const std::int64_t appliedAtMs = clock.nowMs();
        // A bad clock reading fails the step before a transaction is opened, yet still reaches the
        // failure log below.
        if (!isSafeNonNegative(appliedAtMs))
            outcome = Error::of(ErrorCode::MIGRATION_FAILED,
                                "migration timestamp must be a non-negative integer");
        else
            outcome = applyInTransaction(database, migration, appliedAtMs);

        if (!outcome) {
            log(diagnostics::LogLevel::ERROR,
                "sqlite.migration_failed",
                Json{{"version", migration.version}, {"reasonCode", "MIGRATION_FAILED"}});
            // Earlier steps stay committed. If step 8 fails after 1 to 7 succeeded, the next run
            // resumes at 8.
            return outcome;
        }
        log(diagnostics::LogLevel::DEBUG,
            "sqlite.migration_completed",
            Json{{"version", migration.version},
                 {"durationMs", std::max<std::int64_t>(0, monotonicNow() - startedMs)}});
    }
    return success();
}

} // namespace qv::persistence::schema
