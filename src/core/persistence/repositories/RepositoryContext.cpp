/*
 * Gives the repositories one route to the database, which adds tracing, a check that the
 * transaction is open, and translation of storage errors. A read logs and queries in one call. A
 * write is split: beginWrite logs once, then run executes each statement, so an operation with
 * several statements leaves a single trace entry.
 */
#include "persistence/repositories/RepositoryContext.h"

#include "foundation/SafeInteger.h"
#include "persistence/PersistenceError.h"

namespace qv::persistence {

// The three collaborators are held by reference and not owned, so they must outlive this context.
RepositoryContext::RepositoryContext(SqlExecutor& database,
                                     diagnostics::Logger& logger,
                                     const platform::Clock& clock)
    : m_database(database)
    , m_logger(logger)
    , m_clock(clock)
{}

void RepositoryContext::logOperation(std::string_view operationName,
                                     const diagnostics::OperationContext& operation)
{
    // Calls made without a transaction or an operation are not traced.
    if (!operation.transactionId && !operation.operationId && !operation.parentOperationId)
        return;
    // The name is copied into the lambda, so building the entry does not depend on the caller's
    // string view still being valid.
    m_logger.log({diagnostics::LogLevel::DEBUG,
                  "persistence",
                  "persistence.operation",
                  operation,
                  [name = std::string(operationName)] {
                      return Json{{"operation", name}};
                  }});
}

Result<std::vector<sqlite::Row>> RepositoryContext::read(std::string_view operationName,
                                                         const std::string& sql,
                                                         const sqlite::Parameters& parameters,
                                                         const ReadContext& context)
{
    // Logged before the query runs, so an operation that then fails has still been traced.
    logOperation(operationName, context.operation());
    return query(sql, parameters, context.operation());
}

Result<std::vector<sqlite::Row>>
RepositoryContext::query(const std::string& sql,
                         const sqlite::Parameters& parameters,
                         const diagnostics::OperationContext& operation)
{
    auto rows = m_database.query(sql, parameters, operation);
    if (!rows)
        return storageFault(rows.error());
    return rows;
}

Result<void> RepositoryContext::beginWrite(std::string_view operationName,
                                           const Transaction& transaction)
{
    // Writes happen only inside the transaction manager: a handle kept past the end of its
    // transaction would otherwise write in autocommit, or inside someone else's transaction.
    if (!transaction.isOpen())
        return persistenceError("Repository writes require an open transaction.");
    logOperation(operationName, transaction.operation());
    return success();
}

Result<std::int64_t> RepositoryContext::run(const std::string& sql,
                                            const sqlite::Parameters& parameters,
                                            const Transaction& transaction)
{
    // Checked again for each statement, because beginWrite vouches only for the moment it was
    // called and a write may run several statements.
    if (!transaction.isOpen())
        return persistenceError("Repository writes require an open transaction.");
    auto changed = m_database.run(sql, parameters, transaction.operation());
    if (!changed)
        return storageFault(changed.error());
    // Zero is a success here. Callers that need a row to exist must compare the count themselves,
    // as the PIN save does.
    return changed;
}

Result<domain::Instant> RepositoryContext::writeTimestamp() const
{
    const std::int64_t now = m_clock.nowMs();
    // A bad clock reading becomes an error before any statement is built, so a time such as -1 is
    // never stored.
    if (!isSafeNonNegative(now))
        return persistenceError("Write timestamp must be a non-negative integer in milliseconds.");
    return now;
}

} // namespace qv::persistence
