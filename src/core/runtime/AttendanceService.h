#pragma once

#include "domain/Attendance.h"
#include "foundation/Result.h"
#include "persistence/Transaction.h"
#include "runtime/CommandOutcome.h"
#include "runtime/InitialCheckIn.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::runtime {

struct AttendanceRequest
{
    std::string actorUserId;
    std::string eventId;
    std::string playerId;
    std::int64_t expectedRevision = 0;
};

struct CheckInRequest : AttendanceRequest
{
    // The owner organisation when absent.
    std::optional<std::string> representingOrganisationId;
    // Tonight's fee; the event's expected amount when absent.
    std::optional<std::int64_t> paymentAmountMinor;
};

struct AttendanceResult : CommandOutcome
{
    domain::Attendance attendance;
};

// Stores a changed attendance and appends its latest history element under a new id.
Result<void> recordAttendance(const services::ServiceEnvironment& environment,
                              const domain::Attendance& attendance,
                              const persistence::Transaction& transaction);

// The hooks of a player's first check-in, in order: the event entry, then the payment.
Result<void> runInitialCheckInHooks(const services::ServiceEnvironment& environment,
                                    const InitialCheckIn& checkIn,
                                    const persistence::Transaction& transaction);

// Checking players in and out of a running event (OPERATE_EVENT): check in (first time, or
// again after leaving), go away, return to waiting, and leave. These commands do not look at
// games; a player on court is given a deferred disposition instead (ClubPlayerLifecycle).
class AttendanceService
{
public:
    explicit AttendanceService(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // The first check-in also records the player's event entry and an UNPAID payment of
    // tonight's fee; checking in again after leaving records neither a second time.
    Result<AttendanceResult> checkInPlayer(const CheckInRequest& request) const;
    Result<AttendanceResult> pausePlayer(const AttendanceRequest& request) const;
    Result<AttendanceResult> resumePlayer(const AttendanceRequest& request) const;
    Result<AttendanceResult> leavePlayer(const AttendanceRequest& request) const;
    // Each fails EVENT_NOT_RUNNING "Attendance requires a running Event."; NOT_FOUND "The
    // Player was not found." or "Attendance for the Player was not found."; STALE_REVISION;
    // INVALID_RUNTIME_STATE with the attendance rule's message; or the fault of a check-in
    // hook (PAYMENT_AMOUNT_NOT_CONFIGURED, REPRESENTATION_UNAVAILABLE), which stores nothing.

private:
    enum class Action
    {
        CHECK_IN,
        PAUSE,
        RESUME,
        LEAVE
    };
    Result<AttendanceResult> change(const CheckInRequest& request, Action action) const;

    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
