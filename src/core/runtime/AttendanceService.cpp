/*
 * Runs the four attendance commands through one shared transaction. Each public method only names
 * its action; the shared method then checks the actor, the event, the player and the revision,
 * applies the domain rule, records the result and advances the event revision. The first check-in
 * also runs the hooks for the event entry and the payment. The two free functions do the recording
 * and the hooks, and expect to be called inside a transaction that the caller abandons on error.
 */
#include "AttendanceService.h"

#include "runtime/EventCommand.h"
#include "runtime/EventPlayerEntries.h"
#include "runtime/Payments.h"

namespace qv::runtime {
namespace {

// The first name goes into the log context of a command, the second is the log event written when
// it succeeds.
struct ActionNames
{
    const char* action;
    const char* succeeded;
};

} // namespace

Result<void> recordAttendance(const services::ServiceEnvironment& environment,
                              const domain::Attendance& attendance,
                              const persistence::Transaction& tx)
{
    auto& store = environment.persistence;
    // The attendance is already saved when the new id or the history append fails, so a caller
    // must return the error from its transaction and not go on.
    if (auto saved = store.attendance.save(attendance, tx); !saved)
        return saved;
    auto id = environment.newId();
    if (!id)
        return id.error();
    return store.attendance.appendEvent(domain::latestHistoryEntry(attendance, std::move(*id)), tx);
}

Result<void> runInitialCheckInHooks(const services::ServiceEnvironment& environment,
                                    const InitialCheckIn& checkIn,
                                    const persistence::Transaction& tx)
{
    // A failed entry stops here, before a payment is recorded for it.
    if (auto entry = EventPlayerEntries(environment).initialCheckInHook(checkIn, tx); !entry)
        return entry;
    return Payments(environment).initialCheckInHook(checkIn, tx);
}

Result<AttendanceResult> AttendanceService::checkInPlayer(const CheckInRequest& request) const
{
    return change(request, Action::CHECK_IN);
}

Result<AttendanceResult> AttendanceService::pausePlayer(const AttendanceRequest& request) const
{
    // The organisation and the fee are read only on a first check-in, which takes the CHECK_IN
    // action, so the other commands leave them empty.
    return change(CheckInRequest{request, std::nullopt, std::nullopt}, Action::PAUSE);
}

Result<AttendanceResult> AttendanceService::resumePlayer(const AttendanceRequest& request) const
{
    return change(CheckInRequest{request, std::nullopt, std::nullopt}, Action::RESUME);
}

Result<AttendanceResult> AttendanceService::leavePlayer(const AttendanceRequest& request) const
{
    return change(CheckInRequest{request, std::nullopt, std::nullopt}, Action::LEAVE);
}

Result<AttendanceResult> AttendanceService::change(const CheckInRequest& request,
                                                   Action action) const
{
    // Indexed by the numeric value of Action, so the rows must keep the order of that enum. RESUME
    // has the value 2, for example, and picks "player.returned". A new action needs its row at the
    // same position.
    static constexpr ActionNames names[] = {{"CHECK_IN", "player.checked_in"},
                                            {"PAUSE", "player.went_away"},
                                            {"RESUME", "player.returned"},
                                            {"LEAVE", "player.left"}};
    const ActionNames& name = names[static_cast<int>(action)];
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "player");
    const Json context{{"eventId", request.eventId},
                       {"playerId", request.playerId},
                       {"actorUserId", request.actorUserId},
                       {"action", name.action}};
    // A copy, so that the expected revision appears in the request's log line only; the context
    // itself is used again if the command fails.
    Json requested = context;
    requested["expectedRevision"] = request.expectedRevision;
    log.log(diagnostics::LogLevel::DEBUG, "player.attendance_requested", std::move(requested));

    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<AttendanceResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event = requireRunningEvent(
                env, request.eventId, tx, "Attendance requires a running Event.");
            if (!event)
                return event.error();
            auto player = store.players.findById(request.playerId, tx);
            if (!player)
                return player.error();
            if (!player->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Player was not found.");
            // The revision is compared before the attendance is read, so a caller with an outdated
            // view gets the stale revision error and not a rule failure it could not explain.
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto current = store.attendance.find(request.eventId, request.playerId, tx);
            if (!current)
                return current.error();

            // One instant serves whichever rule is applied below.
            const domain::Instant now = env.now();
            // Settled before anything is written. Once the attendance has been saved, a new lookup
            // would find it and the hooks would be missed.
            const bool firstCheckIn = action == Action::CHECK_IN && !current->has_value();
            // Only a starting value: each branch below either replaces it or returns.
            Result<domain::Attendance> changed = Error::of(ErrorCode::UNEXPECTED_FAILURE);
            if (firstCheckIn) {
                changed = domain::firstCheckIn(request.eventId, request.playerId, now);
            } else if (!current->has_value()) {
                // Only a check-in can create an attendance; going away, returning and leaving need
                // one to work on.
                return Error::of(ErrorCode::NOT_FOUND, "Attendance for the Player was not found.");
            } else if (action == Action::CHECK_IN) {
                // An attendance is already there, so whether the player may check in again is left
                // to the domain rule.
                changed = domain::checkInAgain(**current, now);
            } else if (action == Action::PAUSE) {
                changed = domain::pauseAttendance(**current, now);
            } else if (action == Action::RESUME) {
                changed = domain::resumeAttendance(**current, now);
            } else {
                changed = domain::leaveAttendance(**current, now);
            }
            if (!changed)
                return changed.error();
            if (auto recorded = recordAttendance(env, *changed, tx); !recorded)
                return recorded.error();
            if (firstCheckIn) {
                InitialCheckIn hooks{request.eventId,
                                     request.playerId,
                                     request.representingOrganisationId,
                                     request.paymentAmountMinor};
                // Runs after the attendance is recorded but in the same transaction, so a failing
                // hook takes the attendance back with it.
                if (auto ran = runInitialCheckInHooks(env, hooks, tx); !ran)
                    return ran.error();
            }
            // Advanced last, from the revision checked above, so only a change that passed every
            // step moves the event on. The caller gets the new number for its next command.
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            AttendanceResult result;
            result.revision = *next;
            result.attendance = std::move(*changed);
            return result;
        },
        log.operation());

    if (!done) {
        log.failed("player.attendance_failed", done.error(), context);
        return done;
    }
    // Written after the transaction has returned, so a command that failed at any step is not
    // logged as a success.
    log.log(diagnostics::LogLevel::INFO,
            name.succeeded,
            {{"eventId", request.eventId},
             {"playerId", request.playerId},
             {"actorUserId", request.actorUserId},
             {"revision", done->revision},
             {"status", std::string(domain::enumName(done->attendance.status))},
             {"durationMs", log.durationMs()}});
    return done;
}

} // namespace qv::runtime
