/*
 * Builds event payments and moves them to PAID by returning changed copies. A failed check returns
 * its error before anything is built, so the payment passed in stays untouched.
 */
#include "EventPayment.h"

#include "domain/Money.h"

namespace qv::domain {

Result<EventPayment>
createPayment(std::string_view eventId, std::string_view playerId, std::int64_t amountMinor)
{
    if (auto event = requireId(IdentifierKind::Event, eventId); !event)
        return event.error();
    if (auto player = requireId(IdentifierKind::Player, playerId); !player)
        return player.error();
    if (auto amount = requireMinorAmount(amountMinor); !amount)
        return amount.error();
    return EventPayment{
        std::string(eventId), std::string(playerId), amountMinor, PaymentStatus::UNPAID, {}};
}

Result<EventPayment>
confirmPayment(const EventPayment& payment, std::optional<std::int64_t> amountMinor, Instant at)
{
    // Only a missing amount falls back to the stored one: for a payment of 1500, no argument keeps
    // 1500, while 0 confirms it at 0.
    const std::int64_t amount = amountMinor.value_or(payment.amountMinor);
    if (auto valid =
            requireMinorAmount(amount, "Payment amount must use non-negative integer minor units.");
        !valid)
        return valid.error();
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    EventPayment confirmed = payment;
    confirmed.amountMinor = amount;
    confirmed.status = PaymentStatus::PAID;
    confirmed.confirmedAt = at;
    return confirmed;
}

bool isPaymentConsistent(const EventPayment& payment)
{
    // Comparing the two truths catches both mismatches: PAID without an instant and UNPAID with
    // one.
    return (payment.status == PaymentStatus::PAID) == payment.confirmedAt.has_value();
}

} // namespace qv::domain
