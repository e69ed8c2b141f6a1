/*
 * Turns requests to the storage worker into blocking calls that log themselves and answer a
 * Result. The public requests go through perform, which writes a started record, waits for the
 * answer and then writes a completed or a failed record. m_workerFailed is the state they share:
 * perform and drainStartupEvents set it through noteWorkerFailure, nothing here clears it, and
 * once it is set no further request reaches the worker. initialize and migrate also unpack a
 * start-up failure carried in an error's message and, like close, pass start-up events on to the
 * receiver.
 */
#include "persistence/StorageClient.h"

#include "persistence/StartupFailure.h"
#include "persistence/StorageWorker.h"
#include "persistence/schema/Migrations.h"

namespace qv::persistence {
namespace {

using diagnostics::LogLevel;

const char* const kWorkerFailedMessage = "SQLite worker failed.";

// Works on a copy of base, so the caller's fields stay as they were. A key present in both takes
// its value from extra.
Json withFields(Json base, const Json& extra)
{
    for (const auto& [key, value] : extra.items())
        base[key] = value;
    return base;
}

} // namespace

StorageClient::StorageClient(StorageWorker& worker,
                             diagnostics::Logger& logger,
                             const platform::MonotonicClock& monotonic,
                             StartupEventReceiver receiver)
    : m_worker(worker)
    , m_logger(logger)
    , m_monotonic(monotonic)
    , m_receiver(std::move(receiver))
{}

Error StorageClient::workerFailure()
{
    return Error::of(ErrorCode::WORKER_FAILED, kWorkerFailedMessage);
}

// The flag is sticky: once a failure has been seen, the worker is not asked again.
bool StorageClient::noteWorkerFailure()
{
    if (!m_workerFailed && m_worker.failed())
        m_workerFailed = true;
    return m_workerFailed;
}

// wait runs inside this call, before it returns, which is why the callers' lambdas may capture
// their arguments by reference. completion runs for a successful result only, so it may
// dereference the result without checking it.
template <typename T, typename Wait, typename Completion>
Result<T> StorageClient::perform(const char* startedEvent,
                                 const char* completedEvent,
                                 const char* failedEvent,
                                 const Json& fields,
                                 const diagnostics::OperationContext& operation,
                                 Wait wait,
                                 Completion completion)
{
    // Contexts capture by value: a logger may build its record after this call has returned.
    m_logger.log({LogLevel::DEBUG, "sqlite", startedEvent, operation, [fields] { return fields; }});
    // Read after the started record is logged, so the time spent logging it is not counted.
    const std::int64_t startMs = m_monotonic.nowMs();
    // With the failure already known, wait is skipped and the call cannot block on a dead worker.
    // The started and failed records are still written.
    Result<T> result = m_workerFailed ? Result<T>(workerFailure()) : wait();
    // The worker's state is looked at only after an error. An answer that did arrive is passed on
    // even if the worker has failed since; the next failing request then notices it.
    if (!result && noteWorkerFailure())
        result = workerFailure();
    // Clamped at zero: a start of 100 and an end of 95 would log 0, not -5.
    const std::int64_t durationMs = std::max<std::int64_t>(0, m_monotonic.nowMs() - startMs);

    if (result) {
        // On equal keys completion's fields win over durationMs, which wins over the request's own
        // fields.
        Json context =
            withFields(withFields(fields, Json{{"durationMs", durationMs}}), completion(result));
        m_logger.log(
            {LogLevel::DEBUG, "sqlite", completedEvent, operation, [context] { return context; }});
    } else {
        // noteWorkerFailure has run by now, so the flag separates a dead worker from a refused
        // request. A close that timed out is logged as RPC_REJECTED too, unless the worker has
        // failed.
        const char* reason = m_workerFailed ? "WORKER_FAILED" : "RPC_REJECTED";
        Json context = withFields(fields, Json{{"durationMs", durationMs}, {"reasonCode", reason}});
        m_logger.log(
            {LogLevel::ERROR, "sqlite", failedEvent, operation, [context] { return context; }});
    }
    return result;
}

void StorageClient::forwardStartupEvents(const std::vector<StartupEvent>& events)
{
    // The receiver is optional, and it is not called for an empty list.
    if (!m_receiver || events.empty())
        return;
    try {
        // Keeps the earliest events and drops the rest: with two events more than
        // kMaxStartupEvents, the last two are lost.
        if (events.size() > kMaxStartupEvents)
            m_receiver(
                std::vector<StartupEvent>(events.begin(), events.begin() + kMaxStartupEvents));
        else
            m_receiver(events);
    } catch (...) {
        // The start-up log never breaks the storage path.
    }
}

// Asks the worker directly instead of through perform, so a drain writes no "sqlite" records. The
// wait has no time limit, so it must not follow a request that is still stuck in the worker.
void StorageClient::drainStartupEvents()
{
    if (m_workerFailed)
        return;
    auto drained = m_worker.drainStartupEvents().get();
    if (drained)
        forwardStartupEvents(*drained);
    else
        noteWorkerFailure(); // failures to drain are otherwise ignored
}

Result<InitializeResult> StorageClient::initialize(const StorageOptions& options,
                                                   const diagnostics::OperationContext& operation)
{
    auto result = perform<InitializeResult>(
        "sqlite.open_started",
        "sqlite.open_completed",
        "sqlite.open_failed",
        Json{{"method", "INITIALIZE"}},
        operation,
        [&] { return platform::awaitAnswer(m_worker.initialize(options, operation)); },
        [](const Result<InitializeResult>& opened) {
            return Json{{"storage", opened->storage}};
        });
    if (result) {
        drainStartupEvents();
        return result;
    }
    // Tested before the envelope, because perform has already replaced the worker's message with
    // the fixed WORKER_FAILED text. The single event is built here, since a failed worker can no
    // longer be drained.
    if (m_workerFailed) {
        // A worker that died cannot have loaded the engine: report it as the module failing.
        auto event =
            StartupEvent::error("sqlite.module.load.failed",
                                "module-load",
                                std::nullopt,
                                std::string(errorCodeName(ErrorCode::SQLITE_MODULE_LOAD_FAILED)));
        forwardStartupEvents({event});
        return makeStartupFailure(
                   ErrorCode::SQLITE_MODULE_LOAD_FAILED, "module-load", "Error", {event})
            .toError();
    }
    if (auto failure = parseStartupFailureEnvelope(result.error().message)) {
        // The engine emptied its own list into this envelope, so forwarding first and draining
        // second keeps the events in order and repeats none.
        forwardStartupEvents(failure->events);
        drainStartupEvents();
        return failure->toError();
    }
    // Errors without an envelope, such as STORAGE_SETTINGS_CONFLICT, go back unchanged.
    drainStartupEvents();
    return result;
}

Result<void> StorageClient::migrate(const diagnostics::OperationContext& operation)
{
    auto result = perform<void>(
        "sqlite.migration_started",
        "sqlite.migration_completed",
        "sqlite.migration_failed",
        Json{{"schemaVersion", schema::kCurrentSchemaVersion}},
        operation,
        [&] { return platform::awaitAnswer(m_worker.migrate(operation)); },
        [](const Result<void>&) { return Json::object(); });
    // A failed worker is left out: its error holds the fixed text rather than an answer from the
    // engine, and it is returned as WORKER_FAILED.
    if (!result && !m_workerFailed) {
        if (auto failure = parseStartupFailureEnvelope(result.error().message)) {
            forwardStartupEvents(failure->events);
            drainStartupEvents();
            return failure->toError();
        }
    }
    drainStartupEvents();
    return result;
}

Result<void> StorageClient::execute(const std::string& script,
                                    const diagnostics::OperationContext& operation)
{
    return perform<void>(
        "sqlite.rpc_started",
        "sqlite.rpc_completed",
        "sqlite.rpc_failed",
        Json{{"method", "EXECUTE"}},
        operation,
        [&] { return platform::awaitAnswer(m_worker.execute(script)); },
        [](const Result<void>&) { return Json::object(); });
}

Result<void> StorageClient::exec(const std::string& script,
                                 const diagnostics::OperationContext& operation)
{
    return perform<void>(
        "sqlite.rpc_started",
        "sqlite.rpc_completed",
        "sqlite.rpc_failed",
        Json{{"method", "EXEC"}},
        operation,
        [&] { return platform::awaitAnswer(m_worker.execute(script)); },
        [](const Result<void>&) { return Json::object(); });
}

Result<std::vector<sqlite::Row>>
StorageClient::query(const std::string& sql,
                     const sqlite::Parameters& parameters,
                     const diagnostics::OperationContext& operation)
{
    return perform<std::vector<sqlite::Row>>(
        "sqlite.rpc_started",
        "sqlite.rpc_completed",
        "sqlite.rpc_failed",
        Json{{"method", "QUERY"}},
        operation,
        [&] { return platform::awaitAnswer(m_worker.query(sql, parameters)); },
        [](const Result<std::vector<sqlite::Row>>& rows) {
            return Json{{"rowCount", rows->size()}};
        });
}

Result<std::int64_t> StorageClient::run(const std::string& sql,
                                        const sqlite::Parameters& parameters,
                                        const diagnostics::OperationContext& operation)
{
    return perform<std::int64_t>(
        "sqlite.rpc_started",
        "sqlite.rpc_completed",
        "sqlite.rpc_failed",
        Json{{"method", "RUN"}},
        operation,
        [&] { return platform::awaitAnswer(m_worker.run(sql, parameters)); },
        [](const Result<std::int64_t>& changes) {
            return Json{{"changeCount", *changes}};
        });
}

Result<void> StorageClient::close(std::chrono::milliseconds limit,
                                  const diagnostics::OperationContext& operation)
{
    // Set inside the lambda, so that the code after perform can tell a timeout from other errors.
    bool timedOut = false;
    auto result = perform<void>(
        "sqlite.rpc_started",
        "sqlite.rpc_completed",
        "sqlite.rpc_failed",
        Json{{"method", "CLOSE"}},
        operation,
        [&]() -> Result<void> {
            auto answer = m_worker.close();
            if (answer.wait_for(limit) != std::future_status::ready) {
                timedOut = true;
                // Giving up ends only the wait. Nothing here withdraws the request, so the worker
                // may still close the database later.
                return Error::of(ErrorCode::STORAGE_CLOSE_TIMEOUT);
            }
            return answer.get();
        },
        [](const Result<void>&) { return Json::object(); });
    // A close that hangs holds the worker: draining behind it would hang as well.
    if (!timedOut)
        drainStartupEvents();
    return result;
}

} // namespace qv::persistence
