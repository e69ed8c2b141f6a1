#pragma once

#include "matching/engine/EngineEnums.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace qv::matching {

// One place of a candidate: the id as given and, when the snapshot knows it, the player's
// position in the snapshot.
struct Place
{
    std::string_view id;
    std::optional<std::size_t> index;
};

// A candidate resolved against the snapshot, without owning anything. The search builds these
// on the stack for its generated candidates; proposals from elsewhere are resolved into one.
struct CandidateView
{
    MatchFormat format = MatchFormat::DOUBLES;
    std::span<const Place> players;
    bool hasTeams = false;
    std::span<const Place> team1;
    std::span<const Place> team2;
};

} // namespace qv::matching
