/*
 * Turns the stored records of a night into the engine's snapshot in one read-only pass.
 * StartedGames first filters, sorts and indexes the games that have started; players, courts and
 * matches are then projected from those indexes, so they agree on which games count and in what
 * order. Per-player figures come from sessionOf and consecutiveGames, which close a running game
 * at the snapshot's own time instead of reading a clock. Output keeps the order of the input
 * records, except matches, which follow start time. A failing player ends the whole projection
 * with that error.
 */
#include "EventProjector.h"

#include "domain/Person.h"
#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateKey.h"
#include "runtime/projection/PairingProjector.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qv::runtime {
namespace {

using namespace qv::matching;

// When a started game stopped counting as play: its finish, or its cancellation when it was
// cancelled after starting; a game still playing has no end.
std::optional<Instant> gameEnd(const SnapshotGame& game)
{
    // Every status is listed without a default, so a compiler that checks enum switches can point
    // here when one is added.
    switch (game.status) {
    case GameStatus::FINISHED:
        return game.finishedAt;
    case GameStatus::CANCELLED:
        return game.cancelledAt;
    case GameStatus::CREATED:
    case GameStatus::PLAYING:
        break;
    }
    return std::nullopt;
}

std::vector<std::string> playersOf(const SnapshotGame& game)
{
    // First team, then second, without removing duplicates; callers that must count a player once
    // handle that themselves.
    std::vector<std::string> players = game.teams[0].playerIds;
    players.insert(players.end(), game.teams[1].playerIds.begin(), game.teams[1].playerIds.end());
    return players;
}

// The started games of the night in the order every step below walks them (by start, then id),
// with the four maps built in one pass over them.
class StartedGames
{
public:
    explicit StartedGames(const MatchingSnapshot& snapshot)
    {
        // The start time decides, not the status, so a game cancelled during play stays in. Later
        // code dereferences startedAt unchecked and relies on this filter.
        for (const auto& game : snapshot.games) {
            if (game.startedAt)
                m_games.push_back(&game);
        }
        // Games starting together are ordered by id, which keeps the result independent of record
        // order. The lists built below inherit this order, and "last game" lookups depend on it.
        std::stable_sort(m_games.begin(), m_games.end(), [](const auto* a, const auto* b) {
            if (*a->startedAt != *b->startedAt)
                return *a->startedAt < *b->startedAt;
            return utf16Less(a->id, b->id);
        });
        for (const auto* game : m_games) {
            for (const auto& id : playersOf(*game)) {
                // Comparing with the last entry is enough to catch a repeat, because one game's
                // players are handled together before the next game begins.
                auto& games = m_byPlayer[id];
                // A player listed twice in one game plays it once.
                if (games.empty() || games.back() != game)
                    games.push_back(game);
                // Should two running games share a player, the later one in sort order replaces
                // the earlier.
                if (game->status == GameStatus::PLAYING)
                    m_playingByPlayer[id] = game;
            }
            m_byCourt[game->courtId].push_back(game);
            if (game->status == GameStatus::PLAYING)
                m_playingByCourt[game->courtId] = game;
            // Games that start together leave a single instant, so consecutiveGames judges that
            // moment once.
            m_instants.insert(*game->startedAt);
        }
    }

    [[nodiscard]] const std::vector<const SnapshotGame*>& all() const { return m_games; }
    [[nodiscard]] const std::vector<const SnapshotGame*>& ofPlayer(const std::string& id) const
    {
        return lookup(m_byPlayer, id);
    }
    [[nodiscard]] const std::vector<const SnapshotGame*>& onCourt(const std::string& id) const
    {
        return lookup(m_byCourt, id);
    }
    [[nodiscard]] const SnapshotGame* playingGameOf(const std::string& playerId) const
    {
        const auto found = m_playingByPlayer.find(playerId);
        return found == m_playingByPlayer.end() ? nullptr : found->second;
    }
    [[nodiscard]] const SnapshotGame* playingGameOn(const std::string& courtId) const
    {
        const auto found = m_playingByCourt.find(courtId);
        return found == m_playingByCourt.end() ? nullptr : found->second;
    }
    // Every distinct start instant of the night, ascending.
    [[nodiscard]] const std::set<Instant>& instants() const { return m_instants; }

private:
    using GameList = std::vector<const SnapshotGame*>;

    static const GameList& lookup(const std::unordered_map<std::string, GameList>& map,
                                  const std::string& id)
    {
        // Callers receive a reference, so the empty list for an unknown id must outlive the call;
        // a local one would dangle.
        static const GameList none;
        const auto found = map.find(id);
        return found == map.end() ? none : found->second;
    }

    // These pointers lead into the snapshot's own games, so the snapshot must outlive this object
    // and its games must not be moved or resized meanwhile.
    GameList m_games;
    std::unordered_map<std::string, GameList> m_byPlayer;
    std::unordered_map<std::string, GameList> m_byCourt;
    std::unordered_map<std::string, const SnapshotGame*> m_playingByPlayer;
    std::unordered_map<std::string, const SnapshotGame*> m_playingByCourt;
    std::set<Instant> m_instants;
};

void addToTally(TallyMap& tallies, const std::string& key, Instant playedAt)
{
    // A new key starts from an empty tally. The count and the list of instants grow together, and
    // the instants stay ascending because games are walked by start.
    auto& tally = tallies[key];
    ++tally.games;
    tally.playedAt.push_back(playedAt);
}

// Games in a row since the player's last break. Each start instant of the night after the last
// time the player went away or left either extends the run (the player started a game then) or
// ends it (the player was sitting while another game started).
std::int64_t consecutiveGames(const SnapshotAttendance& attendance,
                              const std::vector<const SnapshotGame*>& games,
                              const StartedGames& night,
                              Instant now)
{
    // Lies before any non-negative instant, so a player who never took a break has the whole night
    // considered.
    Instant cutOff = -1;
    for (const auto& entry : attendance.events) {
        if (entry.type == AttendanceEntryType::PAUSED || entry.type == AttendanceEntryType::LEFT)
            cutOff = std::max(cutOff, entry.at);
    }
    std::int64_t count = 0;
    // Example: games start at 10, 20 and 30, and the player starts at 10 and 30. If the first game
    // ended at 15, the player sat out at 20, the run resets and the result is 1. If it ended at
    // 25, the player was still on court at 20 and the result is 2.
    for (const Instant instant : night.instants()) {
        // A game starting at the very instant of the break belongs to the time before it.
        if (instant <= cutOff)
            continue;
        const auto startedThen = std::count_if(games.begin(), games.end(), [&](const auto* game) {
            return *game->startedAt == instant;
        });
        if (startedThen > 0) {
            count += startedThen;
            continue;
        }
        // Another game starting mid-play must not break the run. The end has to lie strictly after
        // the instant: a game ending exactly then leaves the player sitting.
        const bool stillPlaying = std::any_of(games.begin(), games.end(), [&](const auto* game) {
            return *game->startedAt < instant && gameEnd(*game).value_or(now) > instant;
        });
        if (!stillPlaying)
            count = 0;
    }
    return count;
}

PlayerSession
sessionOf(const std::string& playerId, const std::vector<const SnapshotGame*>& games, Instant now)
{
    PlayerSession session;
    session.gamesPlayed = static_cast<std::int64_t>(games.size());
    for (const auto* game : games) {
        const Instant startedAt = *game->startedAt;
        const auto end = gameEnd(*game);
        // Instants are in milliseconds: a game from 60000 to 660000 adds 600 seconds. A running
        // game counts up to now, so the figure grows between snapshots.
        session.playingSeconds += static_cast<double>(end.value_or(now) - startedAt) / 1000;
        session.lastPlayedAt = std::max(session.lastPlayedAt.value_or(startedAt), startedAt);
        // Stays empty until some game has ended. The maximum is needed because games may end in a
        // different order than they started.
        if (end)
            session.lastFinishedAt = std::max(session.lastFinishedAt.value_or(*end), *end);

        const auto& first = game->teams[0].playerIds;
        // Not being on the first team is taken to mean the second, which holds because the games
        // come from this player's own list.
        const bool onFirstTeam = std::find(first.begin(), first.end(), playerId) != first.end();
        const auto& own = onFirstTeam ? game->teams[0] : game->teams[1];
        const auto& other = onFirstTeam ? game->teams[1] : game->teams[0];
        if (game->format == MatchFormat::DOUBLES) {
            for (const auto& mate : own.playerIds) {
                if (mate != playerId)
                    addToTally(session.partners, mate, startedAt);
            }
        }
        for (const auto& opponent : other.playerIds)
            addToTally(session.opponents, opponent, startedAt);

        const auto players = playersOf(*game);
        // The views point into players, so that vector has to stay alive until the key is built.
        const std::vector<std::string_view> ids(players.begin(), players.end());
        addToTally(session.groups, groupKey(ids), startedAt);
        ++session.courtHistory[game->courtId];
    }
    return session;
}

PlayerStatus statusOf(const SnapshotPlayer& player,
                      const SnapshotAttendance& attendance,
                      const StartedGames& night)
{
    // The order sets precedence: an inactive player is unavailable whatever the attendance says,
    // and someone who paused or left is reported so even while their game still runs.
    if (!player.active)
        return PlayerStatus::UNAVAILABLE;
    switch (attendance.status) {
    case AttendanceStatus::LEFT:
        return PlayerStatus::LEFT;
    case AttendanceStatus::PAUSED:
        return PlayerStatus::PAUSED;
    case AttendanceStatus::AVAILABLE:
        break;
    }
    return night.playingGameOf(player.id) ? PlayerStatus::PLAYING : PlayerStatus::AVAILABLE;
}

AvailabilityEventType availabilityType(AttendanceEntryType type)
{
    switch (type) {
    case AttendanceEntryType::CHECKED_IN:
        return AvailabilityEventType::ARRIVED;
    case AttendanceEntryType::PAUSED:
        return AvailabilityEventType::PAUSED;
    case AttendanceEntryType::RESUMED:
        return AvailabilityEventType::RESUMED;
    case AttendanceEntryType::LEFT:
        return AvailabilityEventType::LEFT;
    }
    // Reached only by a value outside the enum; each listed type has returned by now.
    return AvailabilityEventType::ARRIVED;
}

Result<EnginePlayer> projectPlayer(const SnapshotPlayer& player,
                                   const SnapshotAttendance& attendance,
                                   const StartedGames& night,
                                   Instant now)
{
    if (player.skillLevel < 1 || player.skillLevel > 10)
        return Error::of(ErrorCode::MATCHING_REQUEST_FAILED,
                         "skill level must be an integer from 1 to 10");
    EnginePlayer projected;
    projected.id = player.id;
    projected.name = domain::displayName(player.firstName, player.lastName);
    projected.skillLevel = player.skillLevel;
    projected.gender = player.gender;
    projected.status = statusOf(player, attendance, night);
    // Only a waiting player carries a waiting time; for one on court it stays unset.
    if (projected.status == PlayerStatus::AVAILABLE)
        projected.availableSince = attendance.currentAvailableSince;
    for (const auto& entry : attendance.events)
        projected.availability.events.push_back(
            {player.id, availabilityType(entry.type), entry.at});

    const auto& games = night.ofPlayer(player.id);
    projected.session = sessionOf(player.id, games, now);
    // Tests attendance, not the projected status, so a player on court also gets a run, with the
    // current game included.
    if (player.active && attendance.status == AttendanceStatus::AVAILABLE)
        projected.session.consecutiveGames = consecutiveGames(attendance, games, night, now);
    return projected;
}

EngineCourt projectCourt(const SnapshotCourt& court,
                         const SnapshotEventCourt& eventCourt,
                         MatchFormat format,
                         const StartedGames& night)
{
    EngineCourt projected;
    projected.id = court.id;
    projected.name = court.name;
    projected.format = format;
    const auto* playing = night.playingGameOn(court.id);
    // Checked before play: a court that is closed or disabled during a game shows as unavailable
    // and names no current match.
    if (!court.active || !eventCourt.enabled) {
        projected.status = CourtStatus::UNAVAILABLE;
    } else if (playing) {
        projected.status = CourtStatus::PLAYING;
        projected.currentMatchId = playing->id;
    } else {
        projected.status = CourtStatus::AVAILABLE;
    }
    const auto& games = night.onCourt(court.id);
    projected.matchesPlayed = static_cast<std::int64_t>(games.size());
    // The list is sorted by start, so its last entry is the latest game, possibly the one still
    // running.
    if (!games.empty())
        projected.lastPlayers = playersOf(*games.back());
    return projected;
}

EngineMatch projectMatch(const SnapshotGame& game)
{
    EngineMatch match;
    match.id = game.id;
    match.courtId = game.courtId;
    match.teams = {EngineTeam{game.teams[0].playerIds}, EngineTeam{game.teams[1].playerIds}};
    match.players = playersOf(game);
    // Safe to dereference only for games taken from StartedGames.
    match.startedAt = *game.startedAt;
    match.finishedAt = gameEnd(game);
    return match;
}

} // namespace

Result<EngineSnapshot> projectSnapshot(const MatchingSnapshot& snapshot)
{
    const StartedGames night(snapshot);
    const auto& event = snapshot.event;

    EngineSnapshot projected;
    projected.now = snapshot.now;
    auto& engineEvent = projected.event;
    engineEvent.id = event.id;
    engineEvent.name = event.name;
    engineEvent.mode = event.mode;
    engineEvent.format = event.format;
    engineEvent.startedAt = event.startedAt;
    engineEvent.rules = rulesOf(snapshot.policy);
    engineEvent.constraints = engineConstraints(snapshot.pairings);

    std::unordered_map<std::string_view, const SnapshotAttendance*> attendanceOf;
    // Keys and pointers borrow from the snapshot. If a player has several records for this event,
    // the first one wins.
    for (const auto& record : snapshot.attendance) {
        if (record.eventId == event.id)
            attendanceOf.try_emplace(record.playerId, &record);
    }
    const std::unordered_set<std::string_view> paused(snapshot.pausedPlayerIds.begin(),
                                                      snapshot.pausedPlayerIds.end());
    for (const auto& player : snapshot.players) {
        const auto found = attendanceOf.find(player.id);
        // A player without attendance tonight is left out, though matches may still name them.
        if (found == attendanceOf.end())
            continue;
        auto projectedPlayer = projectPlayer(player, *found->second, night, snapshot.now);
        if (!projectedPlayer)
            return projectedPlayer.error();
        // Presented as away for this request only; their records are unchanged.
        if (paused.contains(player.id)
            && (projectedPlayer->status == PlayerStatus::AVAILABLE
                || projectedPlayer->status == PlayerStatus::PLAYING)) {
            // Applied after projection, so games, tallies and the run still reflect the real
            // attendance. LEFT and UNAVAILABLE are not overwritten, and the waiting time is
            // cleared because only available players carry one.
            projectedPlayer->status = PlayerStatus::PAUSED;
            projectedPlayer->availableSince.reset();
        }
        engineEvent.players.push_back(std::move(projectedPlayer).value());
    }

    std::unordered_map<std::string_view, const SnapshotCourt*> courtOf;
    for (const auto& court : snapshot.courts)
        courtOf.try_emplace(court.id, &court);
    // The event's court list sets the output order; an entry without a matching court record is
    // skipped.
    for (const auto& eventCourt : snapshot.eventCourts) {
        const auto found = courtOf.find(eventCourt.courtId);
        if (eventCourt.eventId != event.id || found == courtOf.end())
            continue;
        engineEvent.courts.push_back(projectCourt(*found->second, eventCourt, event.format, night));
    }

    for (const auto* game : night.all())
        engineEvent.matches.push_back(projectMatch(*game));
    return projected;
}

} // namespace qv::runtime
