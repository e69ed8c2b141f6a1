#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "persistence/SqlExecutor.h"
#include "persistence/Transaction.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

namespace qv::persistence {

// Runs application changes as SQLite transactions, strictly one after another: each is wrapped
// in BEGIN IMMEDIATE ... COMMIT and rolled back when its callback fails (a failed Result or an
// exception, which never escapes) or its COMMIT fails. A transaction that could not begin is
// never rolled back: the ROLLBACK would end whatever else holds the connection. Every step is
// logged in category "sqlite" with the transaction id and the caller's operation ids.
//
// Callers on other threads wait their turn; a callback must not start another transaction of
// the same manager (it is refused, as it could never start): nested services share the
// callback's handle instead.
class TransactionManager
{
public:
    TransactionManager(SqlExecutor& database,
                       diagnostics::Logger& logger,
                       const platform::MonotonicClock& monotonic,
                       platform::Crypto* crypto);
    TransactionManager(const TransactionManager&) = delete;
    TransactionManager& operator=(const TransactionManager&) = delete;

    // Runs `callback(const Transaction&)`, which answers a Result<T>, in one transaction, and
    // answers its value once committed, or the first failure: the callback's own error
    // unchanged, or a persistence error for a failed BEGIN, COMMIT or ROLLBACK.
    template <typename Callback>
    auto run(Callback&& callback, const diagnostics::OperationContext& operation = {})
        -> std::invoke_result_t<Callback&, const Transaction&>;

    // This manager's number, from a process-wide count starting at 1.
    [[nodiscard]] std::int64_t managerNumber() const { return m_managerNumber; }

    // Committed transactions that take this long or longer are logged at WARN.
    static constexpr std::int64_t kSlowTransactionMs = 250;

private:
    using Body = std::function<Result<void>(const Transaction&)>;
    Result<void> runBody(const Body& body, const diagnostics::OperationContext& operation);
    Result<void> runLocked(const Body& body,
                           const diagnostics::OperationContext& operation,
                           std::int64_t requestedAtMs);
    std::string nextTransactionId();
    std::int64_t elapsedSince(std::int64_t startMs) const;

    SqlExecutor& m_database;
    diagnostics::Logger& m_logger;
    const platform::MonotonicClock& m_monotonic;
    platform::Crypto* m_crypto;
    const std::int64_t m_managerNumber;
    std::int64_t m_transactionCount = 0;
    std::mutex m_queue;
    std::atomic<std::thread::id> m_runningOn{};
};

template <typename T>
struct IsResult : std::false_type
{};
template <typename T>
struct IsResult<Result<T>> : std::true_type
{};

template <typename Callback>
auto TransactionManager::run(Callback&& callback, const diagnostics::OperationContext& operation)
    -> std::invoke_result_t<Callback&, const Transaction&>
{
    using Answer = std::invoke_result_t<Callback&, const Transaction&>;
    static_assert(IsResult<Answer>::value, "a transaction callback answers a Result");
    std::optional<Answer> answer;
    auto outcome = runBody(
        [&](const Transaction& transaction) -> Result<void> {
            Answer result = callback(transaction);
            if (!result)
                return std::move(result).error();
            answer.emplace(std::move(result));
            return success();
        },
        operation);
    if (!outcome)
        return std::move(outcome).error();
    return std::move(*answer);
}

} // namespace qv::persistence
