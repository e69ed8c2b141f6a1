/*
 * Runs the SQLite wrapper against in-memory databases and pins what its callers can rely on. Each
 * test opens its own connection, so no table or row carries over. Scripts go through execute,
 * single changes through run, which yields a change count, and reads through query, which yields
 * rows. A call gives back either a value or an error with a code and message, and the tests check
 * both sides.
 */
#include "PersistenceTestSupport.h"
#include "persistence/sqlite/Connection.h"
#include "persistence/sqlite/Statement.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

using namespace qv;
using namespace qv::persistence;
using namespace qv::persistence::sqlite;

// Checked at compile time: a change that makes either type copyable, or lets its move throw, stops
// the build instead of failing a test.
static_assert(
    !std::is_copy_constructible_v<Connection> && std::is_nothrow_move_constructible_v<Connection>);
static_assert(
    !std::is_copy_constructible_v<Statement> && std::is_nothrow_move_constructible_v<Statement>);

TEST(SqliteConnection, every_value_kind_survives_a_round_trip_through_bound_parameters)
{
    auto db = Connection::openInMemory();
    QV_ASSERT_OK(db);
    QV_ASSERT_OK(db->execute("CREATE TABLE t (v)"));

    // The empty cases matter: an empty blob must not turn into NULL, an empty text must stay text.
    const std::vector<Value> values = {std::monostate{},
                                       std::int64_t{0},
                                       std::numeric_limits<std::int64_t>::max(),
                                       std::numeric_limits<std::int64_t>::min(),
                                       2.5,
                                       std::string{},
                                       std::string("Ōtautahi \"club\"; DROP TABLE t; --"),
                                       Bytes{},
                                       Bytes{0, 1, 255}};
    // Column v has no declared type, so SQLite applies no conversion and stores each value in the
    // kind it was bound as.
    for (const auto& value : values) {
        auto changed = db->run("INSERT INTO t (v) VALUES (?)", {value});
        QV_ASSERT_OK(changed);
        EXPECT_EQ(*changed, 1);
    }
    // Rows inserted one after another into the empty table get rising rowids, so row i belongs to
    // values[i].
    auto rows = db->query("SELECT v FROM t ORDER BY rowid");
    QV_ASSERT_OK(rows);
    ASSERT_EQ(rows->size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows->at(i).at(0), values[i]);
    }
}

TEST(SqliteConnection, rows_keep_their_column_names_in_statement_order)
{
    auto db = Connection::openInMemory();
    QV_ASSERT_OK(db);
    auto rows = db->query("SELECT 3 AS zeta, 'x' AS alpha, NULL AS mid");
    QV_ASSERT_OK(rows);
    ASSERT_EQ(rows->size(), 1U);
    const Row& row = rows->front();
    EXPECT_EQ(row.columnNames(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    // A null pointer means the column does not exist. The SQL NULL in mid is still found, as a
    // value that isNull accepts.
    ASSERT_NE(row.find("alpha"), nullptr);
    EXPECT_EQ(*textOf(*row.find("alpha")), "x");
    EXPECT_TRUE(isNull(*row.find("mid")));
    EXPECT_EQ(row.find("missing"), nullptr);
}

TEST(SqliteStatement, refuses_statements_it_cannot_run_safely)
{
    auto db = Connection::openInMemory();
    QV_ASSERT_OK(db);
    // Both tables exist, so each statement in the cases would be valid by itself and the refusal
    // comes from the parameter or statement count alone.
    QV_ASSERT_OK(db->execute("CREATE TABLE t (a, b); CREATE TABLE u (a);"));

    struct Case
    {
        const char* name;
        const char* sql;
        Parameters parameters;
        const char* message;
    };
    const Case cases[] = {
        {"too few parameters",
         "INSERT INTO t (a, b) VALUES (?, ?)",
         {std::int64_t{1}},
         "The number of SQL parameters does not match the statement."},
        {"too many parameters",
         "SELECT a FROM t",
         {std::int64_t{1}},
         "The number of SQL parameters does not match the statement."},
        {"a second statement",
         "SELECT a FROM t; DELETE FROM u",
         {},
         "The SQL text holds more than one statement."},
        {"no statement", "  ", {}, "The SQL text holds no statement."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike execute, which ran two statements above, query takes exactly one.
        auto rows = db->query(c.sql, c.parameters);
        ASSERT_FALSE(rows);
        EXPECT_EQ(rows.error().code, ErrorCode::INVALID_ARGUMENT);
        EXPECT_EQ(rows.error().message, c.message);
    }
    // A trailing semicolon is still one statement.
    QV_EXPECT_OK(db->query("SELECT a FROM t;"));
}

TEST(SqliteConnection, engine_failures_carry_the_engine_message_and_code)
{
    auto db = Connection::openInMemory();
    QV_ASSERT_OK(db);
    QV_ASSERT_OK(db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER CHECK (n > 0))"));

    // Zero breaks n > 0, so this row is not stored and does not add to the count at the end.
    auto violated = db->run("INSERT INTO t (n) VALUES (?)", {std::int64_t{0}});
    ASSERT_FALSE(violated);
    EXPECT_EQ(violated.error().code, ErrorCode::STORAGE_FAILURE);
    EXPECT_EQ(violated.error().message, "CHECK constraint failed: n > 0");
    // The extended code is the base constraint code plus a subcode in the next byte: 19 + 256 =
    // 275.
    EXPECT_EQ(violated.error().details.at("sqliteCode"), 275); // SQLITE_CONSTRAINT_CHECK

    // The first insert succeeds before the unknown table stops the script, which leaves one row.
    auto script = db->execute("INSERT INTO t (n) VALUES (1); INSERT INTO missing VALUES (1);");
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().message, "no such table: missing");
    // Statements of a script before the failing one have run.
    EXPECT_EQ(*integerOf(db->query("SELECT count(*) FROM t")->front().at(0)), 1);
}
