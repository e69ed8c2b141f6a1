/*
 * Does integer arithmetic and double conversion that give nullopt instead of leaving the safe
 * range.
 */
#include "SafeInteger.h"

#include <cmath>

namespace qv {

std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // Overflow of 64 bits is caught first; a wrapped sum could otherwise land back inside the safe
    // range.
    if (__builtin_add_overflow(a, b, &sum) || !isSafeInteger(sum))
        return std::nullopt;
    return sum;
}

std::optional<std::int64_t> checkedMultiply(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || !isSafeInteger(product))
        return std::nullopt;
    return product;
}

std::optional<std::int64_t> safeIntegerFromDouble(double value)
{
    if (!std::isfinite(value) || std::trunc(value) != value)
        return std::nullopt;
    // Must precede the cast, which is undefined for doubles outside int64_t.
    if (value > static_cast<double>(kMaxSafeInteger)
        || value < -static_cast<double>(kMaxSafeInteger))
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

} // namespace qv
