#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::domain {

// Money is a whole number of cents (New Zealand dollars), never negative, and never larger
// than a safe integer. No function here goes through floating point: cents are split with
// integer division so that large amounts keep every cent.

inline constexpr std::string_view kInvalidAmountMessage =
    "amountMinor must be a non-negative integer";

bool isValidMinorAmount(std::int64_t amountMinor);

// Refuses amounts that are negative or beyond the safe range with `message`.
Result<std::int64_t> requireMinorAmount(std::int64_t amountMinor,
                                        std::string_view message = kInvalidAmountMessage);

// The amount as the operator reads it: "$1,234.50", "$0.05".
Result<std::string> formatMoney(std::int64_t amountMinor);

// The amount as a money input is prefilled: whole dollars, a point and two digits ("12.50").
Result<std::string> formatMoneyInput(std::int64_t amountMinor);

// Reads a typed amount: after trimming, "0" or a whole number without leading zeros,
// optionally followed by a point and one or two digits. Anything else, or an amount beyond the
// safe range, is refused.
std::optional<std::int64_t> parseMoneyInput(std::string_view text);

// Reads an amount typed on the administration forms (organisation fee, template fee, event
// fee override): after trimming, digits (leading zeros allowed, so "007.50" is 750), optionally
// a point and one or two digits. Anything else, or an amount beyond the safe range, is refused.
std::optional<std::int64_t> parseAdminMoneyInput(std::string_view text);

// The total of valid amounts; nullopt when an amount is invalid or the total leaves the safe
// range, so a report fails instead of showing a wrong sum.
std::optional<std::int64_t> sumMinorAmounts(std::span<const std::int64_t> amounts);

} // namespace qv::domain
