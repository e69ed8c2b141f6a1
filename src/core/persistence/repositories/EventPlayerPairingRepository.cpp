/*
 * Loads and stores pairings of two players within an event. checkPairing holds the rules for a
 * pairing and serves both directions: pairingFromRow applies it to each row it reads, and save
 * applies it before writing. The two callers differ only in how they wrap a refusal, so a rule
 * added there affects existing rows as well as new ones.
 */
#include "persistence/repositories/EventPlayerPairingRepository.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::EventPlayerPairing;
using domain::IdentifierKind;

// Names every column that pairingFromRow asks for; the queries below append only their filter and
// order.
const std::string kColumns = "SELECT id, event_id, player1_id, player2_id, kind, created_at_ms, "
                             "ended_at_ms FROM event_player_pairings";

// A stored pairing: valid identifiers, the pair in ascending order, and an end that does not
// come before its creation.
Result<EventPlayerPairing> checkPairing(const EventPlayerPairing& pairing)
{
    if (auto id = domain::requireId(IdentifierKind::EventPlayerPairing, pairing.id); !id)
        return id.error();
    if (auto event = domain::requireId(IdentifierKind::Event, pairing.eventId); !event)
        return event.error();
    // Iterates over pointers so that the two ids are checked in place without copying the strings;
    // player1Id is reported first if both are bad.
    for (const auto* playerId : {&pairing.player1Id, &pairing.player2Id}) {
        if (auto player = domain::requireId(IdentifierKind::Player, *playerId); !player)
            return player.error();
    }
    // Tested before the order so that equal ids get their own message; the strict comparison below
    // would refuse them too, but as a wrong order.
    if (pairing.player1Id == pairing.player2Id)
        return domain::ruleError("event player pairing cannot contain the same player twice");
    // One fixed order gives a pair a single form: with ids "a" and "b", (a, b) is accepted and (b,
    // a) is refused. This function does not swap them, so the caller has to sort. The comparison
    // is that of strings, in which "p10" comes before "p2".
    if (!(pairing.player1Id < pairing.player2Id))
        return domain::ruleError("event player pairing players must be in ascending order");
    if (auto created = domain::requireInstant(pairing.createdAt); !created)
        return created.error();
    if (auto ended = domain::requireOptionalInstant(pairing.endedAt); !ended)
        return ended.error();
    // An end equal to the creation is allowed: created at 1000, an end of 1000 passes and 999 is
    // refused. A pairing without an end skips this check.
    if (pairing.endedAt && *pairing.endedAt < pairing.createdAt)
        return domain::ruleError("event player pairing cannot end before creation");
    return pairing;
}

Result<EventPlayerPairing> pairingFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    EventPlayerPairing pairing;
    pairing.id = row.text("id");
    pairing.eventId = row.text("event_id");
    pairing.player1Id = row.text("player1_id");
    pairing.player2Id = row.text("player2_id");
    pairing.kind = row.enumeration<domain::PairingKind>("kind");
    pairing.createdAt = row.nonNegative("created_at_ms");
    pairing.endedAt = row.optionalNonNegative("ended_at_ms");
    // Has to come before checkPairing, which would otherwise judge fields that were not read
    // properly.
    if (row.failed())
        return row.error();
    auto valid = checkPairing(pairing);
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

} // namespace

Result<std::optional<EventPlayerPairing>>
EventPlayerPairingRepository::findById(std::string_view id, const ReadContext& context)
{
    auto rows = m_context.read(
        "eventPlayerPairings.findById", kColumns + " WHERE id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    return mapFirstRow<EventPlayerPairing>(*rows, pairingFromRow);
}

Result<std::vector<EventPlayerPairing>>
EventPlayerPairingRepository::listByEvent(std::string_view eventId, const ReadContext& context)
{
    // The id breaks ties between pairings created in the same millisecond, so the order is stable
    // from one call to the next.
    auto rows = m_context.read("eventPlayerPairings.listByEvent",
                               kColumns + " WHERE event_id = ? ORDER BY created_at_ms, id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<EventPlayerPairing>(*rows, pairingFromRow);
}

Result<void> EventPlayerPairingRepository::save(const EventPlayerPairing& pairing,
                                                const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("eventPlayerPairings.save", transaction); !begun)
        return begun;
    auto valid = checkPairing(pairing);
    if (!valid)
        return asPersistenceError(valid.error());
    // All seven values are bound even when the id exists, but then only the end is taken from
    // them. An absent end is written as well, replacing whatever end the row had.
    auto saved = m_context.run(
        "INSERT INTO event_player_pairings (id, event_id, player1_id, player2_id, kind, "
        "created_at_ms, ended_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET ended_at_ms = excluded.ended_at_ms",
        {valid->id,
         valid->eventId,
         valid->player1Id,
         valid->player2Id,
         std::string(domain::enumName(valid->kind)),
         valid->createdAt,
         sqlInteger(valid->endedAt)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

} // namespace qv::persistence
