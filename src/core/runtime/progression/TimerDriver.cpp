/*
 * Waits for the next instant at which a controlled timed event needs action, runs one progression
 * step then, and arms again from the state that results. reevaluate asks nextDriverDeadline for
 * the instant and schedules fire; fire runs the step, reloads the event, lets afterStep judge the
 * result and calls reevaluate again. The local block and the back-off set after a step feed the
 * next deadline, which is how failures slow the loop without ending it. While a step is in flight
 * nothing new is armed, and stop keeps the loop from continuing.
 */
#include "TimerDriver.h"

#include "runtime/RuntimePredicates.h"

#include <algorithm>
#include <exception>

namespace qv::runtime {
namespace {

using diagnostics::LogLevel;
using domain::RuntimePhase;

// In milliseconds, like the clock's nowMs. The same span serves as back-off after a step without
// progress, as the retry pace of a block, and as the pause before an unchanged night fires again.
constexpr Instant kRetryMs = 5000;

bool autoPickNight(const EventState& state)
{
    const auto& timer = state.event.configuration.timer;
    return state.isClubNight() && timer && timer->autoPick;
}

// The instant the next round is cut off: its lock point, or the end of play without one.
std::optional<Instant> cutoffPoint(const domain::RuntimeCheckpoint& runtime)
{
    return runtime.nextRoundLockAt ? runtime.nextRoundLockAt : runtime.playingEndsAt;
}

bool hasBlockedReason(const domain::RuntimeCheckpoint& runtime)
{
    return runtime.completeness && runtime.completeness->blockedReason.has_value();
}

// The cutoff must be checked (again): nothing verified at this revision, or a block.
bool checkNeeded(const EventState& state)
{
    const auto& runtime = *state.runtime;
    if (runtime.proposalEditing || !autoPickNight(state))
        return false;
    return !runtime.completeness || runtime.completeness->checkedRevision != state.revision
           || runtime.completeness->blockedReason;
}

// Whether the driver acts on the open event at all.
const EventState* drivenEvent(const EventSessionState& session)
{
    // The result points into the session's own open event, so it must not be kept across a reload;
    // fire copies the state for that reason.
    if (session.status != SessionStatus::READY || session.mode != ControlMode::CONTROLLER
        || !session.openEvent)
        return nullptr;
    const auto& state = *session.openEvent;
    if (state.event.status != domain::EventStatus::RUNNING
        || state.event.mode != domain::EventMode::TIMER_BASED || !state.runtime)
        return nullptr;
    return &state;
}

} // namespace

std::optional<Instant>
nextDriverDeadline(const EventState& state, Instant now, bool localBlock, Instant backOff)
{
    const auto& runtime = *state.runtime;
    const bool editing = runtime.proposalEditing.has_value();
    // Editing suspends the automatic checks, so an earlier failure must not delay the one deadline
    // that still counts, the end of play.
    if (editing) {
        localBlock = false;
        backOff = 0;
    }
    const bool blocked = !editing && (hasBlockedReason(runtime) || localBlock);
    // The later of the two wins: at 100000 a back-off of 103000 gives 105000, and one of 108000
    // gives 108000.
    const Instant retryAt = std::max(now + kRetryMs, backOff);

    if (runtime.phase == RuntimePhase::ROUND_PLAYING) {
        auto next = nextDeadline(runtime);
        if (!next || !*next || !runtime.playingEndsAt)
            return std::nullopt;
        const Instant end = *runtime.playingEndsAt;
        // A back-off can postpone the step but never beyond the end of play. A next deadline of
        // 60000 with a back-off of 64000 and an end of 62000 gives 62000.
        Instant deadline = std::min(std::max(**next, backOff), end);
        // A lock point still ahead overrides the back-off, so the cutoff is not slept through.
        // Once it has passed, this no longer applies and the back-off counts again.
        if (!editing && runtime.nextRoundLockAt && *runtime.nextRoundLockAt > now
            && !runtime.nextRoundLockedAt && autoPickNight(state))
            deadline = std::min(deadline, *runtime.nextRoundLockAt);
        // A block replaces the deadlines above with the retry pace. With the end at 90000 and no
        // later back-off, a block at 80000 waits until 85000, and one at 88000 until 90000.
        if (blocked)
            deadline = std::min(end, retryAt);
        return deadline;
    }
    if (runtime.phase == RuntimePhase::CHANGEOVER && !editing && runtime.nextRoundStartsAt) {
        const auto& timer = state.event.configuration.timer;
        const bool automatic = timer && timer->autoStart && !runtime.autoStartPaused;
        const bool check = checkNeeded(state);
        // A paused or manual start with nothing to check and no failure to retry waits for the
        // operator, so no timer is armed.
        if (!automatic && !check && !localBlock)
            return std::nullopt;
        const Instant startsAt = *runtime.nextRoundStartsAt;
        if (blocked)
            return retryAt;
        // An outstanding check does not wait for a distant start. At 100000 without a back-off, a
        // start at 103000 arms for 103000, but a start at 160000 arms for 105000.
        if (check)
            return std::min(retryAt, std::max(now, startsAt));
        return std::max(startsAt, backOff);
    }
    return std::nullopt;
}

TimerDriver::TimerDriver(platform::Scheduler& scheduler,
                         const platform::Clock& clock,
                         diagnostics::Logger& logger,
                         Hooks hooks)
    : m_scheduler(scheduler)
    , m_clock(clock)
    , m_logger(logger)
    , m_hooks(std::move(hooks))
{
    m_logger.log(
        {LogLevel::DEBUG, "timer", "timer.driver_started", {}, [] { return Json::object(); }});
}

TimerDriver::~TimerDriver()
{
    // The scheduled callback captures this object, so it has to be cancelled before the members go
    // away.
    stop();
}

void TimerDriver::start()
{
    m_running = true;
    reevaluate();
}

void TimerDriver::stop()
{
    m_running = false;
    disarm();
}

void TimerDriver::disarm()
{
    m_armed.cancel();
    m_armed = {};
    m_armedFor.reset();
}

// The old timer is dropped before anything is decided, so at most one is armed and each early
// return leaves none. During a step the call only disarms; fire calls again once the step is over.
void TimerDriver::reevaluate()
{
    disarm();
    if (!m_running || m_stepInFlight)
        return;
    const auto* state = drivenEvent(m_hooks.session());
    if (state == nullptr)
        return;
    const std::string& eventId = state->event.id;
    // An editing request on its way could be overtaken by an automatic step. Nothing is armed
    // until someone calls reevaluate again.
    if (m_hooks.editingEntryPending && m_hooks.editingEntryPending(eventId))
        return;
    if (state->runtime->proposalEditing) {
        m_localBlock = false;
        m_backOff = 0;
    }
    auto deadline = nextDriverDeadline(*state, m_clock.nowMs(), m_localBlock, m_backOff);
    if (!deadline)
        return;
    // A step that left the night exactly as it was must not fire again at once: the open event
    // may not have been reloaded, and a due deadline would otherwise spin this thread.
    if (m_lastFired && m_lastFired->first == state->revision && *deadline <= m_lastFired->second)
        deadline = std::max(*deadline, m_clock.nowMs() + kRetryMs);
    m_armedFor = deadline;
    m_armed =
        m_scheduler.scheduleAt(*deadline, [this, eventId, at = *deadline] { fire(eventId, at); });
}

// Counts the attempts at or after the cutoff for one generation key: three such firings give 1, 2
// and 3, and a new key starts over. Earlier firings return the count unchanged.
int TimerDriver::countRetry(const EventState& state, Instant deadline)
{
    const auto& runtime = *state.runtime;
    const auto lockPoint = cutoffPoint(runtime);
    const bool atCutoff = runtime.phase == RuntimePhase::CHANGEOVER
                          || (lockPoint && deadline >= *lockPoint)
                          || (runtime.playingEndsAt && deadline >= *runtime.playingEndsAt);
    const std::string key = runtime.nextPickGenerationKey.value_or("");
    if (key != m_retryKey) {
        m_retryKey = key;
        m_retries = 0;
    }
    if (atCutoff)
        ++m_retries;
    return m_retries;
}

void TimerDriver::fire(const std::string& eventId, Instant deadline)
{
    m_armed = {};
    m_armedFor.reset();
    if (!m_running)
        return;
    const auto* state = drivenEvent(m_hooks.session());
    if (state == nullptr || state->event.id != eventId)
        return;
    // A copy, because the step and the reload may replace the open event while the old revision
    // and deadlines are still needed for judging and logging.
    const EventState before = *state;
    m_lastFired = std::pair(before.revision, deadline);
    const int retry = countRetry(before, deadline);
    logAction(LogLevel::DEBUG,
              "timer.driver_action_requested",
              before,
              deadline,
              Json{{"localCompletenessBlock", m_localBlock}});

    if (m_hooks.editingEntryPending && m_hooks.editingEntryPending(eventId)) {
        logAction(
            LogLevel::DEBUG,
            "timer.driver_action_completed",
            before,
            deadline,
            Json{{"outcome", "EDITING_ENTRY_PENDING"}, {"localCompletenessBlock", m_localBlock}});
        reevaluate();
        return;
    }

    const bool blockedBefore = hasBlockedReason(*before.runtime);
    const auto lockPoint = cutoffPoint(*before.runtime);
    // The flag spans the reload as well, since a reload may lead back into reevaluate and would
    // otherwise arm a second timer from inside this call.
    m_stepInFlight = true;
    Result<std::optional<ProgressionStep>> outcome = std::optional<ProgressionStep>();
    bool raised = false;
    try {
        // Under a local block the step may still check the cutoff but may not start the round.
        outcome = m_hooks.step(eventId, !m_localBlock, retry);
    } catch (const std::exception&) {
        raised = true;
    }
    if (m_hooks.reload)
        m_hooks.reload();
    m_stepInFlight = false;
    // Read after the step, so that a step begun just before the lock point and finished after it
    // counts as past the cutoff.
    const Instant now = m_clock.nowMs();

    if (raised) {
        logAction(LogLevel::ERROR,
                  "timer.driver_action_failed",
                  before,
                  deadline,
                  Json{{"reasonCode", "UNEXPECTED_ERROR"}});
        // An exception leaves the outcome unknown, so it blocks the start at any time, unlike an
        // ordinary error, which afterStep weighs against the cutoff.
        m_localBlock = true;
        m_backOff = now + kRetryMs;
        if (m_hooks.showFailure)
            m_hooks.showFailure(
                "The automatic timer action failed. Check the pending proposal before continuing.");
        reevaluate();
        return;
    }

    afterStep(outcome, blockedBefore, lockPoint && now >= *lockPoint);
    const bool failed = !outcome;
    std::string result = failed ? "FAILED" : "NO_CHANGE";
    if (outcome && *outcome && (*outcome)->status)
        result = *(*outcome)->status;
    Json extra{{"outcome", result}, {"localCompletenessBlock", m_localBlock}};
    if (failed)
        extra["reasonCode"] = std::string(errorCodeName(outcome.error().code));
    logAction(failed ? LogLevel::WARN : LogLevel::DEBUG,
              "timer.driver_action_completed",
              before,
              deadline,
              std::move(extra));
    if (failed && m_hooks.showFailure)
        m_hooks.showFailure(outcome.error().message);
    reevaluate();
}

// Judges the reloaded session, so fire must reload first. The block is lifted by editing or a
// verified check and set by a failure at the cutoff; any other result leaves it as it was.
void TimerDriver::afterStep(const Result<std::optional<ProgressionStep>>& outcome,
                            bool blockedBefore,
                            bool pastCutoff)
{
    const auto& session = m_hooks.session();
    const bool editing = session.openEvent && session.openEvent->runtime
                         && session.openEvent->runtime->proposalEditing;
    if (editing) {
        m_localBlock = false;
    } else if (outcome && *outcome && (*outcome)->status == "COMPLETENESS_VERIFIED") {
        m_localBlock = false;
    } else if (!outcome && (blockedBefore || pastCutoff)) {
        m_localBlock = true;
    }
    // A new revision is what counts as progress. A step at 60000 that succeeds without one still
    // backs off until 65000.
    const bool advanced = outcome && *outcome && (*outcome)->revision;
    m_backOff = advanced ? 0 : m_clock.nowMs() + kRetryMs;
}

void TimerDriver::logAction(LogLevel level,
                            const std::string& event,
                            const EventState& state,
                            Instant deadline,
                            Json extra) const
{
    m_logger.log({level, "timer", event, {}, [&] {
                      const auto& runtime = *state.runtime;
                      Json context{{"eventId", state.event.id},
                                   {"phase", domain::enumName(runtime.phase)},
                                   {"roundNumber", runtime.roundNumber},
                                   {"revision", state.revision},
                                   {"generationKey",
                                    runtime.nextPickGenerationKey
                                        ? Json(*runtime.nextPickGenerationKey)
                                        : Json(nullptr)},
                                   {"deadline", deadline},
                                   {"controllerMode", "CONTROLLER"}};
                      context.update(extra);
                      return context;
                  }});
}

} // namespace qv::runtime
