#pragma once

#include "domain/Event.h"
#include "persistence/repositories/RepositoryContext.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Events. A stored event is rebuilt by replaying its lifecycle from the draft, so a row whose
// status and instants could not have come from the transitions is refused. The revision is
// never part of a record read here or written by save: it moves only through
// incrementRevision, by compare-and-set.
class EventRepository
{
public:
    explicit EventRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::Event>> findById(std::string_view id,
                                                  const ReadContext& context = {});
    // Newest first, then by id.
    Result<std::vector<domain::Event>> list(const ReadContext& context = {});
    // Ordered by id.
    Result<std::vector<domain::Event>> listByStatus(domain::EventStatus status,
                                                    const ReadContext& context = {});
    // Inserts at revision 0, or updates everything but the revision and createdAt.
    Result<void> save(const domain::Event& event, const Transaction& transaction);
    // "Cannot read revision for missing Event {id}." when there is no such event.
    Result<std::int64_t> getRevision(std::string_view eventId, const ReadContext& context = {});
    // Advances the revision by one where it still is `expectedRevision`; otherwise fails with
    // "Event revision did not match persisted state." and changes nothing. Answers the new one.
    Result<std::int64_t> incrementRevision(std::string_view eventId,
                                           std::int64_t expectedRevision,
                                           const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
