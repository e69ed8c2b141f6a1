#pragma once

#include "domain/EventPlayerPairing.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::runtime {

struct CreatePairingRequest
{
    std::string actorUserId;
    std::string eventId;
    std::string player1Id;
    std::string player2Id;
    std::int64_t expectedRevision = 0;
};

struct EndPairingRequest
{
    std::string actorUserId;
    std::string eventId;
    std::string pairingId;
    std::int64_t expectedRevision = 0;
};

struct PairingResult : CommandOutcome
{
    domain::EventPlayerPairing pairing;
};

// Keep-together pairings: two players matching places on one team, or not at all, for the rest
// of the night (OPERATE_EVENT). While one partner is away or has left the other cannot be
// matched either, until the pairing ends.
class EventPlayerPairings
{
public:
    explicit EventPlayerPairings(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Fails EVENT_NOT_RUNNING "Pairing changes require a running Event."; STALE_REVISION;
    // INVALID_RUNTIME_STATE with the pairing rule's message ("player already belongs to an
    // active pairing", ...).
    Result<PairingResult> createKeepTogether(const CreatePairingRequest& request) const;
    // Also NOT_FOUND "The Event Player pairing was not found.".
    Result<PairingResult> endKeepTogether(const EndPairingRequest& request) const;
    Result<std::vector<domain::EventPlayerPairing>> listActive(std::string_view eventId) const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
