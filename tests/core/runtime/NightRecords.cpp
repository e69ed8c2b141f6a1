/*
 * Assembles a matching snapshot by hand, so that tests can describe a night in a few chained calls
 * instead of running services. The constructor lays down the running event and the instant of the
 * request, and the other methods append players, attendance, courts, games and pairings to the one
 * snapshot they share. A player has to be checked in before pause, resume or leave, because these
 * edit the attendance record stored by player(). Nothing here validates the result, so a test can
 * also build records that contradict each other.
 */
#include "NightRecords.h"

#include "foundation/Assert.h"

#include <algorithm>

namespace qv::test {

using namespace qv::matching;

namespace {
const std::string kEventId = "night";
}

std::string playerId(std::size_t number)
{
    // Pads to two digits so that text order equals number order up to 99: 9 gives "p09", which
    // sorts before "p10". From 100 on, "p100" would sort before "p11".
    return (number < 10 ? "p0" : "p") + std::to_string(number);
}

std::string courtId(std::size_t number)
{
    return "c" + std::to_string(number);
}

NightRecords::NightRecords(MatchFormat format, EventMode mode)
{
    // Both instants lie before kEvening, by an hour and by a minute, so check-ins and pairings
    // dated kEvening fall after them.
    m_snapshot.event = {kEventId,
                        "Club night",
                        mode,
                        format,
                        EventStatus::RUNNING,
                        kEvening - 60 * kMinute,
                        kEvening - kMinute,
                        std::nullopt,
                        std::nullopt};
    m_snapshot.now = kEvening + 60 * kMinute;
}

NightRecords& NightRecords::at(Instant now)
{
    m_snapshot.now = now;
    return *this;
}

SnapshotPlayer& NightRecords::clubPlayer(const std::string& id, std::int64_t skillLevel)
{
    m_snapshot.players.push_back({id, "First", id, skillLevel, Gender::UNSPECIFIED, true});
    // The reference points into the vector, so adding another player may invalidate it; change the
    // record before the next call.
    return m_snapshot.players.back();
}

SnapshotPlayer& NightRecords::player(const std::string& id, std::int64_t skillLevel, Instant at)
{
    auto& player = clubPlayer(id, skillLevel);
    // The check-in instant also begins the current waiting time, and the entry list opens with the
    // matching CHECKED_IN.
    m_snapshot.attendance.push_back({kEventId,
                                     id,
                                     AttendanceStatus::AVAILABLE,
                                     at,
                                     at,
                                     {{AttendanceEntryType::CHECKED_IN, at}}});
    return player;
}

NightRecords& NightRecords::players(std::initializer_list<std::int64_t> skillLevels)
{
    // Numbering goes on from the players already stored, including those added under other ids:
    // after one clubPlayer("x") the next one is "p02".
    std::size_t number = m_snapshot.players.size();
    for (const auto level : skillLevels)
        player(playerId(++number), level);
    return *this;
}

NightRecords& NightRecords::players(std::size_t count, std::int64_t skillLevel)
{
    std::size_t number = m_snapshot.players.size();
    for (std::size_t index = 0; index < count; ++index)
        player(playerId(++number), skillLevel);
    return *this;
}

NightRecords& NightRecords::court(const std::string& id, bool enabled, bool active)
{
    m_snapshot.courts.push_back({id, "Court " + id, active});
    m_snapshot.eventCourts.push_back({kEventId, id, enabled});
    return *this;
}

NightRecords& NightRecords::courts(std::size_t count)
{
    const std::size_t first = m_snapshot.courts.size();
    for (std::size_t number = first + 1; number <= first + count; ++number)
        court(courtId(number));
    return *this;
}

SnapshotAttendance& NightRecords::attendance(const std::string& playerId)
{
    const auto found =
        std::find_if(m_snapshot.attendance.begin(),
                     m_snapshot.attendance.end(),
                     [&](const auto& record) { return record.playerId == playerId; });
    // A player added through clubPlayer() has no attendance and stops the test here.
    QV_ASSERT_MSG(found != m_snapshot.attendance.end(), "the player has no attendance");
    return *found;
}

NightRecords& NightRecords::pause(const std::string& playerId, Instant at)
{
    // Status, available-since and the entry list have to change together, here and in resume and
    // leave. The previous status is not checked, and entries are appended in call order, so call
    // these in the order of their instants.
    auto& record = attendance(playerId);
    record.status = AttendanceStatus::PAUSED;
    record.currentAvailableSince.reset();
    record.events.push_back({AttendanceEntryType::PAUSED, at});
    return *this;
}

NightRecords& NightRecords::resume(const std::string& playerId, Instant at)
{
    auto& record = attendance(playerId);
    record.status = AttendanceStatus::AVAILABLE;
    record.currentAvailableSince = at;
    record.events.push_back({AttendanceEntryType::RESUMED, at});
    return *this;
}

NightRecords& NightRecords::leave(const std::string& playerId, Instant at)
{
    auto& record = attendance(playerId);
    record.status = AttendanceStatus::LEFT;
    record.currentAvailableSince.reset();
    record.events.push_back({AttendanceEntryType::LEFT, at});
    return *this;
}

SnapshotGame& NightRecords::game(const std::string& courtId,
                                 std::vector<std::string> team1,
                                 std::vector<std::string> team2,
                                 Instant startedAt,
                                 std::optional<Instant> finishedAt)
{
    SnapshotGame game;
    game.id = "g" + std::to_string(m_nextGame++);
    game.eventId = kEventId;
    game.courtId = courtId;
    game.format = m_snapshot.event.format;
    game.teams = {SnapshotTeam{std::move(team1)}, SnapshotTeam{std::move(team2)}};
    // The status follows from the end alone, so a game built here cannot be finished without an
    // end or playing with one.
    game.status = finishedAt ? GameStatus::FINISHED : GameStatus::PLAYING;
    game.createdAt = startedAt;
    game.startedAt = startedAt;
    game.finishedAt = finishedAt;
    m_snapshot.games.push_back(std::move(game));
    return m_snapshot.games.back();
}

NightRecords& NightRecords::pairing(const std::string& first,
                                    const std::string& second,
                                    std::optional<Instant> endedAt)
{
    // The id comes from the count before the insertion, so the first pairing is "pair1"; its start
    // is fixed at kEvening.
    const auto id = "pair" + std::to_string(m_snapshot.pairings.size() + 1);
    m_snapshot.pairings.push_back({id, kEventId, first, second, kEvening, endedAt});
    return *this;
}

} // namespace qv::test
