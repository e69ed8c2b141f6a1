/*
 * Checks the line-up of a game and answers who plays in it. validateTeams tests the shape first,
 * then looks for duplicates in the flattened list from playersOf, then checks the ids themselves,
 * and returns the teams unchanged when all pass.
 */
#include "Team.h"

#include "domain/DomainRule.h"

#include <algorithm>
#include <set>

namespace qv::domain {

int playersPerTeam(EventFormat format)
{
    switch (format) {
    case EventFormat::SINGLES:
        return 1;
    case EventFormat::DOUBLES:
        return 2;
    }
    return 0;
}

Result<Teams> validateTeams(EventFormat format, Teams teams)
{
    const auto perTeam = static_cast<std::size_t>(playersPerTeam(format));
    const bool shaped =
        teams.size() == 2 && std::all_of(teams.begin(), teams.end(), [&](const Team& team) {
            return team.playerIds.size() == perTeam;
        });
    if (!shaped)
        return ruleError("teams do not match the event format");

    std::set<std::string, std::less<>> seen;
    for (const auto& playerId : playersOf(teams)) {
        // insert reports false when the id is already in the set, whichever team it came from.
        if (!seen.insert(playerId).second)
            return ruleError("a player cannot occur more than once");
    }
    // Two identical blank ids fail above as duplicates, so only a lone one is reported here.
    for (const auto& playerId : seen) {
        if (auto id = requireId(IdentifierKind::Player, playerId); !id)
            return id.error();
    }
    return teams;
}

std::vector<std::string> playersOf(const Teams& teams)
{
    std::vector<std::string> players;
    for (const auto& team : teams)
        players.insert(players.end(), team.playerIds.begin(), team.playerIds.end());
    return players;
}

bool containsPlayer(const Teams& teams, std::string_view playerId)
{
    return std::any_of(teams.begin(), teams.end(), [&](const Team& team) {
        return std::find(team.playerIds.begin(), team.playerIds.end(), playerId)
               != team.playerIds.end();
    });
}

} // namespace qv::domain
