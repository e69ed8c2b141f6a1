/*
 * Carries one SQL statement from text to rows: prepare compiles it, bind fills the placeholders,
 * and step and row walk the result, with fetchAll looping over those two. Values are copied on the
 * way in and on the way out, so neither the parameters nor the rows depend on engine buffers. The
 * column names are read once at construction and shared by every row. A statement that has been
 * stepped must be reset before it is bound again.
 */
#include "persistence/sqlite/Statement.h"

#include <sqlite3.h>

#include <cctype>
#include <string>

namespace qv::persistence::sqlite {
namespace {

// Anything else counts as further SQL, even a comment: "; \n" passes, "-- x" does not.
bool onlySpaceOrSemicolons(const char* text)
{
    for (; text != nullptr && *text != '\0'; ++text) {
        if (*text != ';' && std::isspace(static_cast<unsigned char>(*text)) == 0)
            return false;
    }
    return true;
}

} // namespace

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

// Takes ownership of the statement but not of the connection, which is kept only to read error
// details. A statement without a result, such as a plain INSERT, gets an empty name list.
Statement::Statement(sqlite3* connection, sqlite3_stmt* statement)
    : m_connection(connection)
    , m_statement(statement)
{
    const int count = sqlite3_column_count(statement);
    auto names = std::make_shared<std::vector<std::string>>();
    names->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        names->emplace_back(name != nullptr ? name : "");
    }
    m_columns = std::move(names);
}

Result<Statement> Statement::prepare(Connection& connection, std::string_view sql)
{
    if (!connection.isOpen())
        return Error::of(ErrorCode::STORAGE_FAILURE, "The database connection is closed.");
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(
        connection.handle(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    // Owns the statement through the early returns below, so refused SQL is still finalised.
    std::unique_ptr<sqlite3_stmt, Finalizer> guard(raw);
    if (rc != SQLITE_OK)
        return engineError(connection.handle(), rc);
    // SQLite reports success with a null statement when the text is empty or only a comment.
    if (raw == nullptr)
        return Error::of(ErrorCode::INVALID_ARGUMENT, "The SQL text holds no statement.");
    // tail points into the caller's text just past the first statement. For "SELECT 1; SELECT 2"
    // it stands at offset 9, so rest is " SELECT 2" and the call is refused.
    const std::string rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (!onlySpaceOrSemicolons(rest.c_str()))
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "The SQL text holds more than one statement.");
    return Statement(connection.handle(), guard.release());
}

// Each value's variant alternative picks the engine call, so a number held as text is bound as
// text. If one binding fails, the ones before it stay in place.
Result<void> Statement::bind(const Parameters& parameters)
{
    sqlite3_stmt* statement = m_statement.get();
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(statement)) != parameters.size())
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "The number of SQL parameters does not match the statement.");
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers placeholders from 1, the vector from 0.
        const int index = static_cast<int>(i) + 1;
        const Value& value = parameters[i];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(value)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto* number = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes the engine copy the bytes at once, so the caller's parameters
            // may be gone by the time step runs.
            rc = sqlite3_bind_text64(
                statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            const auto& bytes = std::get<Bytes>(value);
            // A zero-length blob must stay a blob: binding a null pointer would store NULL.
            rc = bytes.empty() ? sqlite3_bind_zeroblob(statement, index, 0)
                               : sqlite3_bind_blob64(
                                   statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return engineError(m_connection, rc);
    }
    return success();
}

Result<bool> Statement::step()
{
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return engineError(m_connection, rc);
}

// Copies the row out, because the engine's text and blob pointers become invalid at the next step,
// reset or finalise. The type is read before the value, since a converting read could change what
// it reports.
Result<Row> Statement::row()
{
    sqlite3_stmt* statement = m_statement.get();
    std::vector<Value> values;
    values.reserve(m_columns->size());
    for (int i = 0; i < static_cast<int>(m_columns->size()); ++i) {
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_NULL:
            values.emplace_back(std::monostate{});
            break;
        case SQLITE_INTEGER:
            values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, i)));
            break;
        case SQLITE_FLOAT:
            values.emplace_back(sqlite3_column_double(statement, i));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            // The byte count is asked for after the text, so that it measures the UTF-8 form just
            // produced. Passing it on keeps any zero bytes inside the text.
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
            values.emplace_back(
                std::string(text != nullptr ? text : "", text != nullptr ? size : 0));
            break;
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, i));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
            // The engine returns a null pointer for a zero-length blob. It becomes empty Bytes
            // here and so stays distinct from NULL.
            values.emplace_back(data != nullptr ? Bytes(data, data + size) : Bytes{});
            break;
        }
        default:
            return Error::of(ErrorCode::STORAGE_FAILURE,
                             "SQLite WASM returned invalid query rows.");
        }
    }
    return Row(m_columns, std::move(values));
}

// Starts from the statement's current position, so rows already stepped past are not included. No
// rows gives an empty vector; a failure midway discards the rows collected so far.
Result<std::vector<Row>> Statement::fetchAll()
{
    std::vector<Row> rows;
    for (;;) {
        auto stepped = step();
        if (!stepped)
            return stepped.error();
        if (!*stepped)
            return rows;
        auto current = row();
        if (!current)
            return current.error();
        rows.push_back(std::move(*current));
    }
}

Result<void> Statement::reset()
{
    // sqlite3_reset repeats the error of a preceding failed step, so a failure here need not mean
    // that the reset itself went wrong.
    const int rc = sqlite3_reset(m_statement.get());
    if (rc != SQLITE_OK)
        return engineError(m_connection, rc);
    return success();
}

} // namespace qv::persistence::sqlite
