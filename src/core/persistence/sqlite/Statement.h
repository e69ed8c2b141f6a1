#pragma once

#include "foundation/Result.h"
#include "persistence/sqlite/Connection.h"
#include "persistence/sqlite/Row.h"
#include "persistence/sqlite/Value.h"

#include <memory>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace qv::persistence::sqlite {

// One prepared statement. Values only ever enter through bound parameters; the SQL text is
// fixed by the caller. Move-only; finalised when destroyed.
class Statement
{
public:
    // Prepares exactly one statement; trailing SQL after it is refused.
    static Result<Statement> prepare(Connection& connection, std::string_view sql);

    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() = default;

    // Binds all parameters in order; their number must match the statement's placeholders.
    Result<void> bind(const Parameters& parameters);
    // Advances; true when a row is ready to read.
    Result<bool> step();
    // The current row (valid after step() answered true).
    Result<Row> row();
    // Steps to the end and collects every row.
    Result<std::vector<Row>> fetchAll();
    // Makes the statement ready to run again; bindings are kept.
    Result<void> reset();

private:
    struct Finalizer
    {
        void operator()(sqlite3_stmt* statement) const;
    };
    Statement(sqlite3* connection, sqlite3_stmt* statement);

    sqlite3* m_connection = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    Row::ColumnNames m_columns;
};

} // namespace qv::persistence::sqlite
