/*
 * Creates and ends keep-together pairings without changing the context or the pairing being ended.
 * Creation relies on its order: the players are sorted before the pair is compared with those in
 * the context, so the context's pairings must already be sorted too.
 */
#include "EventPlayerPairing.h"

#include <algorithm>

namespace qv::domain {

Result<EventPlayerPairing> createKeepTogetherPairing(EventPlayerPairing pairing,
                                                     const PairingContext& context)
{
    if (auto id = requireId(IdentifierKind::EventPlayerPairing, pairing.id); !id)
        return id.error();
    if (auto created = requireInstant(pairing.createdAt); !created)
        return created.error();
    if (pairing.eventId != context.eventId)
        return ruleError("event player pairing must belong to the current event");
    if (pairing.player1Id == pairing.player2Id)
        return ruleError("event player pairing cannot contain the same player twice");
    const auto hasEntry = [&](const std::string& playerId) {
        return std::find(context.entryPlayerIds.begin(), context.entryPlayerIds.end(), playerId)
               != context.entryPlayerIds.end();
    };
    if (!hasEntry(pairing.player1Id) || !hasEntry(pairing.player2Id))
        return ruleError("event player pairing requires two valid players");
    // A request for b and a becomes a and b, so the check below can compare field by field and
    // still find the same pair given the other way round.
    if (pairing.player2Id < pairing.player1Id)
        std::swap(pairing.player1Id, pairing.player2Id);

    for (const auto& existing : context.pairings) {
        if (existing.eventId == context.eventId && existing.isActive()
            && existing.player1Id == pairing.player1Id && existing.player2Id == pairing.player2Id)
            return ruleError("event player pairing is already active");
    }
    // This loop would also refuse the same pair; the separate pass above gives that case its own
    // message, whatever the order of the list. Ended pairings count in neither pass, so their
    // players can be paired again.
    for (const auto& existing : context.pairings) {
        if (existing.eventId == context.eventId && existing.isActive()
            && (existing.contains(pairing.player1Id) || existing.contains(pairing.player2Id)))
            return ruleError("player already belongs to an active pairing");
    }
    pairing.kind = PairingKind::KEEP_TOGETHER;
    // A caller's end instant is dropped, since a new pairing starts active.
    pairing.endedAt.reset();
    return pairing;
}

Result<EventPlayerPairing> endPairing(const EventPlayerPairing& pairing, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    if (pairing.endedAt)
        return ruleError("event player pairing is already ended");
    // Ending at the creation instant itself is allowed.
    if (at < pairing.createdAt)
        return ruleError("event player pairing cannot end before creation");
    EventPlayerPairing ended = pairing;
    ended.endedAt = at;
    return ended;
}

} // namespace qv::domain
