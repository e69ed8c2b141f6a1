#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "persistence/SqlExecutor.h"
#include "persistence/StartupEvent.h"
#include "persistence/StorageOptions.h"
#include "platform/Clock.h"

#include <chrono>
#include <functional>
#include <vector>

namespace qv::persistence {

class StorageWorker;

// Receives the storage worker's start-up events (the start-up log).
using StartupEventReceiver = std::function<void(const std::vector<StartupEvent>&)>;

// The service thread's handle on the storage worker. Every call blocks until the worker has
// answered and logs itself in category "sqlite" (started and completed at DEBUG, failed at
// ERROR, with durationMs). Once the worker has failed, every call fails at once with
// WORKER_FAILED "SQLite worker failed.".
//
// Start-up failures of initialize come back as Errors carrying a StartupFailure (see
// startupFailureFromError); their events, and the events drained after initialize, migrate and
// close, go to the receiver.
class StorageClient final : public SqlExecutor
{
public:
    StorageClient(StorageWorker& worker,
                  diagnostics::Logger& logger,
                  const platform::MonotonicClock& monotonic,
                  StartupEventReceiver receiver = {});

    Result<InitializeResult> initialize(const StorageOptions& options,
                                        const diagnostics::OperationContext& operation = {});
    Result<void> migrate(const diagnostics::OperationContext& operation = {});

    Result<void> execute(const std::string& script,
                         const diagnostics::OperationContext& operation = {}) override;
    // The same request as execute, logged as EXEC.
    Result<void> exec(const std::string& script,
                      const diagnostics::OperationContext& operation = {});
    Result<std::vector<sqlite::Row>>
    query(const std::string& sql,
          const sqlite::Parameters& parameters = {},
          const diagnostics::OperationContext& operation = {}) override;
    Result<std::int64_t> run(const std::string& sql,
                             const sqlite::Parameters& parameters = {},
                             const diagnostics::OperationContext& operation = {}) override;

    // Closes the database, giving up with STORAGE_CLOSE_TIMEOUT "SQLite close timed out." when
    // the worker has not answered within `limit`.
    Result<void> close(std::chrono::milliseconds limit = kDefaultCloseLimit,
                       const diagnostics::OperationContext& operation = {});

    [[nodiscard]] bool workerFailed() const { return m_workerFailed; }

    static constexpr std::chrono::milliseconds kDefaultCloseLimit{5000};

private:
    // Logs one request around `wait` (which answers the worker's Result) and turns a failure of
    // the worker itself into WORKER_FAILED. `completion` adds fields to the completed record.
    template <typename T, typename Wait, typename Completion>
    Result<T> perform(const char* startedEvent,
                      const char* completedEvent,
                      const char* failedEvent,
                      const Json& fields,
                      const diagnostics::OperationContext& operation,
                      Wait wait,
                      Completion completion);
    Error workerFailure();
    bool noteWorkerFailure();
    void forwardStartupEvents(const std::vector<StartupEvent>& events);
    void drainStartupEvents();

    StorageWorker& m_worker;
    diagnostics::Logger& m_logger;
    const platform::MonotonicClock& m_monotonic;
    StartupEventReceiver m_receiver;
    bool m_workerFailed = false;
};

} // namespace qv::persistence
