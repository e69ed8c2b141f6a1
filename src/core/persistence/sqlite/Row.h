#pragma once

#include "persistence/sqlite/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::persistence::sqlite {

// One result row: the column names in the order the statement produced them, and one value per
// column. Rows of one result share their column-name list.
class Row
{
public:
    using ColumnNames = std::shared_ptr<const std::vector<std::string>>;

    Row(ColumnNames columns, std::vector<Value> values);

    [[nodiscard]] std::size_t size() const { return m_values.size(); }
    [[nodiscard]] const std::vector<std::string>& columnNames() const { return *m_columns; }
    [[nodiscard]] const std::vector<Value>& values() const { return m_values; }
    [[nodiscard]] const Value& at(std::size_t index) const { return m_values.at(index); }
    // The value of the first column with this name, or nullptr when there is none.
    [[nodiscard]] const Value* find(std::string_view column) const;

private:
    ColumnNames m_columns;
    std::vector<Value> m_values;
};

} // namespace qv::persistence::sqlite
