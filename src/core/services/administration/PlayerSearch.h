#pragma once

#include "domain/EnumText.h"
#include "domain/Player.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

// How a player list is ordered after the search relevance.
enum class PlayerSortKey
{
    ADDED_ASC,
    ADDED_DESC,
    NAME_ASC,
    NAME_DESC,
    SKILL_DESC,
    SKILL_ASC,
    STATUS_ACTIVE
};

// "Added: oldest first", "Name: A–Z", ... as the sort choice shows them.
std::string_view playerSortLabel(PlayerSortKey key);

// One player kept by a search: where it stands in the list searched (creation order, so the
// screens can show its position whatever the sort), and its relevance (lower is better).
struct PlayerMatch
{
    std::size_t index = 0;
    double relevance = 0;

    friend bool operator==(const PlayerMatch&, const PlayerMatch&) = default;
};

// The search every player list and picker uses. `players` are in creation order. Players that
// do not match every word of the query are left out; the rest are ordered by relevance (when
// the query is not empty), then by the sort key, then by their place in `players`. Names are
// compared for NAME_ASC / NAME_DESC with the collation of `collationLocale` (a locale name
// such as "en-NZ"), by default the computer's locale.
std::vector<PlayerMatch> searchPlayers(std::span<const domain::Player> players,
                                       std::string_view query,
                                       PlayerSortKey sortKey,
                                       std::string_view collationLocale = {});

// The same, answering the players themselves.
std::vector<domain::Player> searchPlayerList(std::span<const domain::Player> players,
                                             std::string_view query,
                                             PlayerSortKey sortKey,
                                             std::string_view collationLocale = {});

// How well one folded query word matches one folded name word, lower is better: 0 when equal;
// 1 + position / length when the word occurs in the name word; otherwise, for words of 3 or
// more characters, 10 + the smallest number of edits (insert, delete, substitute, swap two
// neighbours) between the word and any part of the name word of a similar length, when that is
// within the allowance (1 edit up to 4 characters, 2 up to 8, else 3). Nothing when no match.
// Positions and lengths count UTF-16 code units.
std::optional<double> tokenMatchScore(std::u16string_view queryToken,
                                      std::u16string_view nameToken);

// Edit distance with adjacent swaps (optimal string alignment), over UTF-16 code units.
std::size_t optimalStringAlignmentDistance(std::u16string_view a, std::u16string_view b);

} // namespace qv::services

namespace qv::domain {

template <>
struct EnumNames<services::PlayerSortKey>
{
    static constexpr std::array values{
        std::pair{services::PlayerSortKey::ADDED_ASC, std::string_view{"ADDED_ASC"}},
        std::pair{services::PlayerSortKey::ADDED_DESC, std::string_view{"ADDED_DESC"}},
        std::pair{services::PlayerSortKey::NAME_ASC, std::string_view{"NAME_ASC"}},
        std::pair{services::PlayerSortKey::NAME_DESC, std::string_view{"NAME_DESC"}},
        std::pair{services::PlayerSortKey::SKILL_DESC, std::string_view{"SKILL_DESC"}},
        std::pair{services::PlayerSortKey::SKILL_ASC, std::string_view{"SKILL_ASC"}},
        std::pair{services::PlayerSortKey::STATUS_ACTIVE, std::string_view{"STATUS_ACTIVE"}},
    };
};

} // namespace qv::domain
