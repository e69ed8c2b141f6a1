/*
 * Reduces the three number forms nlohmann stores (unsigned, signed, floating) to one range-checked
 * integer.
 */
#include "JsonNumber.h"

#include "foundation/SafeInteger.h"

namespace qv {

std::optional<std::int64_t> jsonSafeInteger(const Json& value)
{
    // Tested first because is_number_integer is also true for unsigned values, and 2^63 read as
    // int64_t would turn negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(kMaxSafeInteger))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (!isSafeInteger(number))
            return std::nullopt;
        return number;
    }
    if (value.is_number_float())
        return safeIntegerFromDouble(value.get<double>());
    return std::nullopt;
}

} // namespace qv
