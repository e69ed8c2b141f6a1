#pragma once

#include "matching/MatchingSnapshot.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

inline constexpr matching::Instant kEvening = 1'700'000'000'000; // the night's start
inline constexpr matching::Instant kMinute = 60'000;

// Builds the stored records of a running night, as matching receives them: the event started
// at kEvening, players checked in, courts of the night, games and pairings. The instant of
// the request is an hour into the night unless set.
class NightRecords
{
public:
    explicit NightRecords(matching::MatchFormat format = matching::MatchFormat::DOUBLES,
                          matching::EventMode mode = matching::EventMode::TIMER_BASED);

    NightRecords& at(matching::Instant now);
    // A club player without attendance.
    matching::SnapshotPlayer& clubPlayer(const std::string& id, std::int64_t skillLevel = 5);
    // A club player checked in (available) at `at`.
    matching::SnapshotPlayer&
    player(const std::string& id, std::int64_t skillLevel = 5, matching::Instant at = kEvening);
    // Players "p01", "p02", ... checked in at the start, with these skill levels.
    NightRecords& players(std::initializer_list<std::int64_t> skillLevels);
    NightRecords& players(std::size_t count, std::int64_t skillLevel = 5);
    NightRecords& court(const std::string& id, bool enabled = true, bool active = true);
    // Courts "c1", "c2", ...
    NightRecords& courts(std::size_t count);

    NightRecords& pause(const std::string& playerId, matching::Instant at);
    NightRecords& resume(const std::string& playerId, matching::Instant at);
    NightRecords& leave(const std::string& playerId, matching::Instant at);

    // A started game: FINISHED when it has an end, PLAYING otherwise. Singles teams have one
    // player each. The id is "g" and a running number unless given.
    matching::SnapshotGame& game(const std::string& courtId,
                                 std::vector<std::string> team1,
                                 std::vector<std::string> team2,
                                 matching::Instant startedAt,
                                 std::optional<matching::Instant> finishedAt = std::nullopt);
    NightRecords& pairing(const std::string& first,
                          const std::string& second,
                          std::optional<matching::Instant> endedAt = std::nullopt);

    matching::SnapshotAttendance& attendance(const std::string& playerId);
    [[nodiscard]] matching::MatchingSnapshot build() const { return m_snapshot; }
    matching::MatchingSnapshot& snapshot() { return m_snapshot; }

private:
    matching::MatchingSnapshot m_snapshot;
    int m_nextGame = 1;
};

std::string playerId(std::size_t number); // "p01"
std::string courtId(std::size_t number);  // "c1"

} // namespace qv::test
