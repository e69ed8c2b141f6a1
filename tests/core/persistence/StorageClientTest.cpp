/*
 * Tests the client that stands between callers and the storage worker: what it logs for a request,
 * how it answers once the worker has died, and how it gives up on a slow close. Requests go from
 * the client to a worker running on its own thread, where a hook lets a test count, break or hold
 * them. The outcome is then read in three places: the returned result, the memory logger and the
 * start-up events handed on. The fake clock is not advanced, so logged durations are exactly 0 and
 * whole log contexts can be compared.
 */
#include "StorageHarness.h"
#include "persistence/StartupFailure.h"
#include "platform/Worker.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::test;
using diagnostics::LogLevel;
using diagnostics::MemoryLogger;

namespace {

// Finds the newest entry for an event, or null if there is none. The pointer is good until the
// next call on the same thread, which replaces the list it points into, so read what you need
// before calling again.
const MemoryLogger::Entry* lastEntry(const MemoryLogger& logger, std::string_view event)
{
    // Static, because the returned pointer must outlive this call; a plain local list would be
    // destroyed on return.
    static thread_local std::vector<MemoryLogger::Entry> entries;
    entries = logger.entries();
    // Searches from the end, since requests of different methods log under the same event name and
    // the latest one is wanted.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->event == event)
            return &*it;
    }
    return nullptr;
}

} // namespace

TEST(StorageClient, every_request_is_logged_with_its_method_duration_and_outcome)
{
    qv::test::TempDirectory root;
    StorageInstance instance(root / "webview");
    auto& client = *instance.client;
    auto& logger = instance.logger;
    const diagnostics::OperationContext operation{"op-7", "op-1", "tx-1"};

    QV_ASSERT_OK(client.initialize(desktopOptions(), operation));
    // Opening has its own event names, sqlite.open_*, and so has migrating; the other methods
    // share sqlite.rpc_* and are told apart by the method in the context.
    EXPECT_EQ(lastEntry(logger, "sqlite.open_started")->context, (Json{{"method", "INITIALIZE"}}));
    const auto* opened = lastEntry(logger, "sqlite.open_completed");
    EXPECT_EQ(opened->context,
              (Json{{"method", "INITIALIZE"}, {"durationMs", 0}, {"storage", "OPFS"}}));
    EXPECT_EQ(opened->category, "sqlite");
    EXPECT_EQ(opened->level, LogLevel::DEBUG);
    EXPECT_EQ(opened->operation.transactionId, "tx-1");

    // Opening has already brought the schema to version 12, yet an explicit migrate still logs its
    // start and completion.
    QV_ASSERT_OK(client.migrate());
    EXPECT_EQ(lastEntry(logger, "sqlite.migration_started")->context,
              (Json{{"schemaVersion", 12}}));
    EXPECT_EQ(lastEntry(logger, "sqlite.migration_completed")->context,
              (Json{{"schemaVersion", 12}, {"durationMs", 0}}));

    QV_ASSERT_OK(client.execute(kClubSeed, operation));
    EXPECT_EQ(lastEntry(logger, "sqlite.rpc_completed")->context,
              (Json{{"method", "EXECUTE"}, {"durationMs", 0}}));
    EXPECT_EQ(lastEntry(logger, "sqlite.rpc_completed")->operation.operationId, "op-7");
    QV_ASSERT_OK(client.exec("SELECT 1"));
    EXPECT_EQ(lastEntry(logger, "sqlite.rpc_started")->context, (Json{{"method", "EXEC"}}));
    // The seed holds four players, hence the row count. A query logs rowCount where a run logs
    // changeCount.
    QV_ASSERT_OK(client.query("SELECT id FROM players"));
    EXPECT_EQ(lastEntry(logger, "sqlite.rpc_completed")->context,
              (Json{{"method", "QUERY"}, {"durationMs", 0}, {"rowCount", 4}}));
    QV_ASSERT_OK(client.run("DELETE FROM courts WHERE id = ?", {std::string("c-2")}));
    EXPECT_EQ(lastEntry(logger, "sqlite.rpc_completed")->context,
              (Json{{"method", "RUN"}, {"durationMs", 0}, {"changeCount", 1}}));

    // An engine failure reaches the caller unchanged and is logged as a rejected request.
    auto refused = client.run("INSERT INTO courts (id, name, active, created_at_ms, updated_at_ms) "
                              "VALUES (?, ?, 2, 0, 0)",
                              {std::string("c-9"), std::string("Court 9")});
    // The value 2 for active breaks the table's check. The caller sees the engine's error, while
    // the log gives the general reason RPC_REJECTED.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::STORAGE_FAILURE);
    EXPECT_EQ(refused.error().message, "CHECK constraint failed: active IN (0, 1)");
    const auto* failed = lastEntry(logger, "sqlite.rpc_failed");
    EXPECT_EQ(failed->level, LogLevel::ERROR);
    EXPECT_EQ(failed->context,
              (Json{{"method", "RUN"}, {"durationMs", 0}, {"reasonCode", "RPC_REJECTED"}}));

    QV_ASSERT_OK(client.close());
    EXPECT_EQ(lastEntry(logger, "sqlite.rpc_completed")->context,
              (Json{{"method", "CLOSE"}, {"durationMs", 0}}));
}

// The counterpart of a worker that reports an error: the request in flight and every later
// one fail at once, and the worker is never asked again.
TEST(StorageClient, a_failed_worker_fails_every_request_at_once)
{
    qv::test::TempDirectory root;
    // Atomic because the hook raises it on the worker's thread while the test reads it here.
    std::atomic<int> requestsSeen{0};
    // Only QUERY throws, so the requests needed for opening pass and the worker dies at a known
    // point.
    StorageInstance instance(root / "webview", [&requestsSeen](std::string_view method) {
        ++requestsSeen;
        if (method == "QUERY")
            throw platform::WorkerFatal(Error::of(ErrorCode::WORKER_FAILED, "worker crashed"));
    });
    auto& client = *instance.client;
    QV_ASSERT_OK(instance.open());

    // The text "worker crashed" thrown in the hook does not reach the caller; the client answers
    // with its own message.
    auto dying = client.query("SELECT 1");
    ASSERT_FALSE(dying);
    EXPECT_EQ(dying.error().code, ErrorCode::WORKER_FAILED);
    EXPECT_EQ(dying.error().message, "SQLite worker failed.");
    EXPECT_TRUE(client.workerFailed());
    EXPECT_EQ(lastEntry(instance.logger, "sqlite.rpc_failed")->context.at("reasonCode"),
              "WORKER_FAILED");

    // Taken after the fatal query. The same number at the end of the test proves that neither the
    // run nor the second open reached the worker.
    const int seenBefore = requestsSeen.load();
    auto later = client.run("DELETE FROM courts");
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().message, "SQLite worker failed.");
    EXPECT_EQ(lastEntry(instance.logger, "sqlite.rpc_failed")->context,
              (Json{{"method", "RUN"}, {"durationMs", 0}, {"reasonCode", "WORKER_FAILED"}}));

    // Opening through a dead worker reads as the database module failing to load.
    instance.received.clear();
    auto reopened = instance.open();
    ASSERT_FALSE(reopened);
    EXPECT_EQ(reopened.error().code, ErrorCode::SQLITE_MODULE_LOAD_FAILED);
    EXPECT_EQ(reopened.error().message, "The local database module could not load.");
    const auto failure = startupFailureFromError(reopened.error());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->stage, "module-load");
    // The list was cleared just before, so this one event belongs to the failed open.
    ASSERT_EQ(instance.received.size(), 1U);
    EXPECT_EQ(instance.received[0].event, "sqlite.module.load.failed");
    EXPECT_EQ(instance.received[0].errorCode, "SQLITE_MODULE_LOAD_FAILED");
    // The log keeps the real reason, WORKER_FAILED, although the caller is told that the module
    // could not load.
    EXPECT_EQ(lastEntry(instance.logger, "sqlite.open_failed")->context.at("reasonCode"),
              "WORKER_FAILED");
    EXPECT_EQ(requestsSeen.load(), seenBefore);
}

TEST(StorageClient, close_gives_up_after_its_time_limit)
{
    qv::test::TempDirectory root;
    // Declared before the instance so that it is destroyed after it: the hook keeps a reference to
    // the gate.
    Gate gate;
    StorageInstance instance(root / "webview", [&gate](std::string_view method) {
        if (method == "CLOSE")
            gate.wait();
    });
    QV_ASSERT_OK(instance.open());

    // The gate stays shut until this call has returned, so the close cannot finish in time however
    // fast the machine is.
    auto closed = instance.client->close(std::chrono::milliseconds(1));
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().code, ErrorCode::STORAGE_CLOSE_TIMEOUT);
    EXPECT_EQ(closed.error().message, "SQLite close timed out.");
    EXPECT_EQ(lastEntry(instance.logger, "sqlite.rpc_failed")->context.at("reasonCode"),
              "RPC_REJECTED");
    // A timeout is logged as a rejected request and does not mark the worker as failed.
    EXPECT_FALSE(instance.client->workerFailed());

    gate.open(); // the close finishes late; the worker's clean-up still releases everything
    // The gate has to be open by now, as the worker may still be waiting in the hook. The lock is
    // tested right after this call, so the clean-up must be complete when it returns.
    instance.worker->terminate();
    EXPECT_TRUE(ownerLockIsFree(root / "webview"));
}
