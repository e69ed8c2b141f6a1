/*
 * Keeps one payment row per event and player. The reads select a shared column list and pass what
 * comes back through paymentFromRow, which rebuilds and checks a payment. save runs its checks
 * before any SQL and then upserts within the caller's transaction. Identifiers and the match
 * between status and confirmation time are checked in both directions, so a stored row that breaks
 * those rules is reported as an error instead of being returned as a payment.
 */
#include "persistence/repositories/EventPaymentRepository.h"

#include "domain/Money.h"
#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::EventPayment;

// paymentFromRow looks fields up by these column names, so the list and the reader have to change
// together.
const std::string kColumns =
    "SELECT event_id, player_id, amount_minor, status, confirmed_at_ms FROM event_payments";

// Returns the bare domain error because both directions use it: paymentFromRow wraps it as an
// invalid persisted row, save as a persistence error. The event id is checked first, so its error
// is the one reported when both ids are bad.
Result<void> checkIdentifiers(const EventPayment& payment)
{
    if (auto event = domain::requireId(domain::IdentifierKind::Event, payment.eventId); !event)
        return event;
    return domain::requireId(domain::IdentifierKind::Player, payment.playerId);
}

Result<EventPayment> paymentFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    EventPayment payment;
    payment.eventId = row.text("event_id");
    payment.playerId = row.text("player_id");
    payment.amountMinor = row.nonNegative("amount_minor");
    payment.status = row.enumeration<domain::PaymentStatus>("status");
    payment.confirmedAt = row.optionalNonNegative("confirmed_at_ms");
    // Failures of the reads above surface only here, so nothing in payment may be relied on before
    // this check.
    if (row.failed())
        return row.error();
    if (auto ids = checkIdentifiers(payment); !ids)
        return invalidPersistedRow(ids.error());
    if (!domain::isPaymentConsistent(payment))
        return persistenceError("Invalid persisted Event payment status/timestamp.");
    return payment;
}

} // namespace

Result<std::optional<EventPayment>> EventPaymentRepository::find(std::string_view eventId,
                                                                 std::string_view playerId,
                                                                 const ReadContext& context)
{
    // The same two columns are the conflict target in save, which needs them to be unique
    // together, so at most one row can match.
    auto rows = m_context.read("payments.find",
                               kColumns + " WHERE event_id = ? AND player_id = ?",
                               {std::string(eventId), std::string(playerId)},
                               context);
    if (!rows)
        return rows.error();
    return mapFirstRow<EventPayment>(*rows, paymentFromRow);
}

Result<std::vector<EventPayment>> EventPaymentRepository::listByEvent(std::string_view eventId,
                                                                      const ReadContext& context)
{
    auto rows = m_context.read("payments.listByEvent",
                               kColumns + " WHERE event_id = ? ORDER BY player_id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<EventPayment>(*rows, paymentFromRow);
}

Result<void> EventPaymentRepository::save(const EventPayment& payment,
                                          const Transaction& transaction)
{
    // Comes before the checks on the payment, so a refused write is reported ahead of any fault in
    // the values.
    if (auto begun = m_context.beginWrite("payments.save", transaction); !begun)
        return begun;
    if (!domain::isValidMinorAmount(payment.amountMinor))
        return persistenceError("Payment amount must use non-negative integer minor units.");
    if (auto ids = checkIdentifiers(payment); !ids)
        return asPersistenceError(ids.error());
    if (auto confirmed = domain::requireOptionalInstant(payment.confirmedAt); !confirmed)
        return asPersistenceError(confirmed.error());
    if (!domain::isPaymentConsistent(payment))
        return persistenceError("A payment is PAID exactly when it has a confirmation time.");
    // A second save for the same event and player overwrites amount, status and confirmation time
    // together, which keeps the status and its timestamp consistent in the row.
    auto saved = m_context.run(
        "INSERT INTO event_payments (event_id, player_id, amount_minor, status, confirmed_at_ms) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (event_id, player_id) DO UPDATE SET "
        "amount_minor = excluded.amount_minor, status = excluded.status, "
        "confirmed_at_ms = excluded.confirmed_at_ms",
        {payment.eventId,
         payment.playerId,
         payment.amountMinor,
         std::string(domain::enumName(payment.status)),
         sqlInteger(payment.confirmedAt)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

} // namespace qv::persistence
