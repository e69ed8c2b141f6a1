/*
 * Tracks a player's presence at an event as a small state machine whose transitions are also kept
 * as a history. Each transition checks the instant and the current status, changes a copy and
 * passes it to append, which enforces time order; the caller's attendance stays unchanged, also on
 * failure. Replay feeds a stored history through these same transitions, so it accepts exactly
 * what they could have produced.
 */
#include "Attendance.h"

#include "domain/Text.h"
#include "foundation/Assert.h"

namespace qv::domain {
namespace {

// Appends one history element; the history must never go back in time.
Result<Attendance> append(Attendance attendance, AttendanceEventType type, Instant at)
{
    // Equal instants are allowed: after an element at 1000, another at 1000 is accepted and one at
    // 999 is refused.
    if (!attendance.events.empty() && at < attendance.events.back().at)
        return ruleError("attendance events must remain in timestamp order");
    attendance.events.push_back({type, at});
    return attendance;
}

} // namespace

Result<Attendance>
firstCheckIn(std::string_view eventId, std::string_view playerId, std::optional<Instant> at)
{
    if (isBlank(eventId) || isBlank(playerId) || !at)
        return ruleError("initial check-in requires event, player, and timestamp");
    // The optional must be tested before this line, which dereferences it.
    if (auto valid = requireInstant(*at); !valid)
        return valid.error();
    Attendance attendance;
    attendance.eventId = std::string(eventId);
    attendance.playerId = std::string(playerId);
    attendance.status = AttendanceStatus::AVAILABLE;
    attendance.checkedInAt = *at;
    attendance.currentAvailableSince = *at;
    attendance.events.push_back({AttendanceEventType::CHECKED_IN, *at});
    return attendance;
}

Result<Attendance> checkInAgain(const Attendance& attendance, std::optional<Instant> at)
{
    if (!at)
        return ruleError("attendance re-entry requires a timestamp");
    if (auto valid = requireInstant(*at); !valid)
        return valid.error();
    // Only LEFT may re-enter, so a paused player returns through resumeAttendance and the history
    // shows RESUMED, not a second CHECKED_IN.
    if (attendance.status != AttendanceStatus::LEFT)
        return ruleError("only attendance with LEFT status can check in again");
    Attendance next = attendance;
    next.status = AttendanceStatus::AVAILABLE;
    next.currentAvailableSince = *at;
    return append(std::move(next), AttendanceEventType::CHECKED_IN, *at);
}

Result<Attendance> pauseAttendance(const Attendance& attendance, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    if (attendance.status != AttendanceStatus::AVAILABLE)
        return ruleError("only available attendance can be paused");
    Attendance next = attendance;
    next.status = AttendanceStatus::PAUSED;
    // Cleared because the field may hold a value only while the player is AVAILABLE; resuming
    // starts it afresh, so the waiting time before the pause is not counted in it.
    next.currentAvailableSince.reset();
    return append(std::move(next), AttendanceEventType::PAUSED, at);
}

Result<Attendance> resumeAttendance(const Attendance& attendance, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    if (attendance.status != AttendanceStatus::PAUSED)
        return ruleError("only paused attendance can be resumed");
    Attendance next = attendance;
    next.status = AttendanceStatus::AVAILABLE;
    next.currentAvailableSince = at;
    return append(std::move(next), AttendanceEventType::RESUMED, at);
}

Result<Attendance> leaveAttendance(const Attendance& attendance, Instant at)
{
    if (auto valid = requireInstant(at); !valid)
        return valid.error();
    // Leaving is possible straight from a pause, but leaving twice is an error.
    if (attendance.status != AttendanceStatus::AVAILABLE
        && attendance.status != AttendanceStatus::PAUSED)
        return ruleError("only available or paused attendance can leave");
    Attendance next = attendance;
    next.status = AttendanceStatus::LEFT;
    next.currentAvailableSince.reset();
    return append(std::move(next), AttendanceEventType::LEFT, at);
}

// The sequence is the history's current length, so with three elements the last one gets 3. Since
// only the last element is converted, call this after each transition and before the next, or an
// element gets no stored form.
AttendanceHistoryEntry latestHistoryEntry(const Attendance& attendance, std::string id)
{
    QV_ASSERT_MSG(!attendance.events.empty(), "attendance without history");
    const AttendanceEvent& last = attendance.events.back();
    return {std::move(id),
            attendance.eventId,
            attendance.playerId,
            last.type,
            last.at,
            static_cast<std::int64_t>(attendance.events.size())};
}

Result<Attendance> replayAttendance(std::string_view eventId,
                                    std::string_view playerId,
                                    std::span<const AttendanceEvent> history)
{
    // The emptiness test must come first, as front() and the later subspan(1) both need at least
    // one element.
    if (history.empty() || history.front().type != AttendanceEventType::CHECKED_IN)
        return ruleError("attendance history must begin with a check-in");
    // For CHECKED_IN at 100, PAUSED at 200 and RESUMED at 300 the result is AVAILABLE, with
    // checkedInAt 100 and currentAvailableSince 300. With the PAUSED element left out, RESUMED
    // would fail on the status check.
    auto attendance = firstCheckIn(eventId, playerId, history.front().at);
    for (const AttendanceEvent& element : history.subspan(1)) {
        // Stops at the first refused element, before the failed result is dereferenced below; a
        // failure on the last element leaves through the final return.
        if (!attendance)
            return attendance;
        switch (element.type) {
        case AttendanceEventType::CHECKED_IN:
            // A check-in after the first element is a re-entry, so it passes only when the player
            // has left before it.
            attendance = checkInAgain(*attendance, element.at);
            break;
        case AttendanceEventType::PAUSED:
            attendance = pauseAttendance(*attendance, element.at);
            break;
        case AttendanceEventType::RESUMED:
            attendance = resumeAttendance(*attendance, element.at);
            break;
        case AttendanceEventType::LEFT:
            attendance = leaveAttendance(*attendance, element.at);
            break;
        }
    }
    return attendance;
}

} // namespace qv::domain
