#include "persistence/ConnectionExecutor.h"

namespace qv::persistence {

Result<void> ConnectionExecutor::execute(const std::string& script,
                                         const diagnostics::OperationContext&)
{
    return m_connection.execute(script);
}

Result<std::vector<sqlite::Row>> ConnectionExecutor::query(const std::string& sql,
                                                           const sqlite::Parameters& parameters,
                                                           const diagnostics::OperationContext&)
{
    return m_connection.query(sql, parameters);
}

Result<std::int64_t> ConnectionExecutor::run(const std::string& sql,
                                             const sqlite::Parameters& parameters,
                                             const diagnostics::OperationContext&)
{
    return m_connection.run(sql, parameters);
}

} // namespace qv::persistence
