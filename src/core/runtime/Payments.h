#pragma once

#include "domain/EventPayment.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/CommandOutcome.h"
#include "runtime/InitialCheckIn.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::runtime {

struct ConfirmPaymentRequest
{
    std::string actorUserId;
    std::string eventId;
    std::string playerId;
    std::int64_t expectedRevision = 0;
    // Replaces the amount owed when given.
    std::optional<std::int64_t> amountMinor;
};

struct PaymentResult : CommandOutcome
{
    domain::EventPayment payment;
};

// What a player owes for an event when no fee is given at check-in: the event's fee, else the
// owner organisation's default fee. NOT_FOUND "The Event was not found." for a missing event,
// PAYMENT_AMOUNT_NOT_CONFIGURED when neither fee is set.
Result<std::int64_t> expectedAmountMinor(const services::ServiceEnvironment& environment,
                                         std::string_view eventId,
                                         const persistence::Transaction& transaction);

// What each player owes for an event, and whether it was paid. Amounts are whole cents.
class Payments
{
public:
    explicit Payments(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // At a player's first check-in, inside its transaction: an UNPAID payment of tonight's fee
    // (or the expected amount) unless the player already has one. Its failure rolls the
    // check-in back.
    Result<void> initialCheckInHook(const InitialCheckIn& checkIn,
                                    const persistence::Transaction& transaction) const;

    // Marks the payment PAID now, with the given amount or the one owed (OPERATE_EVENT). Also
    // after the event has finished; confirming again replaces amount and instant. Fails
    // INVALID_PAYMENT_AMOUNT before anything is read when the amount is not a safe number of
    // cents of at least 0; NOT_FOUND "The Event was not found." or "The Event payment was not
    // found."; STALE_REVISION.
    Result<PaymentResult> confirmPayment(const ConfirmPaymentRequest& request) const;

    // Totals over all, the PAID and the UNPAID payments of an event; QUERY_FAILED when a total
    // would leave the safe range.
    Result<std::int64_t> getExpectedAmountMinor(std::string_view eventId) const;
    Result<std::int64_t> getCollectedAmountMinor(std::string_view eventId) const;
    Result<std::int64_t> getOutstandingAmountMinor(std::string_view eventId) const;
    Result<std::vector<domain::EventPayment>> listPaid(std::string_view eventId) const;
    Result<std::vector<domain::EventPayment>> listUnpaid(std::string_view eventId) const;

private:
    Result<std::vector<domain::EventPayment>>
    listWith(std::string_view eventId, std::optional<domain::PaymentStatus> status) const;
    Result<std::int64_t> total(std::string_view eventId,
                               std::optional<domain::PaymentStatus> status) const;

    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
