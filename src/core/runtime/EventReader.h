#pragma once

#include "domain/Attendance.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/EventState.h"
#include "services/ServiceEnvironment.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::runtime {

struct EventStateWithHistory
{
    EventState state;
    // Ordered by player, then sequence.
    std::vector<domain::AttendanceHistoryEntry> attendanceHistory;
};

// Reads stored events. Every operation reads in one transaction of its own; the *In variants
// read inside a transaction the caller already holds.
class EventReader
{
public:
    explicit EventReader(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // NOT_FOUND "The Event was not found." when there is no such event.
    Result<EventState> openEvent(std::string_view eventId,
                                 const diagnostics::OperationContext& operation = {}) const;
    Result<EventStateWithHistory> openEventWithAttendanceHistory(std::string_view eventId) const;
    // Every event the player has an entry in, by event id, read in one transaction for the
    // player's history across nights; QUERY_FAILED "Historical Event {eventId} is missing." when
    // an entry names an event that is gone.
    Result<std::vector<EventState>> openPlayerHistory(std::string_view playerId) const;
    // The single RUNNING event, nothing when there is none, MULTIPLE_RUNNING_EVENTS when more.
    Result<std::optional<domain::Event>> findRunningEvent() const;

    Result<EventState> openEventIn(std::string_view eventId,
                                   const persistence::Transaction& transaction) const;
    Result<std::optional<domain::Event>>
    findRunningEventIn(const persistence::ReadContext& context) const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
