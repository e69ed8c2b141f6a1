/*
 * Copies an event's stored state into the separate set of types that matching works on, and
 * adjusts such a copy for what-if questions. matchingSnapshotOf walks the state's collections in
 * order, translating enums through the small helpers and each game through gameOf, and stamps the
 * snapshot with the caller's time. The two present functions edit a snapshot in place, so they run
 * after it is built, and neither touches the EventState. presentPlayingGamesAsFinished reads
 * snapshot.now, which must already be set.
 */
#include "SnapshotBuilder.h"

#include <algorithm>

namespace qv::runtime {
namespace {

using namespace qv::matching;

// Anything other than SINGLES maps to DOUBLES. Unqualified enum names here are matching's, through
// the using-directive above, while the stored ones carry domain::.
MatchFormat formatOf(domain::EventFormat format)
{
    return format == domain::EventFormat::SINGLES ? MatchFormat::SINGLES : MatchFormat::DOUBLES;
}

// A two-way choice like formatOf: a mode other than GAME_BASED comes out as TIMER_BASED.
EventMode modeOf(domain::EventMode mode)
{
    return mode == domain::EventMode::GAME_BASED ? EventMode::GAME_BASED : EventMode::TIMER_BASED;
}

// The statusOf overloads are picked by the argument's domain type. The final return is reached
// only by a value outside the listed cases, which then reads as DRAFT.
EventStatus statusOf(domain::EventStatus status)
{
    switch (status) {
    case domain::EventStatus::DRAFT:
        return EventStatus::DRAFT;
    case domain::EventStatus::RUNNING:
        return EventStatus::RUNNING;
    case domain::EventStatus::FINISHED:
        return EventStatus::FINISHED;
    case domain::EventStatus::CANCELLED:
        return EventStatus::CANCELLED;
    }
    return EventStatus::DRAFT;
}

GameStatus statusOf(domain::GameStatus status)
{
    switch (status) {
    case domain::GameStatus::CREATED:
        return GameStatus::CREATED;
    case domain::GameStatus::PLAYING:
        return GameStatus::PLAYING;
    case domain::GameStatus::FINISHED:
        return GameStatus::FINISHED;
    case domain::GameStatus::CANCELLED:
        return GameStatus::CANCELLED;
    }
    return GameStatus::CREATED;
}

// A value outside the listed cases becomes LEFT, so it is not passed on as an available player.
AttendanceStatus statusOf(domain::AttendanceStatus status)
{
    switch (status) {
    case domain::AttendanceStatus::AVAILABLE:
        return AttendanceStatus::AVAILABLE;
    case domain::AttendanceStatus::PAUSED:
        return AttendanceStatus::PAUSED;
    case domain::AttendanceStatus::LEFT:
        return AttendanceStatus::LEFT;
    }
    return AttendanceStatus::LEFT;
}

AttendanceEntryType typeOf(domain::AttendanceEventType type)
{
    switch (type) {
    case domain::AttendanceEventType::CHECKED_IN:
        return AttendanceEntryType::CHECKED_IN;
    case domain::AttendanceEventType::PAUSED:
        return AttendanceEntryType::PAUSED;
    case domain::AttendanceEventType::RESUMED:
        return AttendanceEntryType::RESUMED;
    case domain::AttendanceEventType::LEFT:
        return AttendanceEntryType::LEFT;
    }
    return AttendanceEntryType::CHECKED_IN;
}

Gender genderOf(domain::Gender gender)
{
    switch (gender) {
    case domain::Gender::MALE:
        return Gender::MALE;
    case domain::Gender::FEMALE:
        return Gender::FEMALE;
    case domain::Gender::OTHER:
        return Gender::OTHER;
    case domain::Gender::UNSPECIFIED:
        return Gender::UNSPECIFIED;
    }
    return Gender::UNSPECIFIED;
}

// Builds the matching copy of one game. The loop stops at two teams or at the number stored,
// whichever is smaller: with one stored team only teams[0] gets players, and a third would be left
// out.
SnapshotGame gameOf(const domain::Game& game)
{
    SnapshotGame snapshot;
    snapshot.id = game.id;
    snapshot.eventId = game.eventId;
    snapshot.courtId = game.courtId;
    snapshot.format = formatOf(game.format);
    // Stored games always have two teams; a missing one is projected empty.
    for (std::size_t team = 0; team < std::min<std::size_t>(2, game.teams.size()); ++team)
        snapshot.teams[team].playerIds = game.teams[team].playerIds;
    snapshot.status = statusOf(game.status);
    snapshot.createdAt = game.createdAt;
    snapshot.startedAt = game.startedAt;
    snapshot.finishedAt = game.finishedAt;
    snapshot.cancelledAt = game.cancelledAt;
    return snapshot;
}

} // namespace

MatchingSnapshot matchingSnapshotOf(const EventState& state, Instant now)
{
    MatchingSnapshot snapshot;
    const auto& event = state.event;
    // Filled by position, so the order here must follow the field order of the snapshot's event
    // type; the same holds for the braced rows below.
    snapshot.event = {event.id,
                      event.name,
                      modeOf(event.mode),
                      formatOf(event.format),
                      statusOf(event.status),
                      event.createdAt,
                      event.startedAt,
                      event.finishedAt,
                      event.cancelledAt};
    for (const auto& player : state.players)
        snapshot.players.push_back({player.id,
                                    player.firstName,
                                    player.lastName,
                                    player.skillLevel,
                                    genderOf(player.gender),
                                    player.active});
    for (const auto& court : state.courts)
        snapshot.courts.push_back({court.id, court.name, court.active});
    for (const auto& eventCourt : state.eventCourts)
        snapshot.eventCourts.push_back(
            {eventCourt.eventId, eventCourt.courtId, eventCourt.enabled});
    for (const auto& record : state.attendance) {
        SnapshotAttendance attendance{record.eventId,
                                      record.playerId,
                                      statusOf(record.status),
                                      record.checkedInAt,
                                      record.currentAvailableSince,
                                      {}};
        // The history is rebuilt entry by entry, in stored order, because each type needs
        // translating.
        for (const auto& entry : record.events)
            attendance.events.push_back({typeOf(entry.type), entry.at});
        snapshot.attendance.push_back(std::move(attendance));
    }
    for (const auto& game : state.games)
        snapshot.games.push_back(gameOf(game));
    for (const auto& pairing : state.eventPlayerPairings)
        snapshot.pairings.push_back({pairing.id,
                                     pairing.eventId,
                                     pairing.player1Id,
                                     pairing.player2Id,
                                     pairing.createdAt,
                                     pairing.endedAt});
    snapshot.now = now;
    return snapshot;
}

// Edits only PLAYING games, so a second call changes nothing.
void presentPlayingGamesAsFinished(MatchingSnapshot& snapshot)
{
    for (auto& game : snapshot.games) {
        if (game.status != GameStatus::PLAYING)
            continue;
        game.status = GameStatus::FINISHED;
        // With now at 1000, a game started at 900 finishes at 1000 and one started at 1200
        // finishes at 1200, so no finish comes before its start. Without a start time, now is
        // used.
        game.finishedAt = std::max(snapshot.now, game.startedAt.value_or(snapshot.now));
    }
}

// Extends the paused list without resetting it and adds no id that is already there: with a in the
// list, asking for a, b, b leaves a, b.
void presentAsPaused(MatchingSnapshot& snapshot, const std::vector<std::string>& playerIds)
{
    for (const auto& playerId : playerIds) {
        auto& paused = snapshot.pausedPlayerIds;
        if (std::find(paused.begin(), paused.end(), playerId) == paused.end())
            paused.push_back(playerId);
    }
}

} // namespace qv::runtime
