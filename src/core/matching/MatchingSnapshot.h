#pragma once

#include "matching/engine/EngineEnums.h"
#include "matching/engine/EngineSnapshot.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qv::matching {

// The stored records of one running night, read in one transaction, as matching receives them.
// They mirror the club's records field for field, holding only what matching reads; the
// runtime fills them from its own records. Snapshot validation checks their coherence before
// they are projected into the engine's snapshot.

enum class EventStatus
{
    DRAFT,
    RUNNING,
    FINISHED,
    CANCELLED
};
enum class GameStatus
{
    CREATED,
    PLAYING,
    FINISHED,
    CANCELLED
};
enum class AttendanceStatus
{
    AVAILABLE,
    PAUSED,
    LEFT
};
enum class AttendanceEntryType
{
    CHECKED_IN,
    PAUSED,
    RESUMED,
    LEFT
};

template <>
struct EnumNames<EventStatus>
{
    static constexpr auto values = enumNameArray("DRAFT", "RUNNING", "FINISHED", "CANCELLED");
};
template <>
struct EnumNames<GameStatus>
{
    static constexpr auto values = enumNameArray("CREATED", "PLAYING", "FINISHED", "CANCELLED");
};
template <>
struct EnumNames<AttendanceStatus>
{
    static constexpr auto values = enumNameArray("AVAILABLE", "PAUSED", "LEFT");
};
template <>
struct EnumNames<AttendanceEntryType>
{
    static constexpr auto values = enumNameArray("CHECKED_IN", "PAUSED", "RESUMED", "LEFT");
};

struct SnapshotEvent
{
    std::string id;
    std::string name;
    EventMode mode = EventMode::TIMER_BASED;
    MatchFormat format = MatchFormat::DOUBLES;
    EventStatus status = EventStatus::DRAFT;
    Instant createdAt = 0;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<Instant> cancelledAt;
};

struct SnapshotPlayer
{
    std::string id;
    std::string firstName;
    std::string lastName;
    std::int64_t skillLevel = 1;
    Gender gender = Gender::UNSPECIFIED;
    bool active = true;
};

struct SnapshotCourt
{
    std::string id;
    std::string name;
    bool active = true;
};

struct SnapshotEventCourt
{
    std::string eventId;
    std::string courtId;
    bool enabled = true;
};

struct AttendanceEntry
{
    AttendanceEntryType type = AttendanceEntryType::CHECKED_IN;
    Instant at = 0;
};

struct SnapshotAttendance
{
    std::string eventId;
    std::string playerId;
    AttendanceStatus status = AttendanceStatus::AVAILABLE;
    Instant checkedInAt = 0;
    std::optional<Instant> currentAvailableSince;
    std::vector<AttendanceEntry> events; // the ordered history
};

struct SnapshotTeam
{
    std::vector<std::string> playerIds;
};

struct SnapshotGame
{
    std::string id;
    std::string eventId;
    std::string courtId;
    MatchFormat format = MatchFormat::DOUBLES;
    std::array<SnapshotTeam, 2> teams;
    GameStatus status = GameStatus::CREATED;
    Instant createdAt = 0;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<Instant> cancelledAt;
};

// A keep-together pairing; active while it has no endedAt.
struct SnapshotPairing
{
    std::string id;
    std::string eventId;
    std::string player1Id;
    std::string player2Id;
    Instant createdAt = 0;
    std::optional<Instant> endedAt;
};

struct MatchingSnapshot
{
    SnapshotEvent event;
    std::vector<SnapshotPlayer> players; // every club player, by creation time then id
    std::vector<SnapshotCourt> courts;   // every club court
    std::vector<SnapshotEventCourt> eventCourts;
    std::vector<SnapshotAttendance> attendance;
    std::vector<SnapshotGame> games;
    std::vector<SnapshotPairing> pairings; // ended ones included
    Instant now = 0;                       // read once from the application clock
    // Players matching treats as PAUSED for this request although their records say otherwise:
    // those going away or leaving after the present round, when advice on the next round is
    // asked for. Snapshot validation checks the records as stored.
    std::vector<std::string> pausedPlayerIds;
    // The night's matching emphasis. Not one of the stored records: the club's records only
    // know BALANCED_CLUB_PLAY, and the runtime sets this from the operator's choice.
    MatchingPolicy policy = MatchingPolicy::BALANCED_CLUB_PLAY;
};

// Which courts a round request may fill and which players it must leave out.
struct RoundSelection
{
    std::vector<std::string> courtIds;
    std::vector<std::string> excludedPlayerIds;
};

// The relaxation under which a generated assignment was accepted: distinct values from
// PREFERENCE, NORMAL and HIGH (never ABSOLUTE).
struct ValidationPolicy
{
    std::vector<RulePriority> relaxedPriorities;
};

} // namespace qv::matching
