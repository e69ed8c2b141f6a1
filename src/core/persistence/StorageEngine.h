#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "persistence/DesktopStorage.h"
#include "persistence/StartupEvent.h"
#include "persistence/StorageOptions.h"
#include "persistence/sqlite/Row.h"
#include "persistence/sqlite/Value.h"
#include "platform/Clock.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace qv::persistence {

// The storage service's state and operations. It lives on the storage worker's thread and is
// called only from there, one request at a time; only interrupt() and restartRequired() may
// be called from other threads.
//
// Start-up failures leave initialize() as an Error whose code is one of the seven start-up
// codes and whose message is "QUORVEL_STARTUP_FAILURE:" followed by the record as JSON. The
// events collected so far travel inside that record and are not drained again.
class StorageEngine
{
public:
    struct Config
    {
        std::filesystem::path profileDirectory;
        const platform::Clock* clock = nullptr;
        const platform::MonotonicClock* monotonic = nullptr;
        diagnostics::Logger* logger = nullptr; // migration events; none when absent
    };

    explicit StorageEngine(Config config);
    ~StorageEngine();
    StorageEngine(const StorageEngine&) = delete;
    StorageEngine& operator=(const StorageEngine&) = delete;

    Result<InitializeResult> initialize(const StorageOptions& options,
                                        const diagnostics::OperationContext& operation);
    Result<void> migrate(const diagnostics::OperationContext& operation);
    Result<void> execute(const std::string& script);
    Result<std::vector<sqlite::Row>> query(const std::string& sql,
                                           const sqlite::Parameters& parameters);
    Result<std::int64_t> run(const std::string& sql, const sqlite::Parameters& parameters);
    Result<void> close();
    std::vector<StartupEvent> drainStartupEvents();

    // Set when the database could not be closed after a failed migration: only a new worker
    // can open storage again.
    [[nodiscard]] bool restartRequired() const { return m_restartRequired.load(); }
    // Asks a running statement to stop at its next opportunity.
    void interrupt();

private:
    Result<void> loadEngine(const std::string& mode);
    Error startupFailure(const Error& cause, ErrorCode fallback, std::string_view stage);
    void record(StartupEvent event) { m_events.push_back(std::move(event)); }
    std::int64_t elapsedSince(std::int64_t startMs) const;
    void setInterruptTarget(sqlite3* handle);

    Config m_config;
    std::optional<std::string> m_loadedMode;
    std::optional<DesktopDatabase> m_database;
    std::optional<StorageOptions> m_openOptions;
    // A database that could not be closed is kept, lock and all, until the worker goes away:
    // releasing the lock under a connection that may still be live would let a second
    // instance open the same file.
    std::optional<DesktopDatabase> m_unclosable;
    std::vector<StartupEvent> m_events;
    std::atomic<bool> m_restartRequired{false};
    std::mutex m_interruptMutex;
    sqlite3* m_interruptTarget = nullptr;
};

} // namespace qv::persistence
