#pragma once

#include "diagnostics/Logger.h"
#include "domain/DomainRule.h"
#include "foundation/Result.h"
#include "persistence/SqlExecutor.h"
#include "persistence/Transaction.h"
#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::persistence {

// What a repository read runs under: an open transaction, a caller's operation context, or
// nothing. Reads outside a transaction run at once; they are traced in the log only when they
// carry identifiers.
class ReadContext
{
public:
    ReadContext() = default;
    ReadContext(const Transaction& transaction) // NOLINT(google-explicit-constructor)
        : m_operation(transaction.operation())
    {}
    ReadContext(
        const diagnostics::OperationContext& operation) // NOLINT(google-explicit-constructor)
        : m_operation(operation)
    {}

    [[nodiscard]] const diagnostics::OperationContext& operation() const { return m_operation; }

private:
    diagnostics::OperationContext m_operation;
};

// What every repository of one persistence bundle shares: the database, the log and the clock
// that stamps writes. Each repository operation logs itself once under its name; storage
// failures come back as persistence errors.
class RepositoryContext
{
public:
    RepositoryContext(SqlExecutor& database,
                      diagnostics::Logger& logger,
                      const platform::Clock& clock);
    RepositoryContext(const RepositoryContext&) = delete;
    RepositoryContext& operator=(const RepositoryContext&) = delete;

    // Logs a read operation (when it carries identifiers) and runs its query.
    Result<std::vector<sqlite::Row>> read(std::string_view operationName,
                                          const std::string& sql,
                                          const sqlite::Parameters& parameters,
                                          const ReadContext& context);
    // A further query of an operation already logged.
    Result<std::vector<sqlite::Row>> query(const std::string& sql,
                                           const sqlite::Parameters& parameters,
                                           const diagnostics::OperationContext& operation);

    // Starts a write operation: refuses a handle whose transaction has ended, then logs.
    Result<void> beginWrite(std::string_view operationName, const Transaction& transaction);
    // One changing statement of a write operation; answers the number of rows changed.
    Result<std::int64_t> run(const std::string& sql,
                             const sqlite::Parameters& parameters,
                             const Transaction& transaction);

    // The instant stamped into created_at_ms and updated_at_ms, from the bundle's clock.
    Result<domain::Instant> writeTimestamp() const;

private:
    void logOperation(std::string_view operationName,
                      const diagnostics::OperationContext& operation);

    SqlExecutor& m_database;
    diagnostics::Logger& m_logger;
    const platform::Clock& m_clock;
};

// Statement parameters from record fields.
inline sqlite::Value sqlText(const std::string& text)
{
    return text;
}
inline sqlite::Value sqlText(const std::optional<std::string>& text)
{
    return text ? sqlite::Value(*text) : sqlite::Value();
}
inline sqlite::Value sqlInteger(std::int64_t value)
{
    return value;
}
inline sqlite::Value sqlInteger(const std::optional<std::int64_t>& value)
{
    return value ? sqlite::Value(*value) : sqlite::Value();
}
inline sqlite::Value sqlFlag(bool value)
{
    return std::int64_t{value ? 1 : 0};
}

} // namespace qv::persistence
