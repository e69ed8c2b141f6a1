/*
 * Wraps the SQLite C API in a handle owner whose calls return a Result, with engine failures
 * turned into values by engineError. After open, query and run pass their SQL through a Statement
 * to be prepared, bound and stepped, while execute hands a whole script straight to the engine.
 * The handle ends either in close, which can report a failure, or in Closer when its owner is
 * destroyed.
 */
#include "persistence/sqlite/Connection.h"

#include "persistence/sqlite/Statement.h"

#include <sqlite3.h>

#include <string>

namespace qv::persistence::sqlite {

// Call this before another engine call on the same handle, which would replace the stored error.
// The extended code is finer than the plain one: a UNIQUE violation gives 2067, which is 19 + (8
// << 8).
Error engineError(sqlite3* handle, int resultCode)
{
    const char* message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(resultCode);
    const int extended = handle != nullptr ? sqlite3_extended_errcode(handle) : resultCode;
    return Error::of(ErrorCode::STORAGE_FAILURE,
                     message != nullptr ? message : sqlite3_errstr(resultCode),
                     Json{{"sqliteCode", extended}});
}

void Connection::Closer::operator()(sqlite3* handle) const
{
    // close_v2 defers the close until every statement is finalised, so it cannot fail here.
    sqlite3_close_v2(handle);
}

Connection::Connection(sqlite3* handle)
    : m_handle(handle)
{}

Result<Connection> Connection::open(const std::filesystem::path& path, OpenMode mode)
{
    const int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                      | SQLITE_OPEN_FULLMUTEX;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.string().c_str(), &handle, flags, nullptr);
    // SQLite can hand back a handle even when opening fails, so it gets its owner before rc is
    // checked. The early return then closes it, after the error has been read.
    Connection connection(handle);
    if (rc != SQLITE_OK)
        return engineError(handle, rc);
    sqlite3_extended_result_codes(handle, 1);
    return connection;
}

Result<Connection> Connection::openInMemory()
{
    return open(":memory:");
}

Result<void> Connection::execute(std::string_view script)
{
    if (!isOpen())
        return Error::of(ErrorCode::STORAGE_FAILURE, "The database connection is closed.");
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(script);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_handle.get(), text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return success();
    Error error = engineError(m_handle.get(), rc);
    if (message != nullptr) {
        error.message = message;
        sqlite3_free(message);
    }
    return error;
}

Result<std::vector<Row>> Connection::query(std::string_view sql, const Parameters& parameters)
{
    auto statement = Statement::prepare(*this, sql);
    if (!statement)
        return statement.error();
    if (auto bound = statement->bind(parameters); !bound)
        return bound.error();
    return statement->fetchAll();
}

Result<std::int64_t> Connection::run(std::string_view sql, const Parameters& parameters)
{
    auto statement = Statement::prepare(*this, sql);
    if (!statement)
        return statement.error();
    if (auto bound = statement->bind(parameters); !bound)
        return bound.error();
    for (;;) {
        auto stepped = statement->step();
        if (!stepped)
            return stepped.error();
        if (!*stepped)
            break;
    }
    return static_cast<std::int64_t>(sqlite3_changes64(m_handle.get()));
}

Result<void> Connection::close()
{
    if (!isOpen())
        return success();
    // Unlike close_v2, this refuses with SQLITE_BUSY while a statement is still unfinalised. The
    // handle then stays owned and open, so close can be tried again.
    const int rc = sqlite3_close(m_handle.get());
    if (rc != SQLITE_OK)
        return engineError(m_handle.get(), rc);
    (void)m_handle.release(); // closed above
    return success();
}

Error Connection::lastError() const
{
    return engineError(m_handle.get(), isOpen() ? sqlite3_errcode(m_handle.get()) : SQLITE_MISUSE);
}

} // namespace qv::persistence::sqlite
