#pragma once

#include "domain/EnumText.h"
#include "foundation/Error.h"
#include "foundation/Json.h"
#include "persistence/sqlite/Row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::persistence {

// Reads the columns of one stored row, checking each for the kind it must hold before it is
// used. The first column that fails is remembered and every later read answers a default, so
// a mapping reads its columns in order and asks for the error once at the end:
//     RowReader row(stored);
//     court.id = row.text("id");
//     court.active = row.flag("active");
//     if (row.failed()) return row.error();
// Failures are persistence errors, "Invalid persisted field {column}: expected {kind}.".
class RowReader
{
public:
    explicit RowReader(const sqlite::Row& row)
        : m_row(row)
    {}

    std::string text(std::string_view column);
    std::optional<std::string> optionalText(std::string_view column);
    // Safe integers, and safe integers of at least 0.
    std::int64_t integer(std::string_view column);
    std::optional<std::int64_t> optionalInteger(std::string_view column);
    std::int64_t nonNegative(std::string_view column);
    std::optional<std::int64_t> optionalNonNegative(std::string_view column);
    bool flag(std::string_view column);

    // One of the enumeration's names; the kind lists them joined by " or ".
    template <typename E>
    E enumeration(std::string_view column)
    {
        return optionalEnumeration<E>(column, false).value_or(E{});
    }
    template <typename E>
    std::optional<E> optionalEnumeration(std::string_view column, bool nullable = true)
    {
        const auto value = nullable ? optionalText(column) : std::optional(text(column));
        if (failed() || !value)
            return std::nullopt;
        const auto parsed = domain::enumFromName<E>(*value);
        if (!parsed)
            failKind(column, domain::enumNamesJoined<E>(" or "));
        return parsed;
    }

    // Identifier text that is not blank: "{kind} id must not be blank." otherwise.
    std::string identifier(std::string_view column, std::string_view kind);
    // Trimmed text that is not blank: "{subject} must not be blank." otherwise.
    std::string name(std::string_view column, std::string_view subject);
    // JSON text holding an object: "Invalid persisted {what} JSON." when it does not parse,
    // "Invalid persisted {what}: expected object." for anything but an object.
    Json jsonObject(std::string_view column, std::string_view what);
    std::optional<Json> optionalJsonObject(std::string_view column, std::string_view what);

    // Records a failure found by the mapping itself (the first one wins).
    void fail(Error error);
    void failWith(std::string message);
    [[nodiscard]] bool failed() const { return m_error.has_value(); }
    [[nodiscard]] const Error& error() const { return *m_error; }

private:
    const sqlite::Value* value(std::string_view column);
    void failKind(std::string_view column, std::string_view kind);
    Json parseObject(const std::string& text, std::string_view what);

    const sqlite::Row& m_row;
    std::optional<Error> m_error;
};

} // namespace qv::persistence
