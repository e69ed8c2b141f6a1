#pragma once

#include "foundation/Result.h"
#include "runtime/EventState.h"
#include "runtime/control/ChangeNotifier.h"
#include "runtime/control/EventController.h"
#include "runtime/recovery/HeldEventReconciliation.h"
#include "runtime/views/BoardView.h"
#include "services/ServiceEnvironment.h"

#include <functional>
#include <optional>
#include <string>

namespace qv::runtime {

enum class SessionStatus
{
    IDLE,
    LOADING,
    READY,
    RECOVERY_REQUIRED,
    NOT_FOUND,
    ERROR
};

// What the screens read of the open event.
struct EventSessionState
{
    SessionStatus status = SessionStatus::IDLE;
    std::optional<EventState> openEvent;
    // What the screens draw of the open event, built with every change of this state.
    std::optional<BoardView> board;
    // "The Event was not found." / "The Event could not be opened."
    std::optional<std::string> message;
    // The last failed refresh or automatic step.
    std::optional<std::string> refreshError;
    // The hold reason (or RECOVERY_REQUIRED) while recovery is required.
    std::optional<std::string> recoveryReason;
    std::optional<ControlMode> mode;

    friend bool operator==(const EventSessionState&, const EventSessionState&) = default;
};

// The outcome of the recovery check run when the controlling window opens a running timed night.
struct RecoveryOutcome
{
    enum class Kind
    {
        NO_RUNNING_EVENT,
        RESUMED,
        HOLD
    };
    Kind kind = Kind::RESUMED;
    std::optional<EventState> state;
    std::optional<std::string> reason;
    // Set when the check stored something (a hold or a repair): announced to other windows.
    std::optional<std::int64_t> revision;
};

// One window's view of one open event: it claims control (or observes), reads the whole event,
// re-reads when another window announces a newer revision, and runs the recovery check when it
// controls a running timed night it has just opened. Runs on the service thread; every change
// of its state is reported through the `changed` hook.
class EventSession
{
public:
    struct Hooks
    {
        std::function<void(const EventSessionState&)> changed;
        // The recovery check; without one, a controlled night simply resumes.
        std::function<Result<RecoveryOutcome>(const std::string& eventId)> recover;
    };

    EventSession(const services::ServiceEnvironment& environment,
                 EventController& controller,
                 ChangeNotifier& changes,
                 Hooks hooks);
    ~EventSession();
    EventSession(const EventSession&) = delete;
    EventSession& operator=(const EventSession&) = delete;

    // Opens the event (claiming control when it is free); nothing when it is already open.
    void open(const std::string& eventId);
    // Reads the open event again.
    void refresh();
    // Opens the event again from scratch (new claim, recovery check).
    void retry();
    // Reconciles the held night this session has open, through the mutation gate, and shows the
    // night as it is afterwards (also after STALE_REVISION). INVALID_RUNTIME_STATE "Event
    // recovery is unavailable." for any other event.
    Result<std::int64_t> reconcileHeldEvent(const HeldEventReconciliation& request);
    // Releases control and forgets the event.
    void close();
    // Shows the failure of an automatic step of the open event until its next successful read.
    void showRefreshError(std::string message);
    // Told of a storage or worker fault while reading the event or checking it for recovery:
    // the session shows what it can, but the application cannot carry on as if nothing happened.
    void onFault(std::function<void(const Error&)> fault) { m_fault = std::move(fault); }

    [[nodiscard]] const EventSessionState& state() const { return m_state; }
    [[nodiscard]] const std::optional<std::string>& eventId() const { return m_eventId; }
    [[nodiscard]] bool isController() const;

private:
    void read(bool withRecoveryCheck);
    void show(EventState state);
    void onChange(const ChangeMessage& message);
    void reportFault(const Error& error);
    void notify();

    const services::ServiceEnvironment& m_environment;
    EventController& m_controller;
    ChangeNotifier& m_changes;
    Hooks m_hooks;
    std::function<void(const Error&)> m_fault;
    EventSessionState m_state;
    std::optional<std::string> m_eventId;
    std::function<void()> m_unsubscribe;
};

std::string_view sessionStatusName(SessionStatus status);
// Builds `state.board` from its open event, its control mode and its status (none without an
// open event).
void describeBoard(EventSessionState& state);

} // namespace qv::runtime
