#pragma once

#include "domain/ClubEventProfile.h"
#include "domain/Team.h"
#include "foundation/Json.h"
#include "matching/engine/EngineEnums.h"
#include "runtime/EventState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How fairly a night shared out court time and company: who sat out and how often in a row,
// which pairs met again, and how even the teams were. The same figures serve a stored club
// night (beside a random draw replayed on its roster) and the simulated nights of
// quorvel-cli simulate-matching.
namespace qv::reports {

struct FairnessPlayer
{
    std::string id;
    int skillLevel = 5;
    // Per round: whether the player could have played it.
    std::vector<bool> present;
    // Counted in the sit-out spread: there from the first round to the last.
    bool presentAllNight = false;
    // Shown only: the first round (0-based) of a late arrival, the last of an early leaver.
    std::optional<int> arrivesForRound;
    std::optional<int> leavesAfterRound;
};

struct FairnessInput
{
    std::vector<FairnessPlayer> players;
    // Per round, the teams of each game played.
    std::vector<std::vector<domain::Teams>> rounds;
    // Courts offered per round; the empty-court count is left out without it.
    std::optional<std::int64_t> courtsPerRound;
};

struct PlayerFairness
{
    std::string id;
    int skillLevel = 5;
    std::int64_t gamesPlayed = 0;
    std::int64_t sitOuts = 0;
    std::optional<int> arrivesForRound;
    std::optional<int> leavesAfterRound;
};

struct FairnessFigures
{
    std::int64_t rounds = 0;
    std::int64_t games = 0;
    std::optional<std::int64_t> emptyCourts;
    // Most minus fewest sit-outs among the players present in every round.
    std::int64_t sitOutSpread = 0;
    // Share of sit-outs that directly follow a sit-out of the same player.
    double backToBackSitOutRate = 0;
    std::int64_t backToBackSitOuts = 0;
    std::int64_t repeatPartnerPairs = 0;
    std::int64_t repeatOpponentPairs = 0;
    // Mean over games of |sum of team 1's skill levels - sum of team 2's|.
    double meanTeamSkillDifference = 0;
    std::vector<PlayerFairness> players;
};

FairnessFigures fairnessFigures(const FairnessInput& input);
// {"players": [...], "night": {...}} as simulate-matching prints it.
Json fairnessJson(const FairnessFigures& figures);

// One stored night's fairness beside a random draw on the same roster.
struct NightFairness
{
    // Absent when the night has no started games to judge.
    bool available = false;
    // The night's matching emphasis; absent for an event without club night settings.
    std::optional<domain::MatchingPolicy> policy;
    // The emphasis chosen on this computer for the night ("Skill balance" or "Partner
    // variety"). The club's records do not hold it, so the reader leaves it absent and a screen
    // that can read this computer's preferences fills it in.
    std::optional<matching::MatchingPolicy> emphasis;
    FairnessFigures matching;
    FairnessFigures randomDraw;
    std::uint64_t seed = 0;
};

// Rounds are the distinct start instants of the night's games (a timed round starts all its
// courts together). A player sits a round out when available at its start, not on court and
// not still busy in an earlier game. The random draw fills the same number of games from the
// same players at each start, seeded from the event id so the figures never change.
NightFairness nightFairness(const runtime::EventState& state);

} // namespace qv::reports
