#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::domain {

enum class PaymentStatus
{
    UNPAID,
    PAID
};

template <>
struct EnumNames<PaymentStatus>
{
    static constexpr std::array values{
        std::pair{PaymentStatus::UNPAID, std::string_view{"UNPAID"}},
        std::pair{PaymentStatus::PAID, std::string_view{"PAID"}},
    };
};

// What one player owes for one event. Made UNPAID at the first check-in; confirming it makes it
// PAID with the confirmation instant. There is no way back to UNPAID.
struct EventPayment
{
    std::string eventId;
    std::string playerId;
    std::int64_t amountMinor = 0;
    PaymentStatus status = PaymentStatus::UNPAID;
    // Present exactly when PAID.
    std::optional<Instant> confirmedAt;

    friend bool operator==(const EventPayment&, const EventPayment&) = default;
};

// A new UNPAID payment; the amount must be a safe, non-negative number of cents.
Result<EventPayment>
createPayment(std::string_view eventId, std::string_view playerId, std::int64_t amountMinor);

// The payment PAID at `at`, with `amountMinor` when given, else the amount it had. Confirming
// a paid payment again replaces its amount and instant.
Result<EventPayment>
confirmPayment(const EventPayment& payment, std::optional<std::int64_t> amountMinor, Instant at);

// PAID exactly when a confirmation instant is present.
bool isPaymentConsistent(const EventPayment& payment);

} // namespace qv::domain
