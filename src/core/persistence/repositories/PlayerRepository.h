#pragma once

#include "domain/Player.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// The club's players. Their creation and update instants are the store's: stamped on save,
// not part of the records read back.
class PlayerRepository
{
public:
    explicit PlayerRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::Player>> findById(std::string_view id,
                                                   const ReadContext& context = {});
    // In creation order, then by id.
    Result<std::vector<domain::Player>> list(const ReadContext& context = {});
    // Inserts (created now), or updates names, skill level, gender and active; names trimmed.
    Result<void> save(const domain::Player& player, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
