#pragma once

#include "domain/ClubEventSnapshot.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>

namespace qv::persistence {

// The live settings of each club night, with its enabled courts in order.
class ClubEventSnapshotRepository
{
public:
    explicit ClubEventSnapshotRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::ClubEventSnapshot>> findByEvent(std::string_view eventId,
                                                                 const ReadContext& context = {});
    // Inserts or replaces the settings and rewrites the enabled courts in order.
    Result<void> save(const domain::ClubEventSnapshot& snapshot, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
