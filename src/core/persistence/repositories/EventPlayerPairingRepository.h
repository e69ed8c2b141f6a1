#pragma once

#include "domain/EventPlayerPairing.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Keep-together pairings of an event, active and ended.
class EventPlayerPairingRepository
{
public:
    explicit EventPlayerPairingRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::EventPlayerPairing>> findById(std::string_view id,
                                                               const ReadContext& context = {});
    // In creation order, then by id.
    Result<std::vector<domain::EventPlayerPairing>> listByEvent(std::string_view eventId,
                                                                const ReadContext& context = {});
    // Inserts a new pairing; for an existing one only the end instant changes. The database
    // refuses a second active pairing of a player with "player already belongs to an active
    // event pairing".
    Result<void> save(const domain::EventPlayerPairing& pairing, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
