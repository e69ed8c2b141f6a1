/*
 * Turns a double into text, with NaN and the infinities spelled out.
 */
#include "NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace qv::matching {

std::string formatNumber(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero also compares equal to 0, so it never prints as "-0".
    if (value == 0)
        return "0";
    std::array<char, 64> buffer{};
    // 1e21 and above may take exponent form, such as "1e+21".
    const bool whole = std::trunc(value) == value && std::fabs(value) < 1e21;
    const auto result =
        whole ? std::to_chars(
            buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0)
              : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace qv::matching
