#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "persistence/StartupEvent.h"
#include "persistence/StorageOptions.h"
#include "persistence/sqlite/Row.h"
#include "persistence/sqlite/Value.h"
#include "platform/Clock.h"
#include "platform/Worker.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::persistence {

class StorageEngine;

// The storage worker "quorvel-sqlite": a background thread that owns the only writing SQLite
// connection of this window and executes requests one at a time, strictly in arrival order,
// each to completion. Every operation answers a future; the storage client waits on it.
//
// The database lives at <profile directory>/quorvel-sahpool/quorvel.sqlite3 and is guarded by
// the storage-owner lock "quorvel:desktop-storage-owner" for exactly as long as it is open.
// Transactions are opened and closed by the caller with BEGIN IMMEDIATE / COMMIT / ROLLBACK
// scripts; the worker keeps no transaction state of its own.
class StorageWorker
{
public:
    struct Config
    {
        std::filesystem::path profileDirectory;
        const platform::Clock* clock = nullptr;              // the system clock when absent
        const platform::MonotonicClock* monotonic = nullptr; // the steady clock when absent
        diagnostics::Logger* logger = nullptr; // migration events, from the worker thread
        // Runs on the worker thread before each request with the request's method name
        // ("INITIALIZE", "MIGRATE", "EXECUTE", "QUERY", "RUN", "CLOSE", "DRAIN"). Tests use it
        // to hold the worker, or to make it fail by throwing platform::WorkerFatal.
        std::function<void(std::string_view method)> requestHook;
    };

    static constexpr std::string_view kThreadName = "quorvel-sqlite";

    explicit StorageWorker(Config config);
    ~StorageWorker();
    StorageWorker(const StorageWorker&) = delete;
    StorageWorker& operator=(const StorageWorker&) = delete;

    // Loads the engine, opens and migrates the database. A call made while an initialisation
    // with the same options is still under way shares its outcome.
    std::shared_future<Result<InitializeResult>>
    initialize(StorageOptions options, diagnostics::OperationContext operation = {});
    std::future<Result<void>> migrate(diagnostics::OperationContext operation = {});
    std::future<Result<void>> execute(std::string script);
    std::future<Result<std::vector<sqlite::Row>>> query(std::string sql,
                                                        sqlite::Parameters parameters = {});
    std::future<Result<std::int64_t>> run(std::string sql, sqlite::Parameters parameters = {});
    // Closes the database and releases the storage-owner lock; nothing to do when not open.
    std::future<Result<void>> close();
    std::future<Result<std::vector<StartupEvent>>> drainStartupEvents();

    // Whether the worker itself has failed (or was terminated): every request then fails.
    [[nodiscard]] bool failed() const;
    // Interrupts the running statement, fails queued requests and stops the thread, waiting up
    // to `limit`; a thread still busy after that is abandoned with its connection (and lock).
    bool terminate(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

private:
    template <typename R, typename F>
    std::future<Result<R>> submit(std::string_view method, F job);

    struct PendingInitialize
    {
        StorageOptions options;
        std::shared_future<Result<InitializeResult>> outcome;
    };

    std::function<void(std::string_view)> m_requestHook;
    std::shared_ptr<StorageEngine> m_engine;
    std::mutex m_initializeMutex;
    std::optional<PendingInitialize> m_pendingInitialize;
    platform::Worker m_worker;
};

} // namespace qv::persistence
