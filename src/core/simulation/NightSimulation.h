#pragma once

#include "domain/ProposedRound.h"
#include "foundation/Json.h"
#include "foundation/Result.h"
#include "matching/MatchingSnapshot.h"
#include "runtime/matching/MatchingAdapter.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qv::simulation {

// A generated club night for trying matching out: a roster with skill levels spread over 1 to
// 10, some players arriving late and some leaving early, played in timed rounds of 15 minutes.
// Everything is drawn from the seed, so the same options always give the same night.
struct SimulationOptions
{
    int players = 16;
    int courts = 4;
    int rounds = 10;
    matching::MatchFormat format = matching::MatchFormat::DOUBLES;
    std::uint64_t seed = 1;
    int late = 0;    // players who arrive after the first round
    int leavers = 0; // players who leave before the last round
    matching::MatchingPolicy policy = matching::MatchingPolicy::BALANCED_CLUB_PLAY;

    // INVALID_ARGUMENT naming the first option out of range.
    [[nodiscard]] Result<void> check() const;
};

struct SimulatedPlayer
{
    std::string id;
    int skillLevel = 5;
    int arrivesForRound = 0;             // the first round the player can play
    std::optional<int> leavesAfterRound; // the last round the player can play
};

// The night as it goes, round by round. Round r is generated two minutes before it starts,
// while round r - 1 is still on court, as the timed night does it; players leaving after the
// present round are left out of the next one. Games are fed back into the night's records.
class SimulatedNight
{
public:
    explicit SimulatedNight(const SimulationOptions& options);

    [[nodiscard]] const SimulationOptions& options() const { return m_options; }
    [[nodiscard]] const std::vector<SimulatedPlayer>& roster() const { return m_roster; }
    [[nodiscard]] int roundsPlayed() const { return m_round; }
    // The records as the next round's generation sees them.
    [[nodiscard]] const matching::MatchingSnapshot& snapshot() const { return m_snapshot; }
    // The request for the next round: every court of the night; the leavers excluded.
    [[nodiscard]] matching::RoundSelection nextSelection() const;
    // Players who can play the next round.
    [[nodiscard]] std::vector<std::string> presentForNextRound() const;
    // The games of each round played so far.
    [[nodiscard]] const std::vector<std::vector<domain::ProposedGame>>& rounds() const
    {
        return m_played;
    }

    // Starts the next round with these games and moves on to the following generation.
    void play(const std::vector<domain::ProposedGame>& games);
    // Generates the next round with matching and plays it.
    Result<void> playWithMatching(const runtime::MatchingAdapter& adapter);
    // Plays the next round with players drawn at random from those present.
    void playAtRandom(std::mt19937_64& draws);

private:
    [[nodiscard]] matching::Instant roundStart(int round) const;
    void advanceTo(int round);

    SimulationOptions m_options;
    std::vector<SimulatedPlayer> m_roster;
    matching::MatchingSnapshot m_snapshot;
    std::vector<std::vector<domain::ProposedGame>> m_played;
    int m_round = 0;
};

// Plays the night with matching and, on the same roster, with players drawn at random (seeded),
// and reports for each: per player the games played and rounds sat out; per night the sit-out
// spread among players present all night, the share of sit-outs that directly follow one,
// partner and opponent pairs that met more than once, and the mean skill difference between
// the two teams of a game.
Result<Json> simulateNight(const SimulationOptions& options,
                           const runtime::MatchingAdapter& adapter);

// The figures above for the rounds a night has played.
Json nightFigures(const SimulatedNight& night);

} // namespace qv::simulation
