/*
 * Checks that TransactionManager wraps a callback in BEGIN IMMEDIATE and then COMMIT or ROLLBACK,
 * and what it answers and logs when one of these steps fails. A test sets up failures on the
 * scripted database, builds a manager from the Transactions fixture, passes a callback to run, and
 * then compares the recorded statements, the log entries and the answer. Time moves just when a
 * test advances the clock, so durations and queue waits are exact numbers. The final test replaces
 * the fixture's clock with one that threads can wait on, to show that two callers are served one
 * after the other.
 */
#include "persistence/TransactionManager.h"

#include "PersistenceTestSupport.h"
#include "diagnostics/Logger.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace qv;
using namespace qv::persistence;
using diagnostics::LogLevel;
using diagnostics::MemoryLogger;

namespace {

// A database that records the statements it is sent and fails the ones it is told to, with an
// engine message that quotes SQL (as SQLite's syntax errors do).
class ScriptedDatabase final : public SqlExecutor
{
public:
    // The statement is recorded before the failure check, so a refused statement still shows up in
    // statements(). That is why the tests see a failed BEGIN IMMEDIATE or COMMIT in the list.
    Result<void> execute(const std::string& script,
                         const diagnostics::OperationContext& operation) override
    {
        std::lock_guard lock(m_mutex);
        m_statements.push_back(script);
        m_operations.push_back(operation);
        if (m_failing.count(script) > 0)
            return Error::of(ErrorCode::STORAGE_FAILURE,
                             "near \"" + script + "\": cannot do it with 'secret'",
                             Json{{"sqliteCode", 1}});
        return success();
    }
    // Goes through execute, so queries are recorded and can be made to fail like other statements.
    // The parameters are ignored and a successful query answers no rows.
    Result<std::vector<sqlite::Row>> query(const std::string& sql,
                                           const sqlite::Parameters&,
                                           const diagnostics::OperationContext& operation) override
    {
        auto done = execute(sql, operation);
        if (!done)
            return done.error();
        return std::vector<sqlite::Row>{};
    }
    Result<std::int64_t> run(const std::string& sql,
                             const sqlite::Parameters&,
                             const diagnostics::OperationContext& operation) override
    {
        auto done = execute(sql, operation);
        if (!done)
            return done.error();
        return std::int64_t{1};
    }

    // Matches the whole statement text exactly. It takes no lock, so call it before other threads
    // use the database.
    void fail(const std::string& statement) { m_failing.insert(statement); }
    std::vector<std::string> statements() const
    {
        std::lock_guard lock(m_mutex);
        return m_statements;
    }
    // The index matches the one in statements(), because execute appends to both vectors under one
    // lock. An index past the end throws from at().
    diagnostics::OperationContext operation(std::size_t index) const
    {
        std::lock_guard lock(m_mutex);
        return m_operations.at(index);
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_failing;
    std::vector<std::string> m_statements;
    std::vector<diagnostics::OperationContext> m_operations;
};

// Answers the same preset result for each UUID request, which lets a test pick the transaction id
// or make id generation fail. The other random and key functions just answer errors.
class FixedCrypto final : public platform::Crypto
{
public:
    explicit FixedCrypto(Result<std::string> uuid)
        : m_uuid(std::move(uuid))
    {}
    Result<platform::Bytes> randomBytes(std::size_t) override
    {
        return Error::of(ErrorCode::UNEXPECTED_FAILURE);
    }
    Result<std::string> randomUuid() override { return m_uuid; }
    platform::Sha256Digest sha256(std::string_view) override { return {}; }
    Result<platform::Bytes>
    pbkdf2Sha256(std::string_view, const platform::Bytes&, std::uint32_t, std::size_t) override
    {
        return Error::of(ErrorCode::UNEXPECTED_FAILURE);
    }
    bool available() override { return true; }

private:
    Result<std::string> m_uuid;
};

class Transactions : public ::testing::Test
{
protected:
    TransactionManager manager(platform::Crypto* crypto = nullptr)
    {
        return TransactionManager(m_database, m_logger, m_clock, crypto);
    }

    // Keeps the logger's order and drops entries of other categories, so a test can compare the
    // complete sequence of transaction events.
    std::vector<std::string> transactionEvents() const
    {
        std::vector<std::string> events;
        for (const auto& entry : m_logger.entries()) {
            if (entry.category == "sqlite")
                events.push_back(entry.event);
        }
        return events;
    }

    // A missing event is reported as a non-fatal failure, since ASSERT macros cannot be used in a
    // function that returns a value. The blank entry returned then lets the caller's checks go on
    // without reading an empty optional.
    MemoryLogger::Entry only(std::string_view event) const
    {
        const auto entry = m_logger.find(event);
        EXPECT_TRUE(entry.has_value()) << event;
        return entry.value_or(MemoryLogger::Entry{});
    }

    ScriptedDatabase m_database;
    MemoryLogger m_logger;
    // Starting away from zero makes a wrongly logged absolute time stand out: after an advance of
    // 30 the clock reads 5030, while the expected duration is 30.
    platform::FakeClock m_clock{5'000};
    // Operation id, parent id and no transaction id. The manager has to add the transaction id
    // itself, which the first test checks on both the storage requests and the log entries.
    const diagnostics::OperationContext m_operation{"op-2", "op-1", std::nullopt};
};

} // namespace

TEST_F(Transactions, a_committed_transaction_answers_the_callback_value_and_logs_each_step)
{
    FixedCrypto crypto(std::string("5e0c2a1e-0d7b-4c41-9f5c-8b3e1f2a4d6c"));
    auto transactions = manager(&crypto);
    TransactionDiagnostics seen;
    auto answer = transactions.run(
        [&](const Transaction& transaction) -> Result<int> {
            seen = transaction.diagnostics();
            EXPECT_EQ(transaction.scope(), TransactionScope::APPLICATION);
            EXPECT_TRUE(transaction.isOpen());
            // The clock moves only inside the callback, so this gives a duration of 30 and leaves
            // the queue wait at 0.
            m_clock.advanceMs(30);
            return 42;
        },
        m_operation);

    QV_ASSERT_OK(answer);
    EXPECT_EQ(*answer, 42);
    EXPECT_EQ(seen,
              (TransactionDiagnostics{"5e0c2a1e-0d7b-4c41-9f5c-8b3e1f2a4d6c", "op-2", "op-1"}));
    EXPECT_EQ(m_database.statements(), (std::vector<std::string>{"BEGIN IMMEDIATE", "COMMIT"}));
    // The storage requests carry the transaction id with the caller's operation.
    EXPECT_EQ(m_database.operation(0).transactionId, seen.transactionId);
    EXPECT_EQ(m_database.operation(0).operationId, "op-2");

    EXPECT_EQ(
        transactionEvents(),
        (std::vector<std::string>{"sqlite.transaction_started", "sqlite.transaction_committed"}));
    const auto committed = only("sqlite.transaction_committed");
    EXPECT_EQ(committed.level, LogLevel::DEBUG);
    EXPECT_EQ(committed.context, (Json{{"durationMs", 30}}));
    EXPECT_EQ(committed.operation.transactionId, seen.transactionId);
    EXPECT_EQ(committed.operation.parentOperationId, "op-1");
    ASSERT_TRUE(committed.record.has_value()) << "the record must survive sanitising";
    EXPECT_EQ(only("sqlite.transaction_started").context, (Json{{"queueWaitMs", 0}}));
}

TEST_F(Transactions, a_commit_of_250_ms_or_more_is_logged_as_a_warning)
{
    auto transactions = manager();
    QV_ASSERT_OK(transactions.run([&](const Transaction&) -> Result<void> {
        // Exactly the limit: 250 must already give WARN, while the 30 ms commit in the test above
        // stays at DEBUG.
        m_clock.advanceMs(250);
        return success();
    }));
    const auto committed = only("sqlite.transaction_committed");
    EXPECT_EQ(committed.level, LogLevel::WARN);
    EXPECT_EQ(committed.context, (Json{{"durationMs", 250}}));
}

TEST_F(Transactions, a_failing_callback_rolls_back_and_its_error_reaches_the_caller_unchanged)
{
    auto transactions = manager();
    const Error refusal = Error::of(ErrorCode::STALE_REVISION,
                                    "The Event revision has changed.",
                                    Json{{"expectedRevision", 3}});
    // Holds a copy of the transaction beyond the callback. The copy must report closed once run
    // has returned, so a handle that escapes cannot pass for an open transaction.
    std::optional<Transaction> kept;
    auto answer = transactions.run([&](const Transaction& transaction) -> Result<int> {
        kept = transaction;
        m_clock.advanceMs(12);
        return refusal;
    });

    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), refusal);
    EXPECT_FALSE(kept->isOpen());
    EXPECT_EQ(m_database.statements(), (std::vector<std::string>{"BEGIN IMMEDIATE", "ROLLBACK"}));
    const auto rolledBack = only("sqlite.transaction_rolled_back");
    EXPECT_EQ(rolledBack.level, LogLevel::ERROR);
    EXPECT_EQ(rolledBack.context, (Json{{"reasonCode", "CALLBACK_FAILED"}, {"durationMs", 12}}));
    EXPECT_TRUE(rolledBack.record.has_value());

    // The queue goes on with the next transaction.
    QV_EXPECT_OK(transactions.run([](const Transaction&) -> Result<void> { return success(); }));
    // The complete list is now BEGIN IMMEDIATE, ROLLBACK, BEGIN IMMEDIATE, COMMIT, so the failed
    // transaction did not block the queue.
    EXPECT_EQ(m_database.statements().back(), "COMMIT");
}

TEST_F(Transactions, an_exception_in_the_callback_is_caught_and_rolled_back)
{
    auto transactions = manager();
    auto answer = transactions.run([](const Transaction&) -> Result<void> {
        throw std::runtime_error("SELECT * FROM users");
    });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, ErrorCode::UNEXPECTED_FAILURE);
    // The exception text is SQL here, and it must not reach the caller through the error message.
    EXPECT_EQ(answer.error().message.find("SELECT"), std::string::npos);
    EXPECT_EQ(m_database.statements().back(), "ROLLBACK");
    EXPECT_EQ(only("sqlite.transaction_rolled_back").context.at("reasonCode"), "CALLBACK_FAILED");
}

TEST_F(Transactions, a_failed_begin_is_never_rolled_back)
{
    // Rolling back after a refused BEGIN would end whatever transaction holds the connection.
    m_database.fail("BEGIN IMMEDIATE");
    auto transactions = manager();
    bool called = false;
    auto answer = transactions.run([&](const Transaction&) -> Result<void> {
        called = true;
        return success();
    });
    ASSERT_FALSE(answer);
    EXPECT_FALSE(called);
    EXPECT_EQ(m_database.statements(), (std::vector<std::string>{"BEGIN IMMEDIATE"}));
    EXPECT_EQ(answer.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(answer.error().message, "SQLite transaction could not begin.");
    // The scripted engine message contains the word secret, so finding it here would mean that raw
    // engine text had leaked into the error details.
    EXPECT_EQ(answer.error().details.dump().find("secret"), std::string::npos);
    const auto failed = only("sqlite.transaction_begin_failed");
    EXPECT_EQ(failed.level, LogLevel::ERROR);
    EXPECT_EQ(failed.context, (Json{{"reasonCode", "BEGIN_FAILED"}, {"queueWaitMs", 0}}));
}

// The callback succeeds, yet the caller gets an error, because nothing counts as stored until
// COMMIT succeeds. A ROLLBACK must follow the refused COMMIT so that the connection is not left
// inside a transaction.
TEST_F(Transactions, a_failed_commit_is_rolled_back)
{
    m_database.fail("COMMIT");
    auto transactions = manager();
    auto answer = transactions.run([](const Transaction&) -> Result<void> { return success(); });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(answer.error().message, "SQLite transaction could not commit.");
    EXPECT_EQ(m_database.statements(),
              (std::vector<std::string>{"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"}));
    EXPECT_EQ(only("sqlite.transaction_rolled_back").context.at("reasonCode"), "COMMIT_FAILED");
}

// With the callback and the rollback both failing, the answer carries the callback's error under
// cause.transaction and the storage error under cause.rollback. The log has transaction_failed and
// rollback_failed in place of transaction_rolled_back, as the rollback did not happen.
TEST_F(Transactions, a_failed_rollback_reports_both_errors)
{
    m_database.fail("ROLLBACK");
    auto transactions = manager();
    auto answer = transactions.run([](const Transaction&) -> Result<void> {
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "only a draft event can be started");
    });
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(answer.error().message, "SQLite transaction failed and could not be rolled back.");
    const Json& cause = answer.error().details.at("cause");
    EXPECT_EQ(cause.at("transaction").at("message"), "only a draft event can be started");
    EXPECT_EQ(cause.at("rollback").at("code"), "PERSISTENCE_ERROR");
    EXPECT_EQ(answer.error().details.dump().find("secret"), std::string::npos);

    EXPECT_EQ(transactionEvents(),
              (std::vector<std::string>{"sqlite.transaction_started",
                                        "sqlite.transaction_failed",
                                        "sqlite.rollback_failed"}));
    EXPECT_EQ(only("sqlite.transaction_failed").context.at("reasonCode"), "CALLBACK_FAILED");
    EXPECT_EQ(only("sqlite.rollback_failed").context, (Json{{"reasonCode", "ROLLBACK_FAILED"}}));
}

TEST_F(Transactions, ids_fall_back_to_the_manager_and_transaction_numbers)
{
    // A generator that fails, or yields text that cannot travel in a log record, is not used.
    FixedCrypto failing(Error::of(ErrorCode::UNEXPECTED_FAILURE));
    FixedCrypto blank(std::string("has a blank"));
    auto first = manager(&failing);
    auto second = manager(&blank);
    // Runs one empty transaction and hands back the id its callback saw. Each call therefore uses
    // up one transaction number of that manager.
    const auto idOf = [](TransactionManager& transactions) {
        std::string id;
        (void)transactions.run([&](const Transaction& transaction) -> Result<void> {
            id = transaction.diagnostics().transactionId;
            return success();
        });
        return id;
    };
    // Read at run time instead of assumed, because the number depends on how many managers were
    // created before. If first is number 7, the ids are tx-7-1 and tx-7-2, and second, created
    // right after it, starts with tx-8-1.
    const auto number = std::to_string(first.managerNumber());
    EXPECT_EQ(second.managerNumber(), first.managerNumber() + 1);
    EXPECT_EQ(idOf(first), "tx-" + number + "-1");
    EXPECT_EQ(idOf(first), "tx-" + number + "-2");
    EXPECT_EQ(idOf(second), "tx-" + std::to_string(second.managerNumber()) + "-1");
}

// A nested call on the same thread could not wait its turn, since the outer transaction cannot
// finish until the nested call returns. It must get an error at once instead.
TEST_F(Transactions, a_transaction_started_inside_another_is_refused_without_touching_the_database)
{
    auto transactions = manager();
    std::optional<Error> inner;
    QV_ASSERT_OK(transactions.run([&](const Transaction&) -> Result<void> {
        auto nested =
            transactions.run([](const Transaction&) -> Result<void> { return success(); });
        // The nested error is kept aside and not returned, because returning it would make the
        // outer callback fail and roll back. The outer transaction must still commit.
        if (!nested)
            inner = nested.error();
        return success();
    }));
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(inner->code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(m_database.statements(), (std::vector<std::string>{"BEGIN IMMEDIATE", "COMMIT"}));
}

namespace {

// A manual clock that lets a test wait until another thread has read it.
class WatchedClock final : public platform::MonotonicClock
{
public:
    // Notes the calling thread and wakes any waiter before answering. The reader set is mutable
    // because the clock interface declares this method const.
    std::int64_t nowMs() const override
    {
        std::lock_guard lock(m_mutex);
        m_readers.insert(std::this_thread::get_id());
        m_read.notify_all();
        return m_nowMs;
    }
    void advanceMs(std::int64_t delta)
    {
        std::lock_guard lock(m_mutex);
        m_nowMs += delta;
    }
    // Returns at once if the thread has already read the clock, as reader ids are not removed. The
    // predicate also guards against spurious wakeups and reads by other threads.
    void waitForReadFrom(std::thread::id reader) const
    {
        std::unique_lock lock(m_mutex);
        m_read.wait(lock, [&] { return m_readers.count(reader) > 0; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_read;
    mutable std::set<std::thread::id> m_readers;
    std::int64_t m_nowMs = 0;
};

} // namespace

TEST_F(Transactions, a_second_transaction_begins_only_after_the_first_has_settled)
{
    WatchedClock clock;
    // Built directly and not through manager(), because that helper would pass the fixture's own
    // clock.
    TransactionManager transactions(m_database, m_logger, clock, nullptr);
    std::promise<void> firstEntered;
    std::promise<void> releaseFirst;
    std::thread first([&] {
        (void)transactions.run([&](const Transaction&) -> Result<void> {
            firstEntered.set_value();
            // Keeps the first transaction open until the test releases it, so the second caller
            // has to queue.
            releaseFirst.get_future().wait();
            return success();
        });
    });
    firstEntered.get_future().wait();

    // The second caller notes its request time, then waits in the queue while the first one
    // is still open.
    std::thread second([&] {
        (void)transactions.run([](const Transaction&) -> Result<void> { return success(); });
    });
    // Without this wait the clock could advance before the second thread notes its request time,
    // and its queue wait would come out as 0 instead of 40.
    clock.waitForReadFrom(second.get_id());
    clock.advanceMs(40);
    EXPECT_EQ(m_database.statements(), (std::vector<std::string>{"BEGIN IMMEDIATE"}));

    // Must come before the joins, since the first thread is blocked on this promise and the second
    // is queued behind it.
    releaseFirst.set_value();
    first.join();
    second.join();
    EXPECT_EQ(m_database.statements(),
              (std::vector<std::string>{"BEGIN IMMEDIATE", "COMMIT", "BEGIN IMMEDIATE", "COMMIT"}));
    std::vector<Json> waits;
    for (const auto& entry : m_logger.entries()) {
        if (entry.event == "sqlite.transaction_started")
            waits.push_back(entry.context.at("queueWaitMs"));
    }
    // The first caller asked and began at 0. The second asked at 0 and began when the clock read
    // 40, so it waited 40.
    EXPECT_EQ(waits, (std::vector<Json>{0, 40}));
}
