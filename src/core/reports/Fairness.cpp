/*
 * Measures how evenly a night shared out games and sit-outs. fairnessFigures does the counting
 * over plain rounds of teams, and fairnessJson prints its result. nightFairness turns a stored
 * event into such input twice: once with the games as played, once with teams drawn from the same
 * candidates, so the two sets of figures compare like for like. Both inputs share the round
 * starts, the players' presence and the court count. The draw takes its seed from the event id
 * through seedOf, which makes it repeatable.
 */
#include "reports/Fairness.h"

#include "domain/Attendance.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace qv::reports {
namespace {

using PairCounts = std::map<std::pair<std::string, std::string>, int>;

// Puts the smaller id first, so that (b, a) and (a, b) land on one key in PairCounts.
std::pair<std::string, std::string> pairOf(const std::string& a, const std::string& b)
{
    return a < b ? std::pair(a, b) : std::pair(b, a);
}

// Counts pairs, not meetings: a pair that met four times adds 1, as does a pair that met twice.
std::int64_t repeated(const PairCounts& counts)
{
    return std::count_if(counts.begin(), counts.end(), [](const auto& c) { return c.second > 1; });
}

// Draws below `bound`; the same on every platform, unlike the standard distributions.
std::uint64_t below(std::mt19937_64& random, std::uint64_t bound)
{
    return bound == 0 ? 0 : random() % bound;
}

// A fixed hash rather than std::hash, whose values may differ between standard libraries and would
// change the draw.
std::uint64_t seedOf(std::string_view text)
{
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The attendance status at instant `at`, from the history of one player.
std::optional<domain::AttendanceStatus> statusAt(const domain::Attendance& attendance,
                                                 domain::Instant at)
{
    // Stays empty when nothing happened up to `at`, so a player who has not checked in yet matches
    // no status.
    std::optional<domain::AttendanceStatus> status;
    for (const auto& event : attendance.events) {
        // Relies on the history being in time order, as the first later event ends the scan. An
        // event exactly at `at` still counts.
        if (event.at > at)
            break;
        switch (event.type) {
        case domain::AttendanceEventType::CHECKED_IN:
        case domain::AttendanceEventType::RESUMED:
            status = domain::AttendanceStatus::AVAILABLE;
            break;
        case domain::AttendanceEventType::PAUSED:
            status = domain::AttendanceStatus::PAUSED;
            break;
        case domain::AttendanceEventType::LEFT:
            status = domain::AttendanceStatus::LEFT;
            break;
        }
    }
    return status;
}

} // namespace

// Works in two passes: the games fill onCourt and the pair counts, then each player is walked
// through the rounds against them. Presence without a place on court is a sit-out.
FairnessFigures fairnessFigures(const FairnessInput& input)
{
    const auto& rounds = input.rounds;
    std::map<std::string, int> skill;
    for (const auto& player : input.players)
        skill[player.id] = player.skillLevel;

    std::vector<std::set<std::string>> onCourt(rounds.size());
    PairCounts partners;
    PairCounts opponents;
    double skillDifferences = 0;
    std::int64_t gameCount = 0;
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        for (const auto& teams : rounds[round]) {
            // Such a game leaves no trace in the figures: its players are not marked as on court
            // either.
            if (teams.size() != 2)
                continue;
            ++gameCount;
            int totals[2] = {0, 0};
            for (std::size_t team = 0; team < 2; ++team) {
                const auto& ids = teams[team].playerIds;
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    onCourt[round].insert(ids[i]);
                    // An id that is not among the input players is added to the map here with
                    // skill 0.
                    totals[team] += skill[ids[i]];
                    for (std::size_t j = i + 1; j < ids.size(); ++j)
                        ++partners[pairOf(ids[i], ids[j])];
                }
            }
            for (const auto& first : teams[0].playerIds) {
                for (const auto& second : teams[1].playerIds)
                    ++opponents[pairOf(first, second)];
            }
            // Levels 5 and 3 against 4 and 6 add |8 - 10| = 2.
            skillDifferences += std::abs(totals[0] - totals[1]);
        }
    }

    FairnessFigures figures;
    std::int64_t fewest = -1;
    std::int64_t most = -1;
    std::int64_t sitOuts = 0;
    for (const auto& player : input.players) {
        PlayerFairness entry{
            player.id, player.skillLevel, 0, 0, player.arrivesForRound, player.leavesAfterRound};
        bool satBefore = false;
        for (std::size_t round = 0; round < rounds.size(); ++round) {
            const bool present = round < player.present.size() && player.present[round];
            const bool playing = onCourt[round].contains(player.id);
            entry.gamesPlayed += playing ? 1 : 0;
            const bool sitting = present && !playing;
            if (sitting) {
                ++entry.sitOuts;
                figures.backToBackSitOuts += satBefore ? 1 : 0;
            }
            // Playing or being away breaks a run. Sitting out twice, playing, then sitting out
            // again gives 3 sit-outs, of which 1 is back to back: a rate of 1/3 for that player
            // alone.
            satBefore = sitting;
        }
        sitOuts += entry.sitOuts;
        // A late arrival or early leaver had fewer rounds to sit out in, so only the others set
        // the spread.
        if (player.presentAllNight) {
            fewest = fewest < 0 ? entry.sitOuts : std::min(fewest, entry.sitOuts);
            most = std::max(most, entry.sitOuts);
        }
        figures.players.push_back(std::move(entry));
    }
    figures.rounds = static_cast<std::int64_t>(rounds.size());
    figures.games = gameCount;
    // Three courts over 4 rounds offer 12 games; with 10 played, 2 courts stood empty.
    if (input.courtsPerRound)
        figures.emptyCourts = *input.courtsPerRound * figures.rounds - gameCount;
    figures.sitOutSpread = most < 0 ? 0 : most - fewest;
    figures.backToBackSitOutRate =
        sitOuts == 0 ? 0.0 : static_cast<double>(figures.backToBackSitOuts) / sitOuts;
    figures.repeatPartnerPairs = repeated(partners);
    figures.repeatOpponentPairs = repeated(opponents);
    figures.meanTeamSkillDifference =
        gameCount == 0 ? 0.0 : skillDifferences / static_cast<double>(gameCount);
    return figures;
}

Json fairnessJson(const FairnessFigures& figures)
{
    Json players = Json::array();
    for (const auto& player : figures.players) {
        Json entry = {{"id", player.id},
                      {"skillLevel", player.skillLevel},
                      {"gamesPlayed", player.gamesPlayed},
                      {"sitOuts", player.sitOuts}};
        // Rounds are 0-based in the figures and 1-based in the JSON: a 2 is printed as 3.
        if (player.arrivesForRound)
            entry["arrivesForRound"] = *player.arrivesForRound + 1;
        if (player.leavesAfterRound)
            entry["leavesAfterRound"] = *player.leavesAfterRound + 1;
        players.push_back(std::move(entry));
    }
    Json night = {{"rounds", figures.rounds},
                  {"games", figures.games},
                  {"sitOutSpread", figures.sitOutSpread},
                  {"backToBackSitOutRate", figures.backToBackSitOutRate},
                  {"repeatPartnerPairs", figures.repeatPartnerPairs},
                  {"repeatOpponentPairs", figures.repeatOpponentPairs},
                  {"meanTeamSkillDifference", figures.meanTeamSkillDifference}};
    if (figures.emptyCourts)
        night["emptyCourts"] = *figures.emptyCourts;
    return {{"players", std::move(players)}, {"night", std::move(night)}};
}

NightFairness nightFairness(const runtime::EventState& state)
{
    NightFairness result;
    if (state.clubEventSnapshot)
        result.policy = state.clubEventSnapshot->matchingPolicy;
    result.seed = seedOf(state.event.id);

    std::vector<domain::Instant> starts;
    for (const auto& game : state.games) {
        if (game.startedAt)
            starts.push_back(*game.startedAt);
    }
    std::sort(starts.begin(), starts.end());
    // Courts started at the same instant collapse into one round. unique removes only equal
    // neighbours, hence the sort first.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (starts.empty())
        return result;
    result.available = true;

    std::unordered_map<std::string_view, int> skill;
    for (const auto& player : state.players)
        skill.emplace(player.id, player.skillLevel);

    FairnessInput matched;
    // In other modes courtsPerRound stays absent, and with it the empty-court count of both sets
    // of figures.
    if (state.event.mode == domain::EventMode::TIMER_BASED) {
        matched.courtsPerRound = static_cast<std::int64_t>(
            std::count_if(state.eventCourts.begin(), state.eventCourts.end(), [](const auto& c) {
                return c.enabled;
            }));
    }
    FairnessInput drawn;
    drawn.courtsPerRound = matched.courtsPerRound;
    // Who can be drawn at each start: available then, or on court in a game starting then,
    // and not still busy in a game that started earlier.
    std::vector<std::vector<std::string>> candidates(starts.size());
    std::vector<std::vector<std::size_t>> teamSizes(starts.size());
    matched.rounds.resize(starts.size());
    for (std::size_t r = 0; r < starts.size(); ++r) {
        const auto t = starts[r];
        std::unordered_set<std::string> busy;
        std::unordered_set<std::string> starting;
        for (const auto& game : state.games) {
            if (!game.startedAt)
                continue;
            // A game with neither time is still running and keeps its players busy at every later
            // start. One that ended exactly at a start has freed its players for it.
            const auto end = game.finishedAt ? game.finishedAt : game.cancelledAt;
            if (*game.startedAt == t) {
                matched.rounds[r].push_back(game.teams);
                teamSizes[r].push_back(game.teams.empty() ? 0 : game.teams[0].playerIds.size());
                for (const auto& id : domain::playersOf(game.teams))
                    starting.insert(id);
            } else if (*game.startedAt < t && (!end || *end > t)) {
                for (const auto& id : domain::playersOf(game.teams))
                    busy.insert(id);
            }
        }
        for (const auto& attendance : state.attendance) {
            const auto& id = attendance.playerId;
            const bool available = statusAt(attendance, t) == domain::AttendanceStatus::AVAILABLE;
            // A player in a game starting now counts even if the attendance history says
            // otherwise; one still in an earlier game is out either way.
            if ((available || starting.contains(id)) && !busy.contains(id))
                candidates[r].push_back(id);
        }
    }
    for (const auto& attendance : state.attendance) {
        FairnessPlayer player;
        player.id = attendance.playerId;
        const auto found = skill.find(attendance.playerId);
        player.skillLevel = found == skill.end() ? 0 : found->second;
        // Presence is read back from the candidates, so a player busy in an earlier game counts as
        // not present at that start rather than as sitting out, and is then left out of the
        // sit-out spread.
        for (const auto& present : candidates)
            player.present.push_back(std::find(present.begin(), present.end(), player.id)
                                     != present.end());
        player.presentAllNight =
            std::all_of(player.present.begin(), player.present.end(), [](bool p) { return p; });
        matched.players.push_back(player);
        drawn.players.push_back(std::move(player));
    }

    // One generator serves the whole night, so each round's draw depends on the rounds before it
    // and on the order of the candidates.
    std::mt19937_64 draws(result.seed);
    drawn.rounds.resize(starts.size());
    for (std::size_t r = 0; r < starts.size(); ++r) {
        // Shuffles a copy from the back (Fisher-Yates): each place swaps with one at or before it.
        auto pool = candidates[r];
        for (std::size_t index = pool.size(); index > 1; --index)
            std::swap(pool[index - 1], pool[below(draws, index)]);
        std::size_t next = 0;
        for (const auto perTeam : teamSizes[r]) {
            // With 9 players and doubles, games take places 0-3 and 4-7; a third would need 8 + 4
            // = 12, so the draw stops at two. Whoever is left in the pool sits out.
            if (next + 2 * perTeam > pool.size())
                break;
            domain::Teams teams(2);
            for (auto& team : teams)
                for (std::size_t place = 0; place < perTeam; ++place)
                    team.playerIds.push_back(pool[next++]);
            drawn.rounds[r].push_back(std::move(teams));
        }
    }
    result.matching = fairnessFigures(matched);
    result.randomDraw = fairnessFigures(drawn);
    return result;
}

} // namespace qv::reports
