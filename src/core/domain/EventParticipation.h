#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"

#include <optional>
#include <string>

namespace qv::domain {

// A court taking part in an event. A court is offered to matching only while the court is
// active and this record is enabled; courts are disabled, never removed, during a night.
struct EventCourt
{
    std::string eventId;
    std::string courtId;
    bool enabled = true;

    friend bool operator==(const EventCourt&, const EventCourt&) = default;
};

// Who took part in an event and for which organisation. Made at a player's first check-in and
// never removed, so it also records players who have since left.
struct EventPlayerEntry
{
    std::string eventId;
    std::string playerId;
    std::optional<std::string> representingOrganisationId;

    friend bool operator==(const EventPlayerEntry&, const EventPlayerEntry&) = default;
};

// What happens to a player who is on court when the current round completes.
enum class FutureDisposition
{
    RETURN_TO_WAITING,
    GO_AWAY,
    LEAVE_EVENT
};

template <>
struct EnumNames<FutureDisposition>
{
    static constexpr std::array values{
        std::pair{FutureDisposition::RETURN_TO_WAITING, std::string_view{"RETURN_TO_WAITING"}},
        std::pair{FutureDisposition::GO_AWAY, std::string_view{"GO_AWAY"}},
        std::pair{FutureDisposition::LEAVE_EVENT, std::string_view{"LEAVE_EVENT"}},
    };
};

// At most one per event and player. A player without one counts as RETURN_TO_WAITING.
struct EventPlayerDisposition
{
    std::string eventId;
    std::string playerId;
    FutureDisposition futureDisposition = FutureDisposition::RETURN_TO_WAITING;

    friend bool operator==(const EventPlayerDisposition&, const EventPlayerDisposition&) = default;
};

// Each refuses blank identifiers with the message of the record they name.
Result<EventCourt> validateEventCourt(EventCourt eventCourt);
Result<EventPlayerEntry> validateEventPlayerEntry(EventPlayerEntry entry);
Result<EventPlayerDisposition> validateEventPlayerDisposition(EventPlayerDisposition disposition);

} // namespace qv::domain
