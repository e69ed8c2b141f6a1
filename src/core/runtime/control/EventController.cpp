/*
 * Decides whether this window may change an event and logs each decision. acquire() asks the lease
 * for the event's named lock and keeps the answer as a mode next to the event id. Later checks
 * compare against those two fields and do not ask the lock again, so they must be set and cleared
 * together. checkControl() stands before a command and logCompleted() after it.
 */
#include "EventController.h"

#include "services/ServiceEnvironment.h"

namespace qv::runtime {

bool ControllerLease::acquire(const std::string& eventId)
{
    if (m_handle)
        return false; // one claim per window
    auto lock = m_locks.tryAcquire("quorvel:event-controller:" + eventId);
    // The request can fail outright or succeed with an empty optional. Both count as a refusal,
    // and neither field has been touched yet.
    if (!lock || !lock->has_value())
        return false;
    m_handle = std::move(**lock);
    m_eventId = eventId;
    return true;
}

void ControllerLease::release()
{
    m_handle.reset();
    m_eventId.reset();
}

bool EventController::isController(const std::string& eventId) const
{
    return m_mode == ControlMode::CONTROLLER && m_eventId == eventId;
}

std::optional<ControlMode> EventController::modeFor(const std::string& eventId) const
{
    // An event other than the one last asked for has no mode at all, which is different from
    // OBSERVER.
    return m_eventId == eventId ? m_mode : std::nullopt;
}

const char* EventController::modeName(std::optional<ControlMode> mode)
{
    if (!mode)
        return "UNCLAIMED";
    return *mode == ControlMode::CONTROLLER ? "CONTROLLER" : "OBSERVER";
}

ControlMode EventController::acquire(const std::string& eventId)
{
    // Without this early return, a repeated request would reach the lease, be refused because a
    // claim is already held, and turn the controller into an observer.
    if (isController(eventId))
        return ControlMode::CONTROLLER;
    // The lease keeps a single claim, so control of another event has to be given up before the
    // new one is asked for. An observer holds no claim and simply tries the lock again.
    if (m_mode == ControlMode::CONTROLLER)
        release();
    const bool granted = m_lease.acquire(eventId);
    m_eventId = eventId;
    m_mode = granted ? ControlMode::CONTROLLER : ControlMode::OBSERVER;
    m_logger.log({diagnostics::LogLevel::INFO,
                  "controller",
                  granted ? "controller.acquired" : "controller.observer",
                  {},
                  [&] {
                      return Json{{"eventId", eventId}, {"mode", modeName(m_mode)}};
                  }});
    return *m_mode;
}

void EventController::release()
{
    if (!m_eventId)
        return;
    // Copied before the resets below, because the log record still names the event and the mode it
    // had.
    const std::string eventId = *m_eventId;
    const auto mode = m_mode;
    m_lease.release();
    m_eventId.reset();
    m_mode.reset();
    m_logger.log({diagnostics::LogLevel::INFO, "controller", "controller.released", {}, [&] {
                      return Json{{"eventId", eventId}, {"mode", modeName(mode)}};
                  }});
}

Result<void> EventController::checkControl(const std::string& eventId)
{
    const auto mode = modeFor(eventId);
    // An empty mode also differs from CONTROLLER, so an event never claimed here is refused just
    // like an observed one and is logged as UNCLAIMED.
    if (mode != ControlMode::CONTROLLER) {
        m_logger.log(
            {diagnostics::LogLevel::WARN, "controller", "controller.mutation_blocked", {}, [&] {
                 return Json{{"eventId", eventId},
                             {"mode", modeName(mode)},
                             {"reasonCode", "NOT_EVENT_CONTROLLER"}};
             }});
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                         "This application instance does not control the Event.");
    }
    m_logger.log(
        {diagnostics::LogLevel::DEBUG, "controller", "controller.mutation_requested", {}, [&] {
             return Json{{"eventId", eventId}, {"mode", "CONTROLLER"}};
         }});
    return success();
}

void EventController::logCompleted(const std::string& eventId,
                                   const char* outcome,
                                   const Error* error,
                                   std::optional<std::int64_t> revision)
{
    m_logger.log(
        {diagnostics::LogLevel::DEBUG, "controller", "controller.mutation_completed", {}, [&] {
             Json context{{"eventId", eventId}, {"mode", "CONTROLLER"}, {"outcome", outcome}};
             if (error)
                 context["reasonCode"] = services::reasonCodeOf(*error);
             if (revision)
                 context["revision"] = *revision;
             return context;
         }});
}

} // namespace qv::runtime
