/*
 * Turns a finished night into its JSON report. The summary picks out who was present all night,
 * hands them with the stored games to the fairness count, and adds the options, failures, blocks
 * and timings gathered during the run. Fairness rests on the stored event alone, not on counters
 * kept by the simulation.
 */
#include "simulation/NightReport.h"

#include "simulation/NightRun.h"

#include <limits>
#include <map>

// The report of a simulated night.
namespace qv::simulation {

Json fairness(const runtime::EventState& night,
              const std::vector<std::string>& allNight,
              std::int64_t rounds,
              NightMode mode)
{
    std::map<std::string, int> played;
    std::map<std::pair<std::string, std::string>, int> partners;
    std::map<std::pair<std::string, std::string>, int> opponents;
    // Puts the smaller id first, so that A with B and B with A share one count.
    auto pair = [](std::string a, std::string b) {
        return a < b ? std::pair(a, b) : std::pair(b, a);
    };
    std::size_t games = 0;
    for (const auto& game : night.games) {
        // Cancelled games count neither as played nor towards partners and opponents.
        if (game.status == domain::GameStatus::CANCELLED)
            continue;
        ++games;
        for (const auto& team : game.teams) {
            for (const auto& id : team.playerIds)
                ++played[id];
            // A singles team has one player and so adds no partner pair.
            if (team.playerIds.size() == 2)
                ++partners[pair(team.playerIds[0], team.playerIds[1])];
        }
        if (game.teams.size() != 2)
            continue;
        // A doubles game adds four opponent pairs here, two players times two.
        for (const auto& a : game.teams[0].playerIds)
            for (const auto& b : game.teams[1].playerIds)
                ++opponents[pair(a, b)];
    }
    // Counts the pairs that met more than once, not the extra meetings: a pair that met five times
    // adds 1.
    auto repeats = [](const auto& counts) {
        int pairs = 0;
        for (const auto& [key, count] : counts)
            if (count > 1)
                ++pairs;
        return pairs;
    };
    Json perPlayer = Json::object();
    // Roster players without attendance are left out; one who attended but never played gets 0,
    // since the map lookup creates a zero entry.
    for (const auto& player : night.players)
        if (night.findAttendance(player.id))
            perPlayer[player.id] = played[player.id];
    Json figures{{"games", games},
                 {"gamesPerPlayer", perPlayer},
                 {"repeatPartnerPairs", repeats(partners)},
                 {"repeatOpponentPairs", repeats(opponents)}};
    // With nobody present all night, least would keep its starting maximum and the spread would
    // mean nothing, so the figures are omitted.
    if (!allNight.empty()) {
        int least = std::numeric_limits<int>::max();
        int most = 0;
        for (const auto& id : allNight) {
            least = std::min(least, played[id]);
            most = std::max(most, played[id]);
        }
        figures["presentAllNight"] = allNight.size();
        figures["gamesSpread"] = most - least;
        // With 10 rounds and between 6 and 8 games each, sit-outs run from 2 to 4 and the spread
        // is 2.
        if (mode == NightMode::TIMED) {
            // Everybody present all night could play every round: a round not played is sat out.
            figures["sitOutSpread"] = (rounds - least) - (rounds - most);
            figures["minSitOuts"] = rounds - most;
            figures["maxSitOuts"] = rounds - least;
        }
    }
    return figures;
}

Json NightRun::blockList() const
{
    // The map is ordered by round and then reason code, and the list keeps that order.
    Json list = Json::array();
    for (const auto& [key, tries] : m_blocks)
        list.push_back({{"round", key.first}, {"reasonCode", key.second}, {"failedChecks", tries}});
    return list;
}

Json NightRun::summary(const runtime::EventState& night, std::int64_t rounds, NightMode mode)
{
    // Taken from the plan: present from the start and not drawn to leave. Late arrivals never
    // count, as they missed part of the night.
    std::vector<std::string> allNight;
    for (const auto& id : m_atStart)
        if (!m_leaving.contains(id))
            allNight.push_back(id);
    Json report{
        {"players", m_options.players},
        {"courts", m_options.courts},
        {"minutes", m_options.minutes},
        {"format", m_options.format == domain::EventFormat::SINGLES ? "singles" : "doubles"},
        {"seed", m_options.seed},
        {"arrivals", m_options.arrivals == Arrivals::SPREAD ? "spread" : "all"},
        {"leavers", m_options.leavers},
        {"policy",
         m_options.policy == matching::MatchingPolicy::VARIED_CLUB_PLAY ? "varied" : "balanced"},
        {"holds", m_holds},
        {"blocks", blockList()},
        {"operatorRegenerations", m_operatorRegenerations},
        {"failures", m_failures},
        {"fairness", fairness(night, allNight, rounds, mode)},
        {"timings",
         {{"checkIn", m_checkIns.summary()},
          {mode == NightMode::TIMED ? "roundGeneration" : "gameGeneration",
           m_roundGenerations.summary()},
          {"progressionStep", m_steps.summary()}}}};
    return report;
}

} // namespace qv::simulation
