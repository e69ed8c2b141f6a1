#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv::persistence::sqlite {

using Bytes = std::vector<std::uint8_t>;

// One SQL value as the engine stores it: NULL, 64-bit integer, double, text (UTF-8) or bytes.
// Every statement parameter and every column of a result row is one of these; nothing else
// crosses the storage boundary.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Bytes>;

// Parameters bound in order to the placeholders of one statement.
using Parameters = std::vector<Value>;

inline bool isNull(const Value& value)
{
    return std::holds_alternative<std::monostate>(value);
}

inline std::optional<std::int64_t> integerOf(const Value& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return *integer;
    return std::nullopt;
}

inline const std::string* textOf(const Value& value)
{
    return std::get_if<std::string>(&value);
}

// The value written as plain text for messages: "null", digits, the text itself, or
// "<n bytes>" for a byte array.
std::string describeValue(const Value& value);

} // namespace qv::persistence::sqlite
