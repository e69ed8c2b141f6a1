/*
 * Pairs each value with its column name by position for lookup, and turns single values into
 * message text.
 */
#include "persistence/sqlite/Row.h"

#include "foundation/Assert.h"

#include <fmt/format.h>
#include <string>

namespace qv::persistence::sqlite {

Row::Row(ColumnNames columns, std::vector<Value> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
    // find uses one index for both lists, so their sizes must agree.
    QV_ASSERT(m_columns != nullptr && m_columns->size() == m_values.size());
}

// The match is exact, including case. When a join yields two columns named "id", the left one
// wins. The pointer refers into this row and must not outlive it.
const Value* Row::find(std::string_view column) const
{
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if ((*m_columns)[i] == column)
            return &m_values[i];
    }
    return nullptr;
}

std::string describeValue(const Value& value)
{
    struct Describe
    {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(std::int64_t integer) const { return std::to_string(integer); }
        // fmt writes the shortest text that reads back as the same double: 0.1 gives "0.1", where
        // std::to_string would give "0.100000".
        std::string operator()(double number) const { return fmt::format("{}", number); }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(const Bytes& bytes) const
        {
            return "<" + std::to_string(bytes.size()) + " bytes>";
        }
    };
    return std::visit(Describe{}, value);
}

} // namespace qv::persistence::sqlite
