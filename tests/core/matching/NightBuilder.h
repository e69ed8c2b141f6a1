#pragma once

#include "matching/engine/EngineResults.h"
#include "matching/engine/EngineSnapshot.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qv::matching::testing {

inline constexpr Instant kEvening = 1'700'000'000'000; // the night's start
inline constexpr Instant kMinute = 60'000;

// Builds engine snapshots for tests: a night with available courts and checked-in players,
// with games recorded into the players' sessions the way the projection records them.
class NightBuilder
{
public:
    explicit NightBuilder(MatchFormat format = MatchFormat::DOUBLES,
                          EventMode mode = EventMode::TIMER_BASED);

    NightBuilder& at(Instant now);
    // An available player who arrived (and has waited) since `arrivedAt` (the night's start
    // when not given).
    EnginePlayer& player(const std::string& id,
                         std::int64_t skillLevel = 5,
                         Gender gender = Gender::UNSPECIFIED,
                         Instant arrivedAt = kEvening);
    // Players "p01", "p02", ... with the given skill levels.
    NightBuilder& players(std::initializer_list<std::int64_t> skillLevels);
    NightBuilder& players(std::size_t count, std::int64_t skillLevel = 5);
    EngineCourt& court(const std::string& id);
    NightBuilder& courts(std::size_t count);
    NightBuilder& keepTogether(const std::string& first, const std::string& second);
    EnginePlayer& find(const std::string& id);

    // Records a finished game in every player's session: playing time, partners, opponents,
    // the group and the court.
    NightBuilder& game(const std::string& courtId,
                       const std::vector<std::string>& team1,
                       const std::vector<std::string>& team2,
                       Instant startedAt,
                       Instant finishedAt);

    // Plays a generated round: each match is recorded as a game from now for `minutes`, the
    // players on court extend their streak and the others' streak ends, and the clock moves on
    // to the end of the round.
    NightBuilder& play(const RoundPlan& plan, Instant minutes);

    [[nodiscard]] EngineSnapshot build() const { return m_snapshot; }
    EngineSnapshot& snapshot() { return m_snapshot; }

private:
    EngineSnapshot m_snapshot;
};

std::string playerId(std::size_t number); // "p01"
std::string courtId(std::size_t number);  // "c1"

} // namespace qv::matching::testing
