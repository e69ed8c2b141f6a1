/*
 * Checks the identifiers in the event's court, player entry and player disposition records. All
 * three validators run the same event-then-other check in requireEventAnd, then hand back the
 * record unchanged or the first error met.
 */
#include "EventParticipation.h"

namespace qv::domain {
namespace {

Result<void>
requireEventAnd(IdentifierKind kind, std::string_view eventId, std::string_view otherId)
{
    // The event goes first, so when both identifiers are blank the event's error is the one
    // reported.
    if (auto event = requireId(IdentifierKind::Event, eventId); !event)
        return event;
    return requireId(kind, otherId);
}

} // namespace

Result<EventCourt> validateEventCourt(EventCourt eventCourt)
{
    if (auto ids = requireEventAnd(IdentifierKind::Court, eventCourt.eventId, eventCourt.courtId);
        !ids)
        return ids.error();
    return eventCourt;
}

Result<EventPlayerEntry> validateEventPlayerEntry(EventPlayerEntry entry)
{
    if (auto ids = requireEventAnd(IdentifierKind::Player, entry.eventId, entry.playerId); !ids)
        return ids.error();
    // No organisation is valid; one that is present but blank is refused.
    if (entry.representingOrganisationId) {
        if (auto organisation =
                requireId(IdentifierKind::Organisation, *entry.representingOrganisationId);
            !organisation)
            return organisation.error();
    }
    return entry;
}

Result<EventPlayerDisposition> validateEventPlayerDisposition(EventPlayerDisposition disposition)
{
    if (auto ids =
            requireEventAnd(IdentifierKind::Player, disposition.eventId, disposition.playerId);
        !ids)
        return ids.error();
    return disposition;
}

} // namespace qv::domain
