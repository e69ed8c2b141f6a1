#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::domain {

enum class PairingKind
{
    KEEP_TOGETHER
};

template <>
struct EnumNames<PairingKind>
{
    static constexpr std::array values{
        std::pair{PairingKind::KEEP_TOGETHER, std::string_view{"KEEP_TOGETHER"}},
    };
};

// Two players that matching keeps together on one team for the rest of an event. The pair is
// held in ascending identifier order (byte order of the UTF-8 text, as the store compares it).
// A pairing is active until it has an end instant.
struct EventPlayerPairing
{
    std::string id;
    std::string eventId;
    std::string player1Id;
    std::string player2Id;
    PairingKind kind = PairingKind::KEEP_TOGETHER;
    Instant createdAt = 0;
    std::optional<Instant> endedAt;

    [[nodiscard]] bool isActive() const { return !endedAt.has_value(); }
    [[nodiscard]] bool contains(std::string_view playerId) const
    {
        return player1Id == playerId || player2Id == playerId;
    }

    friend bool operator==(const EventPlayerPairing&, const EventPlayerPairing&) = default;
};

// The event a new pairing is checked against.
struct PairingContext
{
    std::string eventId;
    // Players with an entry in the event, whether or not they are still attending.
    std::span<const std::string> entryPlayerIds;
    // The event's pairings, active and ended.
    std::span<const EventPlayerPairing> pairings;
};

// A new keep-together pairing, checked in this order: its event is the current one, the two
// players differ, both have an entry in the event, the pair is not already active, and neither
// player is in another active pairing. The result is ordered, active and KEEP_TOGETHER.
Result<EventPlayerPairing> createKeepTogetherPairing(EventPlayerPairing pairing,
                                                     const PairingContext& context);

// Ends an active pairing at `at`.
Result<EventPlayerPairing> endPairing(const EventPlayerPairing& pairing, Instant at);

} // namespace qv::domain
