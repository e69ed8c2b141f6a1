#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::domain {

enum class AttendanceStatus
{
    AVAILABLE,
    PAUSED,
    LEFT
};

enum class AttendanceEventType
{
    CHECKED_IN,
    PAUSED,
    RESUMED,
    LEFT
};

template <>
struct EnumNames<AttendanceStatus>
{
    static constexpr std::array values{
        std::pair{AttendanceStatus::AVAILABLE, std::string_view{"AVAILABLE"}},
        std::pair{AttendanceStatus::PAUSED, std::string_view{"PAUSED"}},
        std::pair{AttendanceStatus::LEFT, std::string_view{"LEFT"}},
    };
};

template <>
struct EnumNames<AttendanceEventType>
{
    static constexpr std::array values{
        std::pair{AttendanceEventType::CHECKED_IN, std::string_view{"CHECKED_IN"}},
        std::pair{AttendanceEventType::PAUSED, std::string_view{"PAUSED"}},
        std::pair{AttendanceEventType::RESUMED, std::string_view{"RESUMED"}},
        std::pair{AttendanceEventType::LEFT, std::string_view{"LEFT"}},
    };
};

// One element of a player's attendance history.
struct AttendanceEvent
{
    AttendanceEventType type = AttendanceEventType::CHECKED_IN;
    Instant at = 0;

    friend bool operator==(const AttendanceEvent&, const AttendanceEvent&) = default;
};

// A player's presence at one event. `currentAvailableSince` is present exactly while the
// player is AVAILABLE; `events` is the history in order, never with a decreasing instant.
struct Attendance
{
    std::string eventId;
    std::string playerId;
    AttendanceStatus status = AttendanceStatus::AVAILABLE;
    Instant checkedInAt = 0;
    std::optional<Instant> currentAvailableSince;
    std::vector<AttendanceEvent> events;

    friend bool operator==(const Attendance&, const Attendance&) = default;
};

// The stored form of one history element; `sequence` is its 1-based position.
struct AttendanceHistoryEntry
{
    std::string id;
    std::string eventId;
    std::string playerId;
    AttendanceEventType type = AttendanceEventType::CHECKED_IN;
    Instant at = 0;
    std::int64_t sequence = 1;

    friend bool operator==(const AttendanceHistoryEntry&, const AttendanceHistoryEntry&) = default;
};

// The first check-in of a player to an event: AVAILABLE from `at`, one CHECKED_IN element.
Result<Attendance>
firstCheckIn(std::string_view eventId, std::string_view playerId, std::optional<Instant> at);

// Re-entry after leaving; `checkedInAt` keeps the first check-in.
Result<Attendance> checkInAgain(const Attendance& attendance, std::optional<Instant> at);

// Go away (AVAILABLE -> PAUSED), return to waiting (PAUSED -> AVAILABLE), and leave.
Result<Attendance> pauseAttendance(const Attendance& attendance, Instant at);
Result<Attendance> resumeAttendance(const Attendance& attendance, Instant at);
Result<Attendance> leaveAttendance(const Attendance& attendance, Instant at);

// The stored form of the attendance's last history element, under a new id.
AttendanceHistoryEntry latestHistoryEntry(const Attendance& attendance, std::string id);

// Rebuilds an attendance by applying its history from the first check-in on, so a stored
// attendance can be checked against the transitions that must have produced it.
Result<Attendance> replayAttendance(std::string_view eventId,
                                    std::string_view playerId,
                                    std::span<const AttendanceEvent> history);

} // namespace qv::domain
