/*
 * Serialises database work behind one mutex and takes each transaction through BEGIN IMMEDIATE,
 * the callback, then COMMIT or ROLLBACK. The run() template wraps the caller's callback in a Body
 * for runBody, which refuses re-entry and takes the queue; runLocked then issues the SQL and
 * writes the log records. The handle given to the callback shares one State with its copies, and
 * its open flag is cleared on each return path, so a handle kept too long reports itself closed.
 */
#include "persistence/TransactionManager.h"

#include "persistence/PersistenceError.h"

#include <algorithm>

namespace qv::persistence {
namespace {

using diagnostics::LogLevel;

// Atomic because managers may be constructed on different threads; the constructor's pre-increment
// gives the first one number 1.
std::atomic<std::int64_t> s_managerCount{0};

const char* const kBeginFailed = "BEGIN_FAILED";
const char* const kCallbackFailed = "CALLBACK_FAILED";
const char* const kCommitFailed = "COMMIT_FAILED";
const char* const kRollbackFailed = "ROLLBACK_FAILED";

// A generated identifier is used only when it is printable ASCII without blanks, 1 to 128
// characters long, so it can travel in every log record.
bool isUsableTransactionId(const std::string& id)
{
    if (id.empty() || id.size() > 128)
        return false;
    // The range leaves out the space (0x20) and DEL (0x7f). Bytes of a multi-byte UTF-8 character
    // fail too: they are negative where char is signed and above 0x7e where it is not.
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}

} // namespace

TransactionManager::TransactionManager(SqlExecutor& database,
                                       diagnostics::Logger& logger,
                                       const platform::MonotonicClock& monotonic,
                                       platform::Crypto* crypto)
    : m_database(database)
    , m_logger(logger)
    , m_monotonic(monotonic)
    , m_crypto(crypto)
    , m_managerNumber(++s_managerCount)
{}

std::int64_t TransactionManager::elapsedSince(std::int64_t startMs) const
{
    // A clock that went backwards (or cannot be read sensibly) reports no time at all.
    return std::max<std::int64_t>(0, m_monotonic.nowMs() - startMs);
}

std::string TransactionManager::nextTransactionId()
{
    // A plain integer is enough because this runs under m_queue. It advances even when a UUID is
    // used, so the third transaction of manager 2 falls back to "tx-2-3" whatever the first two
    // were called.
    const std::int64_t sequence = ++m_transactionCount;
    if (m_crypto != nullptr) {
        try {
            auto uuid = m_crypto->randomUuid();
            if (uuid && isUsableTransactionId(*uuid))
                return std::move(uuid).value();
        } catch (...) {
            // The fallback below still names the transaction uniquely.
        }
    }
    return "tx-" + std::to_string(m_managerNumber) + "-" + std::to_string(sequence);
}

Result<void> TransactionManager::runBody(const Body& body,
                                         const diagnostics::OperationContext& operation)
{
    const std::int64_t requestedAtMs = m_monotonic.nowMs();
    // Must come before the lock: std::mutex is not recursive, and locking it again on the owning
    // thread is undefined behaviour. A thread stores only its own id here, so a match cannot stem
    // from another caller.
    if (m_runningOn.load() == std::this_thread::get_id())
        return persistenceError(
            "A transaction is already open on this thread; nested work must use its handle.");
    // Transactions of one manager never overlap: each waits for its predecessor to settle,
    // whatever that outcome was.
    std::lock_guard queue(m_queue);
    m_runningOn.store(std::this_thread::get_id());
    auto outcome = runLocked(body, operation, requestedAtMs);
    // Cleared while the lock is still held; after the release it could wipe out the id just stored
    // by the next caller.
    m_runningOn.store(std::thread::id{});
    return outcome;
}

Result<void> TransactionManager::runLocked(const Body& body,
                                           const diagnostics::OperationContext& operation,
                                           std::int64_t requestedAtMs)
{
    auto state = std::make_shared<Transaction::State>();
    state->diagnostics = {nextTransactionId(), operation.operationId, operation.parentOperationId};
    state->operation = {
        operation.operationId, operation.parentOperationId, state->diagnostics.transactionId};
    const Transaction transaction(state);
    const diagnostics::OperationContext& tagged = state->operation;

    const auto log = [&](LogLevel level, const char* event, Json context) {
        m_logger.log(
            {level, "sqlite", event, tagged, [context = std::move(context)] { return context; }});
    };

    const std::int64_t queueWaitMs = elapsedSince(requestedAtMs);
    // Duration is counted from here, apart from the wait: requested at 1000, admitted at 1040 and
    // committed at 1100 gives a queue wait of 40 and a duration of 60.
    const std::int64_t startMs = m_monotonic.nowMs();
    if (auto begun = m_database.execute("BEGIN IMMEDIATE", tagged); !begun) {
        state->open.store(false);
        log(LogLevel::ERROR,
            "sqlite.transaction_begin_failed",
            {{"reasonCode", kBeginFailed}, {"queueWaitMs", queueWaitMs}});
        return storageFault(begun.error(), "SQLite transaction could not begin.");
    }
    log(LogLevel::DEBUG, "sqlite.transaction_started", {{"queueWaitMs", queueWaitMs}});

    std::optional<Error> failure;
    const char* reasonCode = kCallbackFailed;
    try {
        if (auto done = body(transaction); !done)
            failure = std::move(done).error();
    } catch (...) {
        // A throwing callback is a bug in the caller; its text could hold anything, so only
        // the fact that it failed is reported.
        failure = Error::of(ErrorCode::UNEXPECTED_FAILURE);
    }
    if (!failure) {
        if (auto committed = m_database.execute("COMMIT", tagged); committed) {
            state->open.store(false);
            const std::int64_t durationMs = elapsedSince(startMs);
            log(durationMs >= kSlowTransactionMs ? LogLevel::WARN : LogLevel::DEBUG,
                "sqlite.transaction_committed",
                {{"durationMs", durationMs}});
            return success();
        } else {
            failure = storageFault(committed.error(), "SQLite transaction could not commit.");
            reasonCode = kCommitFailed;
        }
    }

    // Reached after a failed callback or a failed COMMIT. SQLite can leave the transaction open
    // when COMMIT fails, for instance when the database is busy, and the next BEGIN on the
    // connection would then be refused.
    auto rolledBack = m_database.execute("ROLLBACK", tagged);
    state->open.store(false);
    const std::int64_t durationMs = elapsedSince(startMs);
    if (rolledBack) {
        log(LogLevel::ERROR,
            "sqlite.transaction_rolled_back",
            {{"reasonCode", reasonCode}, {"durationMs", durationMs}});
        return std::move(*failure);
    }
    log(LogLevel::ERROR,
        "sqlite.transaction_failed",
        {{"reasonCode", reasonCode}, {"durationMs", durationMs}});
    log(LogLevel::ERROR, "sqlite.rollback_failed", {{"reasonCode", kRollbackFailed}});
    const Error rollbackError = storageFault(rolledBack.error());
    // Both causes are kept, since the rollback failure alone would hide what went wrong first.
    return Error::of(ErrorCode::PERSISTENCE_ERROR,
                     "SQLite transaction failed and could not be rolled back.",
                     Json{{"cause",
                           {{"transaction", describeCause(*failure)},
                            {"rollback", describeCause(rollbackError)}}}});
}

} // namespace qv::persistence
