#pragma once

#include "persistence/SqlExecutor.h"
#include "persistence/sqlite/Connection.h"

namespace qv::persistence {

// Runs statements straight on a connection owned by the calling thread, without a worker in
// between: for tools that fill or read a database file on their own thread (the benchmark
// data generator, long read-only work on a second connection).
class ConnectionExecutor final : public SqlExecutor
{
public:
    explicit ConnectionExecutor(sqlite::Connection& connection)
        : m_connection(connection)
    {}

    Result<void> execute(const std::string& script,
                         const diagnostics::OperationContext& operation = {}) override;
    Result<std::vector<sqlite::Row>>
    query(const std::string& sql,
          const sqlite::Parameters& parameters = {},
          const diagnostics::OperationContext& operation = {}) override;
    Result<std::int64_t> run(const std::string& sql,
                             const sqlite::Parameters& parameters = {},
                             const diagnostics::OperationContext& operation = {}) override;

private:
    sqlite::Connection& m_connection;
};

} // namespace qv::persistence
