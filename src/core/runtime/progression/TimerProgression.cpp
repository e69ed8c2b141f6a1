/*
 * Decides which single step a running timed event takes now and carries out the steps that are not
 * the cutoff check or the end of a round. advance reads the event, filters out nights that do not
 * move by the clock, and hands over to changeover or roundPlaying. Those may check the cutoff,
 * pick, lock, start, hold or end the round. Steps that write here read the clock again inside
 * their transaction and return an empty outcome when it has moved on, so a state read earlier
 * never decides a write alone.
 */
#include "TimerProgression.h"

#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/progression/ProgressionSteps.h"
#include "runtime/proposals/RoundAcceptance.h"

#include <algorithm>

// The step dispatcher: which step the clock of a timed night takes now. The cutoff check lives
// in CutoffCheck.cpp and the end of a round in RoundFinish.cpp.
namespace qv::runtime {

using diagnostics::LogLevel;
using domain::HoldReason;
using domain::RuntimePhase;
using namespace steps;

namespace {

// Milliseconds after the planned end during which a last cutoff check or pick is still tried, even
// if the next round is due to start sooner.
constexpr Instant kLateEndWindowMs = 1000;

const char* startStatusName(RoundStartStatus status)
{
    switch (status) {
    case RoundStartStatus::STARTED:
        return "STARTED";
    case RoundStartStatus::HOLD:
        return "HOLD";
    case RoundStartStatus::SKIPPED:
        return "SKIPPED";
    }
    // Reached only by a value outside the listed cases; it is then reported like a skipped start.
    return "SKIPPED";
}

} // namespace

// The context is moved into the callback and returned as a copy, so the entry does not depend on
// the caller's variables.
void TimerProgression::log(LogLevel level,
                           const char* event,
                           Json context,
                           const diagnostics::OperationContext& operation,
                           const char* category) const
{
    m_environment.logger.log(
        {level, category, event, operation, [context = std::move(context)] { return context; }});
}

// Logs changes, not calls: advance may run every few seconds during one editing session, but an
// entry appears only when the session or its status differs from the last one seen. The resumed
// entry appears once, and only after a suppressed one.
void TimerProgression::noteEditing(const EventState& state,
                                   const diagnostics::OperationContext& operation)
{
    const auto& runtime = *state.runtime;
    Json context{{"eventId", state.event.id},
                 {"action", "ADVANCE"},
                 {"revision", state.revision},
                 {"phase", std::string(domain::enumName(runtime.phase))}};
    if (runtime.nextPickGenerationKey)
        context["generationKey"] = *runtime.nextPickGenerationKey;
    if (runtime.proposalEditing) {
        const auto& editing = *runtime.proposalEditing;
        const std::string seen =
            editing.sessionId + ":" + std::string(domain::enumName(editing.status));
        if (m_editingSeen == seen)
            return;
        m_editingSeen = seen;
        context["editingSessionId"] = editing.sessionId;
        context["editingStatus"] = std::string(domain::enumName(editing.status));
        context["reasonCode"] = kProposalEditing;
        log(LogLevel::INFO, "timer.proposal_automation_suppressed", std::move(context), operation);
    } else if (m_editingSeen) {
        m_editingSeen.reset();
        log(LogLevel::INFO, "timer.proposal_automation_resumed", std::move(context), operation);
    }
}

// Returns an empty outcome for a night that the clock does not move, and an error when the read
// fails or control is missing. The guards run before the dispatch because the later methods use
// the runtime and the timer configuration without testing them.
Result<ProgressionOutcome> TimerProgression::advance(const std::string& eventId,
                                                     bool allowStart,
                                                     std::int64_t retryAttempt,
                                                     const diagnostics::OperationContext* parent)
{
    const diagnostics::OperationContext operation = m_environment.newOperation(parent);
    auto opened = EventReader(m_environment).openEvent(eventId, operation);
    if (!opened)
        return opened.error();
    const EventState& state = *opened;
    if (state.event.status != domain::EventStatus::RUNNING
        || state.event.mode != domain::EventMode::TIMER_BASED || !state.event.configuration.timer
        || !state.runtime)
        return ProgressionOutcome{};
    const auto& runtime = *state.runtime;
    if (!preparingPhase(runtime.phase))
        return ProgressionOutcome{};
    noteEditing(state, operation);
    // This check only spares useless work early on. Control can be lost while a step runs, so it
    // is passed on or asked again where the step writes.
    if (!m_control.stillControls(eventId))
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER, "Current Event control is required.");
    const Instant now = m_environment.now();
    const bool playEnded = runtime.playingEndsAt && now >= *runtime.playingEndsAt;
    // Editing holds the changeover and the preparation, never the end of play.
    if (runtime.proposalEditing
        && (runtime.phase == RuntimePhase::CHANGEOVER
            || (runtime.phase == RuntimePhase::ROUND_PLAYING && !playEnded)))
        return ProgressionOutcome{std::nullopt, kProposalEditing};
    if (runtime.phase == RuntimePhase::CHANGEOVER)
        return changeover(state, allowStart, retryAttempt, operation);
    return roundPlaying(state, retryAttempt, operation);
}

// Goes through a fixed order: hold a start that was missed, check the cutoff if it is due, then
// start the round once its time has come. allowStart false stops before the start but not before
// the check, so a blocked caller can still learn that the round is complete.
Result<ProgressionOutcome>
TimerProgression::changeover(const EventState& state,
                             bool allowStart,
                             std::int64_t retryAttempt,
                             const diagnostics::OperationContext& operation)
{
    const std::string& eventId = state.event.id;
    const auto& runtime = *state.runtime;
    // Has to come before the check and the start, or a night resumed too late would start its
    // round instead of being held.
    if (isMissedRoundStart(
            runtime, state.event.configuration, m_environment.now(), DeadlineAssessment::LIVE))
        return holdLateStart(state, operation);

    if (checksCutoff(state)) {
        auto check = checkCutoff(
            eventId, runtime.nextPickGenerationKey, Generation::AUTO_PICK, retryAttempt, operation);
        if (!check)
            return check;
        // The check has passed, yet the caller asked for no start. The verified status tells it
        // so, and a later call may then start the round.
        if (!allowStart) {
            Json context = clockContext(state, m_environment.now());
            context["reasonCode"] = "LOCAL_COMPLETENESS_BLOCK";
            log(LogLevel::INFO, "timer.auto_start_suppressed", std::move(context), operation);
            return ProgressionOutcome{check->revision, kVerified};
        }
        // A fresh check ahead of the start ends this step. With the start at 90000, a check done
        // at 87000 returns here, while one done at 90500 goes on to start the round in the same
        // call. An earlier check that still holds falls through as well.
        if (check->status != kAlreadyChecked && runtime.nextRoundStartsAt
            && m_environment.now() < *runtime.nextRoundStartsAt)
            return check;
    }
    if (!allowStart)
        return ProgressionOutcome{std::nullopt, kVerified};

    // The check may have advanced the revision, and time has passed, so the state given to this
    // method is too old to start from.
    auto reopened = EventReader(m_environment).openEvent(eventId, operation);
    if (!reopened)
        return reopened.error();
    const auto& now = reopened->runtime;
    // Another round, key or phase means that someone else has moved the night on. That is no
    // failure, only nothing left to do.
    if (!now || now->phase != RuntimePhase::CHANGEOVER || now->roundNumber != runtime.roundNumber
        || now->nextPickGenerationKey != runtime.nextPickGenerationKey || !now->nextRoundStartsAt)
        return ProgressionOutcome{};
    const Instant at = m_environment.now();
    if (at < *now->nextRoundStartsAt)
        return ProgressionOutcome{reopened->revision, kVerified};
    log(LogLevel::DEBUG,
        "timer.progression_decision",
        decisionContext(*reopened, at, "SCHEDULED_START"),
        operation);
    // Built from the state just read, not from the one passed in, so that the start refers to the
    // revision the check left behind.
    AutoStartExpectation expectation{reopened->revision,
                                     now->roundNumber,
                                     now->nextPickGenerationKey.value_or(std::string()),
                                     *now->nextRoundStartsAt};
    auto started = RoundAcceptance(m_environment, &m_executor, m_control)
                       .autoStart(eventId, expectation, &operation);
    if (!started)
        return started.error();
    return ProgressionOutcome{started->revision, startStatusName(started->status)};
}

// Turns a missed start into a hold. The lateness found by changeover is tested again inside the
// transaction, because the operator may have moved or paused the start in the meantime.
Result<ProgressionOutcome>
TimerProgression::holdLateStart(const EventState& state,
                                const diagnostics::OperationContext& operation)
{
    const std::string& eventId = state.event.id;
    const auto& expected = *state.runtime;
    auto& store = m_environment.persistence;
    log(LogLevel::DEBUG,
        "timer.progression_decision",
        decisionContext(state, m_environment.now(), "LATE_START_HOLD"),
        operation);
    auto held = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<std::int64_t>> {
            auto event = findEvent(m_environment, eventId, tx);
            if (!event)
                return event.error();
            Instant at = 0;
            auto clock = steps::rereadUnchanged(
                m_environment,
                m_control,
                eventId,
                state.revision,
                tx,
                [&](const domain::RuntimeCheckpoint& now) {
                    // The instant is taken once here and used for both the lateness test and the
                    // hold below, so the stored hold matches the decision that led to it.
                    at = m_environment.now();
                    return event->has_value() && (*event)->status == domain::EventStatus::RUNNING
                           && now.phase == RuntimePhase::CHANGEOVER
                           && now.roundNumber == expected.roundNumber
                           && now.nextPickGenerationKey == expected.nextPickGenerationKey
                           && now.nextRoundStartsAt == expected.nextRoundStartsAt
                           && now.autoStartPaused == expected.autoStartPaused
                           && isMissedRoundStart(
                               now, (*event)->configuration, at, DeadlineAssessment::LIVE);
                });
            if (!clock)
                return clock.error();
            // The clock changed or the start is no longer late: nothing is written and the outcome
            // stays empty.
            if (!*clock)
                return std::optional<std::int64_t>();
            auto hold = holdRuntime((*clock)->runtime, HoldReason::MISSED_ROUND_START, at);
            if (!hold)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, hold.error().message);
            auto next = advanceRevision(m_environment, eventId, (*clock)->revision, tx);
            if (!next)
                return next.error();
            // The hold was made from the old checkpoint and must carry the new revision before it
            // is saved, or event and clock would disagree.
            hold->runtime.revision = *next;
            if (auto saved = store.runtimeCheckpoints.save(hold->runtime, tx); !saved)
                return saved.error();
            return std::optional<std::int64_t>(*next);
        },
        operation);
    if (!held)
        return held.error();
    if (!*held)
        return ProgressionOutcome{};
    Json context = decisionContext(state, m_environment.now(), "HOLD");
    context["revision"] = **held;
    context["reasonCode"] = "MISSED_ROUND_START";
    log(LogLevel::WARN, "timer.progression_decision", std::move(context), operation);
    return ProgressionOutcome{*held, "HOLD"};
}

// Before the end of play this takes at most one action: the cutoff check, the lock or a pick. From
// the end on, the round is ended whatever the check or the last pick brought.
Result<ProgressionOutcome>
TimerProgression::roundPlaying(const EventState& state,
                               std::int64_t retryAttempt,
                               const diagnostics::OperationContext& operation)
{
    const std::string& eventId = state.event.id;
    const auto& runtime = *state.runtime;
    Instant now = m_environment.now();
    // Without both times neither the end nor the last call can be worked out, so this is reported
    // as an error instead of waiting silently.
    if (!runtime.playingEndsAt || !runtime.nextRoundStartsAt) {
        Json context = decisionContext(state, now, "FAILED");
        context["reasonCode"] = "MISSING_SCHEDULE";
        log(LogLevel::WARN, "timer.progression_decision", std::move(context), operation);
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "The round schedule is incomplete.");
    }
    const Instant endsAt = *runtime.playingEndsAt;
    const Instant lockPoint = runtime.nextRoundLockAt.value_or(endsAt);
    // The later of the next start and one second after the end. An end at 60000 with a start at
    // 90000 gives 90000; with a start at 60000 it gives 61000.
    const Instant lastCall = std::max(*runtime.nextRoundStartsAt, endsAt + kLateEndWindowMs);
    const bool editing = runtime.proposalEditing.has_value();

    // After the last call the check is dropped, so a driver that wakes up very late goes straight
    // to ending the round.
    const bool cutoffDue = !editing && checksCutoff(state) && now >= lockPoint && now <= lastCall;
    std::optional<Error> cutoffFailure;
    if (cutoffDue) {
        auto check = checkCutoff(
            eventId, runtime.nextPickGenerationKey, Generation::AUTO_PICK, retryAttempt, operation);
        // The check can take long enough to cross the end of play, so the time is read again
        // before choosing between returning its result and ending the round.
        now = m_environment.now();
        if (now < endsAt)
            return check;
        // The failure is reported, but play still ends.
        if (!check)
            cutoffFailure = check.error();
    }
    if (now < endsAt) {
        // Only a complete pick is locked, and the lock comes before picking. An incomplete pick
        // whose time has come falls through to the auto pick below.
        if (pickComplete(runtime) && !runtime.nextRoundLockedAt && runtime.nextRoundLockAt
            && now >= *runtime.nextRoundLockAt)
            return lockRound(state, operation);
        if (autoPickOn(state) && !pickComplete(runtime) && runtime.nextPickAt
            && now >= *runtime.nextPickAt) {
            auto picked = autoPick().run(eventId, &operation);
            if (!picked)
                return picked.error();
            return ProgressionOutcome{picked->revision, picked->status};
        }
        return ProgressionOutcome{};
    }
    // A last attempt to have a next round ready. Its result is dropped on purpose, as a failed
    // pick must not keep the games from ending. It is skipped when the cutoff check has just run,
    // because that was already asked to generate by auto pick.
    if (!editing && !cutoffDue && autoPickOn(state) && !pickComplete(runtime) && now <= lastCall)
        [[maybe_unused]]
        auto ignored = autoPick().run(eventId, &operation);

    auto ended = endRound(state, operation);
    // The failure replaces the result of endRound, which has by then done its work; the caller
    // thus learns of the failed check even if the round ended well.
    if (cutoffFailure)
        return *cutoffFailure;
    return ended;
}

// Fixes the next round while the present one is still playing. Proposal, revision and checkpoint
// are saved in one transaction, so that a reader does not find a locked clock beside a proposal
// with an outdated base.
Result<ProgressionOutcome>
TimerProgression::lockRound(const EventState& state, const diagnostics::OperationContext& operation)
{
    const std::string& eventId = state.event.id;
    const auto& expected = *state.runtime;
    auto& store = m_environment.persistence;
    log(LogLevel::DEBUG,
        "timer.progression_decision",
        decisionContext(state, m_environment.now(), "LOCK"),
        operation);
    // Filled inside the transaction so that the log entry can give the stored lock time, which may
    // be later than the planned one.
    std::optional<domain::RuntimeCheckpoint> lockedRuntime;
    auto locked = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<std::int64_t>> {
            auto clock = steps::rereadUnchanged(m_environment,
                                                m_control,
                                                eventId,
                                                state.revision,
                                                tx,
                                                [&](const domain::RuntimeCheckpoint& now) {
                                                    // If the round has ended, the lock is already set or
                                                    // a new pick has begun, this lock no longer applies
                                                    // and the step does nothing.
                                                    return now.phase == RuntimePhase::ROUND_PLAYING
                                                           && !now.nextRoundLockedAt
                                                           && now.nextPickGenerationKey
                                                                  == expected.nextPickGenerationKey;
                                                });
            if (!clock)
                return clock.error();
            if (!*clock)
                return std::optional<std::int64_t>();
            const std::int64_t revision = (*clock)->revision;
            auto pending = store.pendingProposals.findRound(eventId, tx);
            if (!pending)
                return pending.error();
            if (*pending) {
                // The lock itself advances the revision, so the proposal is first tied to the one
                // just read. At revision 12 the proposal gets base 12 and the clock is saved as
                // 13. With no stored proposal the lock goes ahead alone.
                domain::PendingProposal kept = **pending;
                kept.baseRevision = revision;
                if (auto saved = store.pendingProposals.save(kept, tx); !saved)
                    return saved.error();
            }
            auto transition = lockNextRound((*clock)->runtime, m_environment.now());
            if (!transition)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, transition.error().message);
            auto next = advanceRevision(m_environment, eventId, revision, tx);
            if (!next)
                return next.error();
            transition->runtime.revision = *next;
            if (auto saved = store.runtimeCheckpoints.save(transition->runtime, tx); !saved)
                return saved.error();
            lockedRuntime = transition->runtime;
            return std::optional<std::int64_t>(*next);
        },
        operation);
    if (!locked)
        return locked.error();
    if (!*locked)
        return ProgressionOutcome{};
    Json context{{"eventId", eventId},
                 {"phase", "ROUND_PLAYING"},
                 {"roundNumber", expected.roundNumber},
                 {"revision", **locked},
                 {"pendingPresent", state.pendingProposal.has_value()}};
    if (expected.nextPickGenerationKey)
        context["generationKey"] = *expected.nextPickGenerationKey;
    if (lockedRuntime && lockedRuntime->nextRoundLockedAt)
        context["lockedAt"] = *lockedRuntime->nextRoundLockedAt;
    if (expected.nextRoundLockAt)
        context["lockDeadline"] = *expected.nextRoundLockAt;
    log(LogLevel::INFO, "round.locked", std::move(context), operation, "round");
    // Only the revision is returned, without a status. That is enough for the driver to see
    // progress and clear its back-off.
    return ProgressionOutcome{*locked, std::nullopt};
}

} // namespace qv::runtime
