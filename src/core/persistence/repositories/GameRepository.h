#pragma once

#include "domain/Game.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Games with their teams (one game_players row per player, by team and place in the team).
// A stored game is rebuilt through its transitions, so status, instants and result must agree.
class GameRepository
{
public:
    explicit GameRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::Game>> findById(std::string_view id,
                                                 const ReadContext& context = {});
    // Ordered by id.
    Result<std::vector<domain::Game>> listByEvent(std::string_view eventId,
                                                  const ReadContext& context = {});
    // Inserts or updates every column but createdAt, and rewrites the game's players with
    // fresh places.
    Result<void> save(const domain::Game& game, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
