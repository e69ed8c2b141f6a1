#pragma once

#include <cstdint>
#include <optional>

namespace qv {

// The largest integer every stored number may hold (2^53 - 1). Values beyond it cannot be
// represented exactly in the JSON the system writes, so they are refused wherever they enter.
inline constexpr std::int64_t kMaxSafeInteger = 9007199254740991;

constexpr bool isSafeInteger(std::int64_t value)
{
    return value >= -kMaxSafeInteger && value <= kMaxSafeInteger;
}

constexpr bool isSafeNonNegative(std::int64_t value)
{
    return value >= 0 && value <= kMaxSafeInteger;
}

// Checked arithmetic: nullopt when the exact result is not a safe integer.
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> checkedMultiply(std::int64_t a, std::int64_t b);

// A double that holds a safe integer exactly (as JSON numbers arrive), else nullopt.
std::optional<std::int64_t> safeIntegerFromDouble(double value);

} // namespace qv
