#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "persistence/sqlite/Row.h"
#include "persistence/sqlite/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::persistence {

// What the transaction manager, repositories and read-only checks need from a database: run a
// fixed script, a query with bound parameters, or one changing statement. The storage client
// is the one implementation over the writing connection; a reader over a second, read-only
// connection can offer the same for long reads. The operation context is used only for logs.
class SqlExecutor
{
public:
    virtual ~SqlExecutor() = default;

    virtual Result<void> execute(const std::string& script,
                                 const diagnostics::OperationContext& operation = {}) = 0;
    virtual Result<std::vector<sqlite::Row>>
    query(const std::string& sql,
          const sqlite::Parameters& parameters = {},
          const diagnostics::OperationContext& operation = {}) = 0;
    // Answers the number of rows the statement changed.
    virtual Result<std::int64_t> run(const std::string& sql,
                                     const sqlite::Parameters& parameters = {},
                                     const diagnostics::OperationContext& operation = {}) = 0;
};

} // namespace qv::persistence
