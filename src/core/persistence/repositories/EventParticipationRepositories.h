#pragma once

#include "domain/EventParticipation.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// The courts taking part in an event.
class EventCourtRepository
{
public:
    explicit EventCourtRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::EventCourt>>
    find(std::string_view eventId, std::string_view courtId, const ReadContext& context = {});
    // In the courts' creation order, then by court id.
    Result<std::vector<domain::EventCourt>> listByEvent(std::string_view eventId,
                                                        const ReadContext& context = {});
    // Inserts, or sets enabled.
    Result<void> save(const domain::EventCourt& eventCourt, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

// Who took part in an event, and for which organisation.
class EventPlayerEntryRepository
{
public:
    explicit EventPlayerEntryRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::EventPlayerEntry>>
    find(std::string_view eventId, std::string_view playerId, const ReadContext& context = {});
    // Ordered by player id.
    Result<std::vector<domain::EventPlayerEntry>> listByEvent(std::string_view eventId,
                                                              const ReadContext& context = {});
    // Ordered by event id.
    Result<std::vector<domain::EventPlayerEntry>> listByPlayer(std::string_view playerId,
                                                               const ReadContext& context = {});
    // Inserts, or sets the representing organisation.
    Result<void> save(const domain::EventPlayerEntry& entry, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

// What happens to players on court when the current round completes.
class EventPlayerDispositionRepository
{
public:
    explicit EventPlayerDispositionRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::EventPlayerDisposition>>
    find(std::string_view eventId, std::string_view playerId, const ReadContext& context = {});
    // Ordered by player id.
    Result<std::vector<domain::EventPlayerDisposition>>
    listByEvent(std::string_view eventId, const ReadContext& context = {});
    // Inserts, or sets the future disposition.
    Result<void> save(const domain::EventPlayerDisposition& disposition,
                      const Transaction& transaction);
    Result<void>
    remove(std::string_view eventId, std::string_view playerId, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
