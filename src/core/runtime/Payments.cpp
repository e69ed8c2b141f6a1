/*
 * Records what players owe for an event, marks it paid and adds up the amounts. The check-in hook
 * works inside its caller's transaction and looks up the configured fee only when no amount was
 * given. Confirming runs a transaction of its own, in which permission, event and revision are
 * checked before the payment is changed and the revision advanced. The lists and totals share one
 * filtered read of the event's payments.
 */
#include "Payments.h"

#include "domain/Money.h"
#include "foundation/SafeInteger.h"
#include "runtime/EventCommand.h"

namespace qv::runtime {

Result<std::int64_t> expectedAmountMinor(const services::ServiceEnvironment& environment,
                                         std::string_view eventId,
                                         const persistence::Transaction& tx)
{
    auto& store = environment.persistence;
    auto event = store.events.findById(eventId, tx);
    if (!event)
        return event.error();
    // Lookups here answer on two levels: the outer result tells whether the query worked, the
    // inner optional whether a row exists. Only the second case is NOT_FOUND.
    if (!event->has_value())
        return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
    // Tests whether a fee is set, not whether it is above zero: an event fee of 0 is returned as 0
    // even when the organisation's default is 1000.
    if ((*event)->feeMinor)
        return *(*event)->feeMinor;
    auto owner = store.organisations.getOwnerOrganisationId(tx);
    if (!owner)
        return owner.error();
    // No owner organisation, no record for it, or no default fee on it all fall through to the
    // same not-configured error.
    if (owner->has_value()) {
        auto organisation = store.organisations.findById(**owner, tx);
        if (!organisation)
            return organisation.error();
        if (organisation->has_value() && (*organisation)->defaultEventFeeMinor)
            return *(*organisation)->defaultEventFeeMinor;
    }
    return Error::of(ErrorCode::PAYMENT_AMOUNT_NOT_CONFIGURED);
}

Result<void> Payments::initialCheckInHook(const InitialCheckIn& checkIn,
                                          const persistence::Transaction& tx) const
{
    auto& store = m_environment.persistence;
    auto existing = store.eventPayments.find(checkIn.eventId, checkIn.playerId, tx);
    if (!existing)
        return existing.error();
    // An existing payment is left as it is, so running the hook again cannot turn a PAID payment
    // back to UNPAID or change its amount.
    if (existing->has_value())
        return success();
    std::int64_t amount = 0;
    // A given amount skips the fee lookup, so a check-in with its own amount works for an event
    // that has no fee configured.
    if (checkIn.paymentAmountMinor) {
        amount = *checkIn.paymentAmountMinor;
    } else {
        auto expected = expectedAmountMinor(m_environment, checkIn.eventId, tx);
        if (!expected)
            return expected.error();
        amount = *expected;
    }
    auto payment = domain::createPayment(checkIn.eventId, checkIn.playerId, amount);
    if (!payment)
        return payment.error();
    if (auto saved = store.eventPayments.save(*payment, tx); !saved)
        return saved;
    // Written while the caller's transaction is still open, which can yet roll back; the record
    // therefore reports a staged status at DEBUG level and not a completed change.
    m_environment.logger.log({diagnostics::LogLevel::DEBUG,
                              "player",
                              "payment.initial_status_staged",
                              tx.operation(),
                              [context = Json{{"eventId", checkIn.eventId},
                                              {"playerId", checkIn.playerId},
                                              {"status", "UNPAID"}}] { return context; }});
    return success();
}

Result<PaymentResult> Payments::confirmPayment(const ConfirmPaymentRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "player");
    const Json context{{"eventId", request.eventId},
                       {"playerId", request.playerId},
                       {"actorUserId", request.actorUserId}};
    // Refused before the transaction starts, so this path has to log the failure itself. An absent
    // amount passes and keeps the amount already owed.
    if (request.amountMinor && !isSafeNonNegative(*request.amountMinor)) {
        Error refused = Error::of(ErrorCode::INVALID_PAYMENT_AMOUNT);
        log.failed("payment.confirm_failed", refused, context);
        return refused;
    }
    // Declared outside the lambda because it is set inside the transaction and read after it to
    // decide on the success record.
    bool statusChanged = false;
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<PaymentResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            // Looked up before the revision check, so a missing event is reported as NOT_FOUND.
            auto event = findEvent(env, request.eventId, tx);
            if (!event)
                return event.error();
            if (!event->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto payment = store.eventPayments.find(request.eventId, request.playerId, tx);
            if (!payment)
                return payment.error();
            if (!payment->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event payment was not found.");
            auto confirmed = domain::confirmPayment(**payment, request.amountMinor, env.now());
            if (!confirmed)
                return confirmed.error();
            // Compared with the payment as it was read. Confirming one that is already PAID leaves
            // this false, so a corrected amount is saved and the revision advances, but no status
            // change is logged.
            statusChanged = (*payment)->status != confirmed->status;
            if (auto saved = store.eventPayments.save(*confirmed, tx); !saved)
                return saved.error();
            // Advanced in the same transaction as the save, so the payment and the new revision
            // are stored together or not at all. A later command must expect the revision returned
            // here.
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            PaymentResult result;
            result.revision = *next;
            result.payment = std::move(*confirmed);
            return result;
        },
        log.operation());
    // One place logs the failures of every step inside the lambda as well as those of the
    // transaction itself.
    if (!done) {
        log.failed("payment.confirm_failed", done.error(), context);
        return done;
    }
    // Logged only after the transaction has succeeded, so a rolled-back confirmation leaves no
    // INFO record. The context is copied because it is const and shared with the failure records.
    if (statusChanged) {
        Json changed = context;
        changed["status"] = "PAID";
        changed["revision"] = done->revision;
        changed["durationMs"] = log.durationMs();
        log.log(diagnostics::LogLevel::INFO, "payment.status_changed", std::move(changed));
    }
    return done;
}

Result<std::vector<domain::EventPayment>>
Payments::listWith(std::string_view eventId, std::optional<domain::PaymentStatus> status) const
{
    auto payments = m_environment.persistence.eventPayments.listByEvent(eventId);
    // Covers two cases: a failed read passes its error on, and a missing filter returns the full
    // list unchanged.
    if (!payments || !status)
        return payments;
    std::vector<domain::EventPayment> matching;
    for (domain::EventPayment& payment : *payments) {
        if (payment.status == *status)
            matching.push_back(std::move(payment));
    }
    return matching;
}

Result<std::int64_t> Payments::total(std::string_view eventId,
                                     std::optional<domain::PaymentStatus> status) const
{
    auto payments = listWith(eventId, status);
    if (!payments)
        return payments.error();
    std::vector<std::int64_t> amounts;
    amounts.reserve(payments->size());
    for (const domain::EventPayment& payment : *payments)
        amounts.push_back(payment.amountMinor);
    // The sum is empty when it would leave the safe range, and that becomes an error here, not a
    // partial total. An event without payments has nothing to add up.
    auto sum = domain::sumMinorAmounts(amounts);
    if (!sum)
        return Error::of(ErrorCode::QUERY_FAILED, "The payment total is too large to show.");
    return *sum;
}

// Adds up the recorded payments and does not consult the configured fee. With 500 paid and 700
// unpaid this gives 1200, the collected total 500 and the outstanding total 700.
Result<std::int64_t> Payments::getExpectedAmountMinor(std::string_view eventId) const
{
    return total(eventId, std::nullopt);
}

Result<std::int64_t> Payments::getCollectedAmountMinor(std::string_view eventId) const
{
    return total(eventId, domain::PaymentStatus::PAID);
}

Result<std::int64_t> Payments::getOutstandingAmountMinor(std::string_view eventId) const
{
    return total(eventId, domain::PaymentStatus::UNPAID);
}

Result<std::vector<domain::EventPayment>> Payments::listPaid(std::string_view eventId) const
{
    return listWith(eventId, domain::PaymentStatus::PAID);
}

Result<std::vector<domain::EventPayment>> Payments::listUnpaid(std::string_view eventId) const
{
    return listWith(eventId, domain::PaymentStatus::UNPAID);
}

} // namespace qv::runtime
