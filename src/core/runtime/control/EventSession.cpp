/*
 * Keeps one event open for a window and turns reads, announcements and recovery results into a
 * single state for the screens. open() claims control, subscribes to changes and then reads; later
 * announcements, refreshes and reconciliations lead back to read(). A good read ends in show(),
 * while failures and holds set the state directly. Each of these paths finishes in notify(), which
 * rebuilds the board before calling the hook. close() undoes the subscription and the claim and
 * returns the state to IDLE.
 */
#include "EventSession.h"

#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/recovery/EventRecovery.h"

namespace qv::runtime {
namespace {

// A fault of storage, a worker or the program, as opposed to an answer about the request (a
// missing event, a refused rule): reading or checking the event could not be done at all.
bool isFault(const Error& error)
{
    return error.code == ErrorCode::PERSISTENCE_ERROR || error.code == ErrorCode::UNEXPECTED_FAILURE
           || error.code == ErrorCode::STORAGE_FAILURE || error.code == ErrorCode::WORKER_FAILED
           || error.code == ErrorCode::STORAGE_NOT_OPEN
           || error.code == ErrorCode::STORAGE_RESTART_REQUIRED
           || error.code == ErrorCode::STORAGE_CLOSE_TIMEOUT;
}

} // namespace

std::string_view sessionStatusName(SessionStatus status)
{
    switch (status) {
    case SessionStatus::IDLE:
        return "IDLE";
    case SessionStatus::LOADING:
        return "LOADING";
    case SessionStatus::READY:
        return "READY";
    case SessionStatus::RECOVERY_REQUIRED:
        return "RECOVERY_REQUIRED";
    case SessionStatus::NOT_FOUND:
        return "NOT_FOUND";
    case SessionStatus::ERROR:
        return "ERROR";
    }
    return "IDLE";
}

EventSession::EventSession(const services::ServiceEnvironment& environment,
                           EventController& controller,
                           ChangeNotifier& changes,
                           Hooks hooks)
    : m_environment(environment)
    , m_controller(controller)
    , m_changes(changes)
    , m_hooks(std::move(hooks))
{}

// Closing ends the subscription, whose callback holds `this`, and gives up the claim. If an event
// is still open, the `changed` hook is called one last time from here.
EventSession::~EventSession()
{
    close();
}

bool EventSession::isController() const
{
    return m_eventId && m_controller.isController(*m_eventId);
}

void EventSession::open(const std::string& eventId)
{
    // An event that ended in NOT_FOUND or ERROR also counts as open, so calling this again for it
    // does nothing. retry() gets past this test by closing first.
    if (m_eventId == eventId && m_state.status != SessionStatus::IDLE)
        return;
    CommandLog log(m_environment, "club-event");
    close();
    m_eventId = eventId;
    m_state = EventSessionState{};
    m_state.status = SessionStatus::LOADING;
    // The claim comes before the read because read(true) runs the recovery check only for a
    // controller. The subscription also precedes the read, so a change announced after the event
    // was read still reaches this session.
    m_state.mode = m_controller.acquire(eventId);
    m_unsubscribe =
        m_changes.subscribe([this](const ChangeMessage& message) { onChange(message); });
    notify();
    read(true);
    log.log(diagnostics::LogLevel::INFO,
            "club_event.opened",
            {{"eventId", eventId}, {"durationMs", log.durationMs()}});
}

void EventSession::retry()
{
    if (!m_eventId)
        return;
    // A copy is needed: close() clears m_eventId before open() uses the id.
    const std::string eventId = *m_eventId;
    // -1 while nothing was shown yet.
    const std::int64_t previousRevision = m_state.openEvent ? m_state.openEvent->revision : -1;
    // Taken now because close() wipes the state. Revision and reason are compared with the new
    // ones if the event is still held afterwards.
    const std::string previousReason = m_state.recoveryReason.value_or(std::string());
    CommandLog log(m_environment, "recovery");
    Json requested{{"eventId", eventId}};
    if (previousRevision >= 0)
        requested["previousRevision"] = previousRevision;
    if (!previousReason.empty())
        requested["previousReason"] = previousReason;
    log.log(diagnostics::LogLevel::INFO, "recovery.retry_requested", requested);
    close();
    open(eventId);
    if (m_state.status != SessionStatus::RECOVERY_REQUIRED)
        return;
    const std::int64_t revision = m_state.openEvent ? m_state.openEvent->revision : -1;
    const std::string reason = m_state.recoveryReason.value_or(std::string());
    Json stillHeld = requested;
    if (revision >= 0)
        stillHeld["revision"] = revision;
    if (!reason.empty())
        stillHeld["reasonCode"] = reason;
    // A night held at revision 12 and held again at 13 for the same reason logs revisionChanged
    // true and reasonChanged false.
    stillHeld["revisionChanged"] = revision != previousRevision;
    stillHeld["reasonChanged"] = reason != previousReason;
    log.log(diagnostics::LogLevel::WARN, "recovery.retry_still_hold", std::move(stillHeld));
}

Result<std::int64_t> EventSession::reconcileHeldEvent(const HeldEventReconciliation& request)
{
    if (!m_eventId || *m_eventId != request.eventId)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "Event recovery is unavailable.");
    // The mutation gate accepts only results with a `revision` member, so the plain integer is
    // wrapped for the gate and unwrapped at the end.
    struct Reconciled
    {
        std::int64_t revision = 0;
    };
    auto done = m_controller.runMutation<Reconciled>(request.eventId, [&]() -> Result<Reconciled> {
        auto revision = EventRecovery(m_environment).reconcileHeldEvent(request);
        if (!revision)
            return revision.error();
        return Reconciled{*revision};
    });
    // The operator decides again on the night as it is now.
    if (done || done.error().code == ErrorCode::STALE_REVISION)
        read(false);
    if (!done)
        return done.error();
    return done->revision;
}

void EventSession::refresh()
{
    if (m_eventId)
        read(false);
}

void EventSession::close()
{
    // Unsubscribing comes first, so no announcement can start a read while the claim and the state
    // are being taken down.
    if (m_unsubscribe) {
        m_unsubscribe();
        m_unsubscribe = nullptr;
    }
    if (m_eventId)
        m_controller.release();
    // Remembered before the reset, so that closing a session with nothing open does not call the
    // hook.
    const bool hadEvent = m_eventId.has_value();
    m_eventId.reset();
    m_state = EventSessionState{};
    if (hadEvent)
        notify();
}

void EventSession::onChange(const ChangeMessage& message)
{
    if (!m_eventId || message.eventId != *m_eventId)
        return;
    // With revision 7 shown, announcements of 6 or 7 are ignored and 8 causes a read. While
    // nothing is shown yet, any announcement for this event does.
    if (m_state.openEvent && message.revision <= m_state.openEvent->revision)
        return;
    read(false);
}

// Needs an open event, since m_eventId is dereferenced unchecked; callers test it or have just set
// it. Only open() asks for the recovery check, so refreshes and announcements never run it.
void EventSession::read(bool withRecoveryCheck)
{
    const std::string eventId = *m_eventId;
    auto state = EventReader(m_environment).openEvent(eventId);
    if (!state) {
        reportFault(state.error());
        // With nothing to show, the failure becomes the status and the claim is released so that
        // another window can take it. The event id stays, which lets retry() work. With an event
        // already on screen, that event, its status and the claim are kept and only refreshError
        // is set, even for NOT_FOUND.
        if (!m_state.openEvent) {
            const bool missing = state.error().code == ErrorCode::NOT_FOUND;
            m_state.status = missing ? SessionStatus::NOT_FOUND : SessionStatus::ERROR;
            m_state.message =
                missing ? "The Event was not found." : "The Event could not be opened.";
            m_controller.release();
            m_state.mode.reset();
        } else {
            m_state.refreshError = "The updated Event could not be loaded.";
        }
        notify();
        return;
    }

    const bool timedRunning =
        state->event.status == domain::EventStatus::RUNNING
        && state->event.configuration.mode() == domain::EventMode::TIMER_BASED;
    if (withRecoveryCheck && isController() && timedRunning && m_hooks.recover) {
        // Through the gate, which announces the revision only when the check stored something.
        auto outcome = m_controller.runMutation<RecoveryOutcome>(
            eventId, [&] { return m_hooks.recover(eventId); });
        if (!outcome)
            reportFault(outcome.error());
        // A check that failed is treated like a hold, because it is then unknown whether the night
        // may go on. The event shown is the one the check returned, or else the one read above.
        // This path sets the state itself, since show() would derive the status from the stored
        // phase and might answer READY.
        if (!outcome || outcome->kind == RecoveryOutcome::Kind::HOLD) {
            if (outcome && outcome->state)
                m_state.openEvent = std::move(*outcome->state);
            else
                m_state.openEvent = std::move(*state);
            m_state.status = SessionStatus::RECOVERY_REQUIRED;
            m_state.recoveryReason =
                outcome && outcome->reason ? *outcome->reason : "RECOVERY_REQUIRED";
            if (!outcome)
                m_state.refreshError = outcome.error().message;
            notify();
            return;
        }
        // The check may return a newer state than the one read before it, and that one is then
        // shown. Otherwise the first read stands.
        if (outcome->kind == RecoveryOutcome::Kind::RESUMED && outcome->state)
            state = std::move(*outcome->state);
    }
    show(std::move(*state));
}

void EventSession::show(EventState state)
{
    // Only a lower revision is dropped: with 7 shown, a read of 6 changes nothing, while another
    // read of 7 goes through and clears an earlier refresh error.
    if (m_state.openEvent && state.revision < m_state.openEvent->revision)
        return; // an older read than what is shown
    // Ending a held night keeps its clock as stored (still HOLD), but a night that is over needs
    // no recovery: only a running night is held.
    const bool held = state.event.status == domain::EventStatus::RUNNING && state.runtime
                      && state.runtime->phase == domain::RuntimePhase::HOLD;
    m_state.status = held ? SessionStatus::RECOVERY_REQUIRED : SessionStatus::READY;
    // Stays empty for a held night without a stored reason, unlike the failed check in read(),
    // which falls back to a fixed text.
    m_state.recoveryReason =
        held && state.runtime->holdReason
            ? std::optional<std::string>(domain::enumName(*state.runtime->holdReason))
            : std::nullopt;
    m_state.refreshError.reset();
    m_state.message.reset();
    m_state.openEvent = std::move(state);
    notify();
}

void EventSession::showRefreshError(std::string message)
{
    if (!m_eventId)
        return;
    m_state.refreshError = std::move(message);
    notify();
}

void EventSession::reportFault(const Error& error)
{
    // Answers such as NOT_FOUND or a refused rule stop here; they show in the state but are not
    // passed on as faults.
    if (m_fault && isFault(error))
        m_fault(error);
}

void describeBoard(EventSessionState& state)
{
    if (!state.openEvent) {
        state.board.reset();
        return;
    }
    // Held follows the session status and not the stored phase, so a night whose recovery check
    // failed is also drawn as held.
    state.board =
        buildBoardView(*state.openEvent,
                       state.mode,
                       state.status == SessionStatus::RECOVERY_REQUIRED ? Held::YES : Held::NO);
}

void EventSession::notify()
{
    // Built before the hook runs, so a listener never gets a board that belongs to an earlier
    // state.
    describeBoard(m_state);
    if (m_hooks.changed)
        m_hooks.changed(m_state);
}

} // namespace qv::runtime
