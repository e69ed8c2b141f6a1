#pragma once

#include "domain/Attendance.h"
#include "domain/ClubEventSnapshot.h"
#include "domain/Court.h"
#include "domain/Event.h"
#include "domain/EventParticipation.h"
#include "domain/EventPayment.h"
#include "domain/EventPlayerPairing.h"
#include "domain/Game.h"
#include "domain/PendingProposal.h"
#include "domain/Player.h"
#include "domain/RuntimeCheckpoint.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::runtime {

// Everything stored about one event, read in one transaction: what runtime services, the
// matching projection and the screens work on.
struct EventState
{
    domain::Event event;
    // All players and courts of the club, active and inactive.
    std::vector<domain::Player> players;
    std::vector<domain::Attendance> attendance;
    std::vector<domain::Court> courts;
    // Ordered by the court's creation instant, then court id.
    std::vector<domain::EventCourt> eventCourts;
    std::vector<domain::EventPlayerEntry> eventPlayerEntries;
    std::vector<domain::EventPlayerDisposition> eventPlayerDispositions;
    std::vector<domain::Game> games;
    // Active and ended.
    std::vector<domain::EventPlayerPairing> eventPlayerPairings;
    // Present for a club night.
    std::optional<domain::ClubEventSnapshot> clubEventSnapshot;
    // The first pending proposal by creation instant, then id.
    std::optional<domain::PendingProposal> pendingProposal;
    std::optional<domain::RuntimeCheckpoint> runtime;
    std::vector<domain::EventPayment> payments;
    std::int64_t revision = 0;

    // A club night is an event that carries its template snapshot.
    [[nodiscard]] bool isClubNight() const { return clubEventSnapshot.has_value(); }
    [[nodiscard]] const domain::Player* findPlayer(std::string_view playerId) const;
    [[nodiscard]] const domain::Court* findCourt(std::string_view courtId) const;
    [[nodiscard]] const domain::Attendance* findAttendance(std::string_view playerId) const;

    friend bool operator==(const EventState&, const EventState&) = default;
};

} // namespace qv::runtime
