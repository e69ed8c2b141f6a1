/*
 * Builds two debug log entries that describe what a matching run is about to work on: one on
 * pairings, one on attendance, courts and exclusions. Both only read the event state and report
 * counts and ids; a reason code is added only when there is something to explain.
 */
#include "InputSummaries.h"

#include <algorithm>

namespace qv::runtime {
namespace {

bool attendsAvailable(const EventState& state, const std::string& playerId)
{
    // A player with no attendance record counts as unavailable, just like one who paused or left.
    const auto* attendance = state.findAttendance(playerId);
    return attendance != nullptr && attendance->status == domain::AttendanceStatus::AVAILABLE;
}

Json pairingSummary(const EventState& state)
{
    std::int64_t active = 0;
    std::int64_t unavailable = 0;
    for (const auto& pairing : state.eventPlayerPairings) {
        if (!pairing.isActive())
            continue;
        ++active;
        // A pair counts once even when both partners are away.
        if (!attendsAvailable(state, pairing.player1Id)
            || !attendsAvailable(state, pairing.player2Id))
            ++unavailable;
    }
    Json context = {{"eventId", state.event.id},
                    {"activePairCount", active},
                    {"unavailableParticipantPairCount", unavailable}};
    if (unavailable > 0)
        context["reasonCode"] = "ATTENDANCE_UNAVAILABLE";
    return context;
}

Json inputSummary(const EventState& state, const std::vector<std::string>& excludedPlayerIds)
{
    const auto& attendance = state.attendance;
    const auto count = [&](auto predicate) {
        return static_cast<std::int64_t>(
            std::count_if(attendance.begin(), attendance.end(), predicate));
    };
    // Courts are filtered by event here, whereas attendance is counted exactly as the state holds
    // it.
    const auto courts = std::count_if(
        state.eventCourts.begin(), state.eventCourts.end(), [&](const auto& eventCourt) {
            return eventCourt.eventId == state.event.id && eventCourt.enabled;
        });
    // pairCount includes inactive pairings, unlike activePairCount. With three pairings, one
    // inactive and one missing a partner, the entries show 3 here and 2 active, 1 unavailable
    // there.
    Json context = {
        {"eventId", state.event.id},
        {"checkedInCount",
         count([](const auto& a) { return a.status != domain::AttendanceStatus::LEFT; })},
        {"availableCount",
         count([](const auto& a) { return a.status == domain::AttendanceStatus::AVAILABLE; })},
        {"courtCount", static_cast<std::int64_t>(courts)},
        {"pairCount", static_cast<std::int64_t>(state.eventPlayerPairings.size())},
        {"excludedPlayerIds", excludedPlayerIds},
    };
    if (!excludedPlayerIds.empty())
        context["exclusionReasonCode"] = "DEFERRED_DISPOSITION";
    return context;
}

} // namespace

void logInputSummaries(diagnostics::Logger& logger,
                       const EventState& state,
                       const std::vector<std::string>& excludedPlayerIds,
                       const diagnostics::OperationContext& operation)
{
    // The contexts are passed as callables that capture by reference, so they are valid only until
    // this function returns.
    logger.log(
        {diagnostics::LogLevel::DEBUG, "pairing", "pairing.projection_summary", operation, [&] {
             return pairingSummary(state);
         }});
    logger.log({diagnostics::LogLevel::DEBUG, "matching", "matching.input_summary", operation, [&] {
                    return inputSummary(state, excludedPlayerIds);
                }});
}

} // namespace qv::runtime
