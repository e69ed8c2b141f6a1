#pragma once

#include "foundation/Result.h"
#include "persistence/sqlite/Row.h"
#include "persistence/sqlite/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;

namespace qv::persistence::sqlite {

enum class OpenMode
{
    ReadWriteCreate,
    ReadOnly
};

// An open SQLite connection. Move-only; the handle is closed when the last owner goes away.
// A connection belongs to one thread at a time: the storage worker owns the writing one.
// Engine failures come back as STORAGE_FAILURE with the engine's message and its extended
// result code in details.sqliteCode.
class Connection
{
public:
    static Result<Connection> open(const std::filesystem::path& path,
                                   OpenMode mode = OpenMode::ReadWriteCreate);
    static Result<Connection> openInMemory();

    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() = default;

    // Executes every statement of a fixed script (no parameters, results discarded).
    Result<void> execute(std::string_view script);
    // Runs one statement with bound parameters and answers every row.
    Result<std::vector<Row>> query(std::string_view sql, const Parameters& parameters = {});
    // Runs one statement with bound parameters and answers the number of rows it changed.
    Result<std::int64_t> run(std::string_view sql, const Parameters& parameters = {});

    // Closes now and reports a failure instead of leaving it to the destructor.
    Result<void> close();
    [[nodiscard]] bool isOpen() const { return m_handle != nullptr; }
    [[nodiscard]] sqlite3* handle() const { return m_handle.get(); }

    // The engine's current error as an Error (message of the most recent failed call).
    [[nodiscard]] Error lastError() const;

private:
    struct Closer
    {
        void operator()(sqlite3* handle) const;
    };
    explicit Connection(sqlite3* handle);

    std::unique_ptr<sqlite3, Closer> m_handle;
};

// An Error for a failed engine call on this handle.
Error engineError(sqlite3* handle, int resultCode);

} // namespace qv::persistence::sqlite
