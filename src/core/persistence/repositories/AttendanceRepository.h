#pragma once

#include "domain/Attendance.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Attendance: a current row per event and player, and the append-only history that produced it.
// Every attendance read is rebuilt from its history and must agree with the current row, so a
// row that the check-in, pause, resume and leave transitions could not have produced is
// refused.
class AttendanceRepository
{
public:
    explicit AttendanceRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::Attendance>>
    find(std::string_view eventId, std::string_view playerId, const ReadContext& context = {});
    // Ordered by player id.
    Result<std::vector<domain::Attendance>> listByEvent(std::string_view eventId,
                                                        const ReadContext& context = {});
    // Inserts, or sets status, check-in and available-since; the history is appended apart.
    Result<void> save(const domain::Attendance& attendance, const Transaction& transaction);
    Result<void> appendEvent(const domain::AttendanceHistoryEntry& entry,
                             const Transaction& transaction);
    // One player's history in sequence order.
    Result<std::vector<domain::AttendanceHistoryEntry>> listEvents(std::string_view eventId,
                                                                   std::string_view playerId,
                                                                   const ReadContext& context = {});
    // The event's history, by player, then sequence.
    Result<std::vector<domain::AttendanceHistoryEntry>>
    listEventsByEvent(std::string_view eventId, const ReadContext& context = {});

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
