/*
 * Owns the SQLite connection and takes it through loading, opening, migrating, serving statements
 * and closing. initialize runs the first three stages in order, adding events to m_events as it
 * goes; if one fails, startupFailure packs those events into the returned error. m_database is the
 * sign that storage is open: statements and migrate are refused without it, and m_openOptions is
 * set and cleared along with it. m_interruptTarget mirrors the open connection under a mutex, so
 * that another thread can interrupt a statement while this one is busy.
 */
#include "persistence/StorageEngine.h"

#include "foundation/SafeInteger.h"
#include "persistence/StartupFailure.h"
#include "persistence/schema/MigrationRunner.h"

#include <sqlite3.h>

namespace qv::persistence {
namespace {

// The oldest engine that has everything the schema and its queries use (upsert, window
// functions, RENAME COLUMN, RAISE in triggers).
constexpr int kMinimumSqliteVersion = 3035000;

// The answer to migrations and statements that arrive before initialize has succeeded in opening,
// or after close.
Error notOpen()
{
    return Error::of(ErrorCode::STORAGE_NOT_OPEN);
}

StartupEvent failedEvent(const char* name,
                         const char* stage,
                         std::optional<std::int64_t> durationMs,
                         ErrorCode code)
{
    return StartupEvent::error(name, stage, durationMs, std::string(errorCodeName(code)));
}

} // namespace

StorageEngine::StorageEngine(Config config)
    : m_config(std::move(config))
{
    // Both clocks are required and are used without further null checks; the logger may stay null.
    QV_ASSERT(m_config.clock != nullptr && m_config.monotonic != nullptr);
}

StorageEngine::~StorageEngine() = default;

std::int64_t StorageEngine::elapsedSince(std::int64_t startMs) const
{
    return std::max<std::int64_t>(0, m_config.monotonic->nowMs() - startMs);
}

// Shares the mutex with interrupt, so the target cannot change in the middle of sqlite3_interrupt.
// It must be cleared before a connection is closed, because SQLite does not allow interrupting a
// closed one.
void StorageEngine::setInterruptTarget(sqlite3* handle)
{
    std::lock_guard lock(m_interruptMutex);
    m_interruptTarget = handle;
}

void StorageEngine::interrupt()
{
    std::lock_guard lock(m_interruptMutex);
    if (m_interruptTarget != nullptr)
        sqlite3_interrupt(m_interruptTarget);
}

// Hands the collected events over to the failure, so the failed event has to be recorded before
// this call. The clear leaves the list empty whatever state the move left it in, and a later drain
// does not repeat the events.
Error StorageEngine::startupFailure(const Error& cause, ErrorCode fallback, std::string_view stage)
{
    auto failure = classifyStartupError(
        cause.message, technicalCauseOf(cause), fallback, stage, std::move(m_events));
    m_events.clear();
    return Error::of(failure.code, toStartupFailureEnvelope(failure));
}

Result<void> StorageEngine::loadEngine(const std::string& mode)
{
    // A worker keeps the mode of its first successful load for its whole life.
    if (m_loadedMode && *m_loadedMode != mode)
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "SQLite storage mode cannot change within a worker.");
    if (sqlite3_initialize() != SQLITE_OK)
        return Error::of(ErrorCode::SQLITE_MODULE_LOAD_FAILED, "SQLite could not be initialised.");
    // SQLite encodes a version as major * 1000000 + minor * 1000 + patch: 3.35.0 gives 3035000 and
    // passes, 3.34.1 gives 3034001 and is refused.
    if (sqlite3_libversion_number() < kMinimumSqliteVersion)
        return Error::of(ErrorCode::SQLITE_MODULE_LOAD_FAILED, "SQLite 3.35 or newer is required.");
    // Stored only after both checks have passed, so a failed load does not tie the worker to a
    // mode.
    m_loadedMode = mode;
    return success();
}

Result<InitializeResult> StorageEngine::initialize(const StorageOptions& options,
                                                   const diagnostics::OperationContext& operation)
{
    // These first refusals return plain errors without an envelope and record no events, since no
    // start-up stage has begun.
    if (restartRequired())
        return Error::of(ErrorCode::STORAGE_RESTART_REQUIRED);
    if (auto valid = validateStorageOptions(options); !valid)
        return valid.error();
    // Repeating initialize with equal options succeeds without reopening or migrating again. Any
    // difference in mode or file name is a conflict until close has run.
    if (m_database) {
        if (m_openOptions == options)
            return InitializeResult{options.filename, std::string(kStorageKind)};
        return Error::of(ErrorCode::STORAGE_SETTINGS_CONFLICT);
    }
    const bool desktop = options.storageMode == kDesktopSahpool;
    // Used only as a label in the load event.
    const std::string vfs = desktop ? std::string(kPoolVfsName) : "opfs";

    const std::int64_t loadStart = m_config.monotonic->nowMs();
    record(StartupEvent::info("sqlite.module.load.started", "module-load"));
    if (auto loaded = loadEngine(options.storageMode); !loaded) {
        const ErrorCode code =
            classifyStartupCode(loaded.error().message, ErrorCode::SQLITE_MODULE_LOAD_FAILED);
        record(
            failedEvent("sqlite.module.load.failed", "module-load", elapsedSince(loadStart), code));
        return startupFailure(loaded.error(), ErrorCode::SQLITE_MODULE_LOAD_FAILED, "module-load");
    }
    auto loadedEvent =
        StartupEvent::info("sqlite.module.load.succeeded", "module-load", elapsedSince(loadStart));
    loadedEvent.sqliteVersion = sqlite3_libversion();
    loadedEvent.vfs = vfs;
    record(std::move(loadedEvent));

    const std::int64_t openStart = m_config.monotonic->nowMs();
    record(StartupEvent::info("storage.database.open.started", "database-open"));
    // Only desktop-sahpool can open a database. browser-opfs, the default of StorageOptions,
    // passes validation and the load stage but ends here with DATABASE_OPEN_FAILED.
    Result<DesktopDatabase> opened =
        desktop ? openDesktopDatabase(
            m_config.profileDirectory, options.filename, *m_config.monotonic, m_events)
                : Result<DesktopDatabase>(
                    Error::of(ErrorCode::DATABASE_OPEN_FAILED,
                              "SQLite OPFS storage is unavailable in this browser."));
    if (!opened) {
        // The message prefix decides the stage named in the returned failure; the recorded event
        // says "database-open" in both cases.
        const std::string_view stage = opened.error().message.starts_with("SAHPOOL_INSTALL_FAILED")
                                           ? "pool-install"
                                           : "database-open";
        const ErrorCode code =
            classifyStartupCode(opened.error().message, ErrorCode::DATABASE_OPEN_FAILED);
        record(failedEvent(
            "storage.database.open.failed", "database-open", elapsedSince(openStart), code));
        return startupFailure(opened.error(), ErrorCode::DATABASE_OPEN_FAILED, stage);
    }
    record(StartupEvent::info(
        "storage.database.open.succeeded", "database-open", elapsedSince(openStart)));
    m_database = std::move(*opened);
    m_openOptions = options;
    // Set before the migration starts, so that a long migration can be interrupted as well.
    setInterruptTarget(m_database->connection.handle());

    const std::int64_t migrateStart = m_config.monotonic->nowMs();
    record(StartupEvent::info("storage.database.migrate.started", "database-migrate"));
    if (auto migrated = migrate(operation); !migrated) {
        const ErrorCode code =
            classifyStartupCode(migrated.error().message, ErrorCode::DATABASE_MIGRATION_FAILED);
        record(failedEvent("storage.database.migrate.failed",
                           "database-migrate",
                           elapsedSince(migrateStart),
                           code));
        // A failed migration never leaves the database half-open.
        setInterruptTarget(nullptr);
        // If this close fails too, the connection moves to m_unclosable and the flag makes later
        // initialize calls answer STORAGE_RESTART_REQUIRED. The cleanup event carries the
        // migration's code, and the caller still receives the migration error.
        if (auto closed = m_database->connection.close(); !closed) {
            m_restartRequired = true;
            record(failedEvent("storage.cleanup.failed", "cleanup", std::nullopt, code));
            m_unclosable = std::move(m_database);
        }
        // Needed after the move as well: a moved-from optional still counts as holding a value,
        // and the checks on m_database would take storage for open.
        m_database.reset();
        m_openOptions.reset();
        return startupFailure(
            migrated.error(), ErrorCode::DATABASE_MIGRATION_FAILED, "database-migrate");
    }
    record(StartupEvent::info(
        "storage.database.migrate.succeeded", "database-migrate", elapsedSince(migrateStart)));
    return InitializeResult{options.filename, std::string(kStorageKind)};
}

Result<void> StorageEngine::migrate(const diagnostics::OperationContext& operation)
{
    if (!m_database)
        return notOpen();
    return schema::runMigrations(
        m_database->connection,
        *m_config.clock,
        schema::MigrationRunOptions{m_config.logger, operation, m_config.monotonic});
}

Result<void> StorageEngine::execute(const std::string& script)
{
    if (!m_database)
        return notOpen();
    return m_database->connection.execute(script);
}

Result<std::vector<sqlite::Row>> StorageEngine::query(const std::string& sql,
                                                      const sqlite::Parameters& parameters)
{
    if (!m_database)
        return notOpen();
    return m_database->connection.query(sql, parameters);
}

Result<std::int64_t> StorageEngine::run(const std::string& sql,
                                        const sqlite::Parameters& parameters)
{
    if (!m_database)
        return notOpen();
    auto changes = m_database->connection.run(sql, parameters);
    // The statement has already run when its count is checked, so STORAGE_FAILURE here does not
    // mean that nothing was changed.
    if (changes && !isSafeNonNegative(*changes))
        return Error::of(ErrorCode::STORAGE_FAILURE,
                         "SQLite WASM returned an invalid change count.");
    return changes;
}

// Closing when nothing is open succeeds, so it can be repeated. m_loadedMode is kept, so a later
// initialize must use the same mode.
Result<void> StorageEngine::close()
{
    if (!m_database)
        return success();
    setInterruptTarget(nullptr);
    if (auto closed = m_database->connection.close(); !closed) {
        // The database stays open after a failed close, so it becomes the interrupt target again
        // and close can be retried.
        setInterruptTarget(m_database->connection.handle());
        return closed;
    }
    m_database.reset(); // releases the storage-owner lock
    m_openOptions.reset();
    record(StartupEvent::info("storage.closed", "close"));
    return success();
}

std::vector<StartupEvent> StorageEngine::drainStartupEvents()
{
    std::vector<StartupEvent> drained;
    // The swap leaves m_events empty, so an event is handed out once.
    drained.swap(m_events);
    return drained;
}

} // namespace qv::persistence
