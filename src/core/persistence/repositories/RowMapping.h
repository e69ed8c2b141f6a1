#pragma once

#include "foundation/Result.h"
#include "persistence/sqlite/Row.h"

#include <optional>
#include <vector>

namespace qv::persistence {

// Maps every row with `map` (Result<T>(const sqlite::Row&)); the first refused row fails all.
template <typename T, typename Map>
Result<std::vector<T>> mapRows(const std::vector<sqlite::Row>& rows, Map map)
{
    std::vector<T> records;
    records.reserve(rows.size());
    for (const auto& row : rows) {
        Result<T> record = map(row);
        if (!record)
            return std::move(record).error();
        records.push_back(std::move(record).value());
    }
    return records;
}

// The first row mapped, or nothing when there is none.
template <typename T, typename Map>
Result<std::optional<T>> mapFirstRow(const std::vector<sqlite::Row>& rows, Map map)
{
    if (rows.empty())
        return std::optional<T>();
    Result<T> record = map(rows.front());
    if (!record)
        return std::move(record).error();
    return std::optional<T>(std::move(record).value());
}

} // namespace qv::persistence
