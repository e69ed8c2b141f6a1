#pragma once

#include "domain/EventParticipation.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/CommandOutcome.h"
#include "runtime/InitialCheckIn.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <string>

namespace qv::runtime {

struct SetRepresentationRequest
{
    std::string actorUserId;
    std::string eventId;
    std::string playerId;
    std::string representingOrganisationId;
    std::int64_t expectedRevision = 0;
};

struct EntryResult : CommandOutcome
{
    domain::EventPlayerEntry entry;
};

// Who took part in an event and for which organisation.
class EventPlayerEntries
{
public:
    explicit EventPlayerEntries(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // At a player's first check-in, inside its transaction: records the entry unless the
    // player already has one. Fails REPRESENTATION_UNAVAILABLE "an owner Organisation is
    // required for player representation" or "represented Organisation must exist and be
    // active", which rolls the check-in back.
    Result<void> initialCheckInHook(const InitialCheckIn& checkIn,
                                    const persistence::Transaction& transaction) const;

    // Changes the organisation a player represents, until the player has played a started
    // game of the event (OPERATE_EVENT). Fails NOT_FOUND "The Event was not found.", "The Event
    // Player entry was not found.", "The represented Organisation was not found or is
    // inactive."; STALE_REVISION; INVALID_RUNTIME_STATE "Representation cannot change after the
    // Player has participated in a started Game.".
    Result<EntryResult> setRepresentation(const SetRepresentationRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
