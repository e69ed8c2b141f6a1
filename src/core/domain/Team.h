#pragma once

#include "domain/EnumText.h"
#include "foundation/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::domain {

// Format of an event, a game or a proposed game.
enum class EventFormat
{
    SINGLES,
    DOUBLES
};

template <>
struct EnumNames<EventFormat>
{
    static constexpr std::array values{
        std::pair{EventFormat::SINGLES, std::string_view{"SINGLES"}},
        std::pair{EventFormat::DOUBLES, std::string_view{"DOUBLES"}},
    };
};

// One player a side for singles, two for doubles.
int playersPerTeam(EventFormat format);

// One side of a game, players in their order on the team.
struct Team
{
    std::vector<std::string> playerIds;

    friend bool operator==(const Team&, const Team&) = default;
};

// Both sides of a game, team 1 first.
using Teams = std::vector<Team>;

// Teams for `format`: exactly two, each with one (singles) or two (doubles) players, else
// "teams do not match the event format"; nobody twice across both teams, else "a player cannot
// occur more than once"; no blank player id. The order of teams and players is kept.
Result<Teams> validateTeams(EventFormat format, Teams teams);

// Every player of both teams, team 1 first.
std::vector<std::string> playersOf(const Teams& teams);
bool containsPlayer(const Teams& teams, std::string_view playerId);

} // namespace qv::domain
