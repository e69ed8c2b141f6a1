#pragma once

#include "domain/Event.h"
#include "foundation/Json.h"
#include "foundation/Result.h"
#include "matching/engine/EngineEnums.h"

#include <cstdint>
#include <filesystem>

namespace qv::simulation {

// How the night is played: in timed rounds moved by the timer driver, or game by game.
enum class NightMode
{
    TIMED,
    GAMES
};

// When the players arrive: all at the start, or a quarter of them during the night.
enum class Arrivals
{
    SPREAD,
    ALL_AT_START
};

struct NightOptions
{
    int players = 40;
    int courts = 8;
    int minutes = 180;
    NightMode mode = NightMode::TIMED;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    std::uint64_t seed = 1;
    Arrivals arrivals = Arrivals::SPREAD;
    int leavers = 0;
    // The changeover after this round has the automatic start switched off, the next changeover
    // has it switched on again; 0 leaves it alone.
    int switchAutoStartAfterRound = 0;
    // Proposal-editing sessions of the operator during a timed night.
    int edits = 0;
    // The night's matching emphasis, chosen as the operator chooses it in the live settings.
    matching::MatchingPolicy policy = matching::MatchingPolicy::BALANCED_CLUB_PLAY;
};

// Plays a whole club night through the program's own services on a new database in
// `directory`, with a clock that jumps from one happening to the next, and reports it: rounds,
// games per player, holds and blocks with their reason codes, fairness figures and the timings
// of check-in, generation and the progression step.
Result<Json> simulateNight(const NightOptions& options, const std::filesystem::path& directory);

} // namespace qv::simulation
