#include "TimerProgression.h"

#include "domain/Game.h"
#include "domain/ProposalCheck.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "runtime/proposals/RoundCompletion.h"

#include <algorithm>

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;
using domain::HoldReason;
using domain::RuntimePhase;

constexpr const char* kProposalEditing = "PROPOSAL_EDITING";
constexpr const char* kVerified = "COMPLETENESS_VERIFIED";
constexpr const char* kAlreadyChecked = "ALREADY_CHECKED";
constexpr Instant kLateEndWindowMs = 1000;

bool autoPickOn(const EventState& state)
{
    const auto& timer = state.event.configuration.timer;
    return timer && timer->autoPick;
}

// A club night prepares and checks its next round itself.
bool checksCutoff(const EventState& state)
{
    return state.isClubNight() && autoPickOn(state);
}

bool pickComplete(const domain::RuntimeCheckpoint& runtime)
{
    return runtime.nextPickCompletedAt.has_value() || hasApprovedFullRound(runtime);
}

bool preparingPhase(RuntimePhase phase)
{
    return phase == RuntimePhase::ROUND_PLAYING || phase == RuntimePhase::CHANGEOVER;
}

// The upcoming round was verified at this revision, is not blocked, and nothing about it may
// change any more or it is still before its lock point.
bool alreadyChecked(const domain::RuntimeCheckpoint& runtime,
                    const std::string& key,
                    std::int64_t revision,
                    Instant now)
{
    const auto& completeness = runtime.completeness;
    return completeness && completeness->generationKey == key
           && completeness->checkedRevision == revision && !completeness->blockedReason
           && (runtime.nextRoundLockedAt || !isPastLockPoint(runtime, now));
}

std::string reasonCodeIn(const Error& error)
{
    if (error.details.is_object() && error.details.contains("reasonCode")
        && error.details["reasonCode"].is_string())
        return error.details["reasonCode"].get<std::string>();
    return std::string(error.codeName());
}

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
    return "SKIPPED";
}

// What the decision records say about the clock.
Json clockContext(const EventState& state, Instant now)
{
    const auto& runtime = *state.runtime;
    Json context{{"eventId", state.event.id},
                 {"phase", std::string(domain::enumName(runtime.phase))},
                 {"revision", state.revision},
                 {"roundNumber", runtime.roundNumber},
                 {"pickCompleted", pickComplete(runtime)},
                 {"locked", runtime.nextRoundLockedAt.has_value()},
                 {"autoStartPaused", runtime.autoStartPaused},
                 {"pendingPresent", state.pendingProposal.has_value()}};
    if (runtime.nextPickGenerationKey)
        context["generationKey"] = *runtime.nextPickGenerationKey;
    const auto deadline = runtime.phase == RuntimePhase::CHANGEOVER ? runtime.nextRoundStartsAt
                                                                    : runtime.playingEndsAt;
    if (deadline) {
        context["deadline"] = *deadline;
        context["remainingMs"] = *deadline - now;
    }
    if (runtime.nextRoundLockedAt)
        context["lockedAt"] = *runtime.nextRoundLockedAt;
    if (runtime.nextRoundLockAt)
        context["lockDeadline"] = *runtime.nextRoundLockAt;
    if (state.pendingProposal)
        context["pendingBaseRevision"] = state.pendingProposal->baseRevision;
    return context;
}

Json decisionContext(const EventState& state, Instant now, const char* decision)
{
    Json context = clockContext(state, now);
    context["decision"] = decision;
    return context;
}

} // namespace

Result<RoundFinish> finishRound(const services::ServiceEnvironment& environment,
                                const EventState& state,
                                Instant finishedAt,
                                bool revalidate,
                                const persistence::Transaction& transaction)
{
    auto& store = environment.persistence;
    const std::string& eventId = state.event.id;
    RoundFinish finish;
    std::vector<std::string> players;
    for (const domain::Game& game : state.games) {
        if (game.status != domain::GameStatus::PLAYING)
            continue;
        auto finished = domain::finishGame(game, finishedAt);
        if (!finished)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE, finished.error().message);
        if (auto saved = store.games.save(*finished, transaction); !saved)
            return saved.error();
        for (const std::string& id : domain::playersOf(game.teams))
            players.push_back(id);
        ++finish.finishedGames;
    }
    auto applied = ClubPlayerLifecycle(environment)
                       .applyRoundCompletion(eventId, players, finishedAt, transaction);
    if (!applied)
        return applied.error();
    finish.applied = std::move(*applied);

    const auto& pending = state.pendingProposal;
    const bool editing = state.runtime && state.runtime->proposalEditing;
    if (!revalidate || !pending || !pending->round() || editing)
        return finish;
    // The next round must still fit the night as it is once these games are over. Only the
    // stored records decide here: matching is not asked, so a worker that is down cannot turn
    // an ordinary round end into a hold after its games were finished.
    auto after = EventReader(environment).openEventIn(eventId, transaction);
    if (!after)
        return after.error();
    const domain::ProposalCheckContext context{
        after->event, after->players, after->courts, after->eventCourts, after->attendance, {}};
    const bool fits = !domain::checkProposedRound(context, *pending->round()).has_value();
    const auto key = state.runtime ? state.runtime->nextPickGenerationKey : std::nullopt;
    if (!fits || pending->generationKey != key.value_or(std::string())) {
        finish.hold = HoldReason::INVALID_PROPOSAL;
        return finish;
    }
    domain::PendingProposal kept = *pending;
    kept.baseRevision = state.revision;
    if (auto saved = store.pendingProposals.save(kept, transaction); !saved)
        return saved.error();
    return finish;
}

void TimerProgression::log(LogLevel level,
                           const char* event,
                           Json context,
                           const diagnostics::OperationContext& operation,
                           const char* category) const
{
    m_environment.logger.log(
        {level, category, event, operation, [context = std::move(context)] { return context; }});
}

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

Result<ProgressionOutcome>
TimerProgression::changeover(const EventState& state,
                             bool allowStart,
                             std::int64_t retryAttempt,
                             const diagnostics::OperationContext& operation)
{
    const std::string& eventId = state.event.id;
    const auto& runtime = *state.runtime;
    if (isMissedRoundStart(
            runtime, state.event.configuration, m_environment.now(), DeadlineAssessment::LIVE))
        return holdLateStart(state, operation);

    if (checksCutoff(state)) {
        auto check =
            checkCutoff(eventId, runtime.nextPickGenerationKey, false, retryAttempt, operation);
        if (!check)
            return check;
        if (!allowStart) {
            Json context = clockContext(state, m_environment.now());
            context["reasonCode"] = "LOCAL_COMPLETENESS_BLOCK";
            log(LogLevel::INFO, "timer.auto_start_suppressed", std::move(context), operation);
            return ProgressionOutcome{check->revision, kVerified};
        }
        if (check->status != kAlreadyChecked && runtime.nextRoundStartsAt
            && m_environment.now() < *runtime.nextRoundStartsAt)
            return check;
    }
    if (!allowStart)
        return ProgressionOutcome{std::nullopt, kVerified};

    auto reopened = EventReader(m_environment).openEvent(eventId, operation);
    if (!reopened)
        return reopened.error();
    const auto& now = reopened->runtime;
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
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            if (!runtime)
                return runtime.error();
            auto event = findEvent(m_environment, eventId, tx);
            if (!event)
                return event.error();
            auto revision = store.events.getRevision(eventId, tx);
            if (!revision)
                return revision.error();
            const auto& now = *runtime;
            const Instant at = m_environment.now();
            if (!now || now->proposalEditing || !m_control.stillControls(eventId)
                || !event->has_value() || (*event)->status != domain::EventStatus::RUNNING
                || now->phase != RuntimePhase::CHANGEOVER
                || now->roundNumber != expected.roundNumber
                || now->nextPickGenerationKey != expected.nextPickGenerationKey
                || now->nextRoundStartsAt != expected.nextRoundStartsAt
                || now->autoStartPaused != expected.autoStartPaused
                || !isMissedRoundStart(*now, (*event)->configuration, at, DeadlineAssessment::LIVE)
                || *revision != state.revision)
                return std::optional<std::int64_t>();
            auto hold = holdRuntime(*now, HoldReason::MISSED_ROUND_START, at);
            if (!hold)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, hold.error().message);
            auto next = advanceRevision(m_environment, eventId, *revision, tx);
            if (!next)
                return next.error();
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

Result<ProgressionOutcome>
TimerProgression::roundPlaying(const EventState& state,
                               std::int64_t retryAttempt,
                               const diagnostics::OperationContext& operation)
{
    const std::string& eventId = state.event.id;
    const auto& runtime = *state.runtime;
    Instant now = m_environment.now();
    if (!runtime.playingEndsAt || !runtime.nextRoundStartsAt) {
        Json context = decisionContext(state, now, "FAILED");
        context["reasonCode"] = "MISSING_SCHEDULE";
        log(LogLevel::WARN, "timer.progression_decision", std::move(context), operation);
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, "The round schedule is incomplete.");
    }
    const Instant endsAt = *runtime.playingEndsAt;
    const Instant lockPoint = runtime.nextRoundLockAt.value_or(endsAt);
    const Instant lastCall = std::max(*runtime.nextRoundStartsAt, endsAt + kLateEndWindowMs);
    const bool editing = runtime.proposalEditing.has_value();

    const bool cutoffDue = !editing && checksCutoff(state) && now >= lockPoint && now <= lastCall;
    std::optional<Error> cutoffFailure;
    if (cutoffDue) {
        auto check =
            checkCutoff(eventId, runtime.nextPickGenerationKey, false, retryAttempt, operation);
        now = m_environment.now();
        if (now < endsAt)
            return check;
        // The failure is reported, but play still ends.
        if (!check)
            cutoffFailure = check.error();
    }
    if (now < endsAt) {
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
    if (!editing && !cutoffDue && autoPickOn(state) && !pickComplete(runtime) && now <= lastCall)
        [[maybe_unused]]
        auto ignored = autoPick().run(eventId, &operation);

    auto ended = endRound(state, operation);
    if (cutoffFailure)
        return *cutoffFailure;
    return ended;
}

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
    std::optional<domain::RuntimeCheckpoint> lockedRuntime;
    auto locked = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<std::int64_t>> {
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            if (!runtime)
                return runtime.error();
            auto revision = store.events.getRevision(eventId, tx);
            if (!revision)
                return revision.error();
            const auto& now = *runtime;
            if (!now || now->proposalEditing || !m_control.stillControls(eventId)
                || now->phase != RuntimePhase::ROUND_PLAYING || now->nextRoundLockedAt
                || now->nextPickGenerationKey != expected.nextPickGenerationKey
                || *revision != state.revision)
                return std::optional<std::int64_t>();
            auto pending = store.pendingProposals.findRound(eventId, tx);
            if (!pending)
                return pending.error();
            if (*pending) {
                domain::PendingProposal kept = **pending;
                kept.baseRevision = *revision;
                if (auto saved = store.pendingProposals.save(kept, tx); !saved)
                    return saved.error();
            }
            auto transition = lockNextRound(*now, m_environment.now());
            if (!transition)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, transition.error().message);
            auto next = advanceRevision(m_environment, eventId, *revision, tx);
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
    return ProgressionOutcome{*locked, std::nullopt};
}

Result<ProgressionOutcome>
TimerProgression::endRound(const EventState& expectedState,
                           const diagnostics::OperationContext& operation)
{
    const std::string& eventId = expectedState.event.id;
    const auto& expected = *expectedState.runtime;
    auto& store = m_environment.persistence;
    log(LogLevel::DEBUG,
        "timer.progression_decision",
        decisionContext(expectedState, m_environment.now(), "ROUND_END"),
        operation);

    struct Ended
    {
        std::int64_t revision = 0;
        RoundFinish finish;
        std::optional<HoldReason> hold;
        domain::RuntimeCheckpoint runtime;
    };
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<Ended>> {
            auto read = EventReader(m_environment).openEventIn(eventId, tx);
            if (!read)
                return read.error();
            const EventState& state = *read;
            const auto& runtime = state.runtime;
            const Instant now = m_environment.now();
            if (!m_control.stillControls(eventId)
                || state.event.status != domain::EventStatus::RUNNING || !runtime
                || runtime->phase != RuntimePhase::ROUND_PLAYING
                || runtime->roundNumber != expected.roundNumber
                || runtime->nextPickGenerationKey != expected.nextPickGenerationKey
                || runtime->roundStartedAt != expected.roundStartedAt
                || runtime->nextRoundStartsAt != expected.nextRoundStartsAt
                || !runtime->playingEndsAt || now < *runtime->playingEndsAt)
                return std::optional<Ended>();
            Ended ended;
            if (isMissedRoundEnd(*runtime, now, DeadlineAssessment::LIVE)) {
                ended.hold = HoldReason::MISSED_ROUND_END;
            } else {
                // The games end when play was planned to end, however late this runs.
                auto finish = finishRound(m_environment, state, *runtime->playingEndsAt, true, tx);
                if (!finish)
                    return finish.error();
                ended.finish = std::move(*finish);
                ended.hold = ended.finish.hold;
            }
            auto next = advanceRevision(m_environment, eventId, state.revision, tx);
            if (!next)
                return next.error();
            domain::RuntimeCheckpoint after = *runtime;
            if (ended.hold) {
                auto held = holdRuntime(*runtime, *ended.hold, now);
                if (!held)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, held.error().message);
                after = held->runtime;
            } else {
                after.phase = RuntimePhase::CHANGEOVER;
                const bool pendingRound = state.pendingProposal && state.pendingProposal->round();
                if (!runtime->proposalEditing && !autoPickOn(state) && !pendingRound)
                    after.autoStartPaused = true;
            }
            // The check of the next round stays valid across this step.
            auto& completeness = after.completeness;
            if (completeness
                && completeness->generationKey
                       == runtime->nextPickGenerationKey.value_or(std::string())
                && completeness->checkedRevision == state.revision)
                completeness->checkedRevision = *next;
            after.revision = *next;
            after.updatedAt = now;
            if (auto saved = store.runtimeCheckpoints.save(after, tx); !saved)
                return saved.error();
            ended.revision = *next;
            ended.runtime = after;
            return std::optional<Ended>(std::move(ended));
        },
        operation);
    if (!done)
        return done.error();
    if (!*done)
        return ProgressionOutcome{};
    const Ended& ended = **done;
    logAppliedDispositions(m_environment, eventId, ended.finish.applied, ended.revision, operation);
    Json context{{"eventId", eventId},
                 {"roundNumber", expected.roundNumber},
                 {"revision", ended.revision},
                 {"phase", std::string(domain::enumName(ended.runtime.phase))}};
    if (expected.nextPickGenerationKey)
        context["generationKey"] = *expected.nextPickGenerationKey;
    if (ended.hold) {
        Json held = decisionContext(expectedState, m_environment.now(), "HOLD");
        held["revision"] = ended.revision;
        held["reasonCode"] = std::string(domain::enumName(*ended.hold));
        log(LogLevel::WARN, "timer.progression_decision", std::move(held), operation);
    }
    if (ended.hold != HoldReason::MISSED_ROUND_END) {
        Json finished = context;
        finished["gameCount"] = ended.finish.finishedGames;
        finished["finishType"] = "SCHEDULED";
        finished["plannedEndsAt"] = *expected.playingEndsAt;
        finished["finishedAt"] = *expected.playingEndsAt;
        log(LogLevel::INFO, "round.finished", std::move(finished), operation, "round");
    }
    if (!ended.hold) {
        Json started = context;
        if (ended.runtime.nextRoundStartsAt)
            started["deadline"] = *ended.runtime.nextRoundStartsAt;
        log(LogLevel::INFO, "changeover.started", std::move(started), operation);
    }
    return ProgressionOutcome{ended.revision,
                              ended.hold ? std::optional<std::string>("HOLD") : std::nullopt};
}

Result<ProgressionOutcome>
TimerProgression::retryPreparation(const std::string& eventId,
                                   const diagnostics::OperationContext* parent)
{
    const diagnostics::OperationContext operation = m_environment.newOperation(parent);
    auto opened = EventReader(m_environment).openEvent(eventId, operation);
    if (!opened)
        return opened.error();
    const auto key = opened->runtime ? opened->runtime->nextPickGenerationKey : std::nullopt;
    return checkCutoff(eventId, key, true, 0, operation);
}

Result<ProgressionOutcome>
TimerProgression::checkCutoff(const std::string& eventId,
                              const std::optional<std::string>& wantedKey,
                              bool force,
                              std::int64_t retryAttempt,
                              const diagnostics::OperationContext& operation)
{
    auto& store = m_environment.persistence;
    if (!wantedKey)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                         "Club completeness checking is unavailable.");
    const std::string key = *wantedKey;
    auto opened = EventReader(m_environment).openEvent(eventId, operation);
    if (!opened)
        return opened.error();
    const EventState& state = *opened;
    if (!state.runtime || !preparingPhase(state.runtime->phase)
        || state.runtime->nextPickGenerationKey != key || !state.clubEventSnapshot)
        return Error::of(ErrorCode::PROPOSAL_STALE,
                         "The upcoming generation changed during the cutoff check.");
    const domain::RuntimeCheckpoint opening = *state.runtime;
    if (opening.proposalEditing)
        return ProgressionOutcome{state.revision, kProposalEditing};
    if (alreadyChecked(opening, key, state.revision, m_environment.now()))
        return ProgressionOutcome{state.revision, kAlreadyChecked};
    if (!m_control.stillControls(eventId))
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                         "Event control was lost during the cutoff check.");
    auto block = [&](const std::string& message, const std::string& reasonCode) {
        return blockNextRound(eventId, key, message, reasonCode, retryAttempt, operation);
    };

    const auto& pending = state.pendingProposal;
    if (!pending || !pending->round() || pending->generationKey != key) {
        if (!force && opening.phase == RuntimePhase::ROUND_PLAYING
            && !opening.nextPickCompletedAt) {
            auto picked = autoPick().run(eventId, &operation);
            if (!picked)
                return block(picked.error().message, reasonCodeIn(picked.error()));
        } else {
            GenerationRequest request;
            request.eventId = eventId;
            request.expectedRevision = state.revision;
            request.parent = &operation;
            request.bySystem = true;
            auto generated =
                ProposalGeneration(m_environment, m_executor, m_control).generateRound(request);
            if (!generated)
                return block(generated.error().message, reasonCodeIn(generated.error()));
        }
        auto round = store.pendingProposals.findRound(eventId, operation);
        if (!round)
            return round.error();
        if (!*round || (*round)->generationKey != key)
            return block("No upcoming proposal is available after matching.",
                         "PENDING_PROPOSAL_NOT_FOUND");
    }

    SystemCompletionOptions options;
    options.trigger = CompletionTrigger::CUTOFF;
    options.retryAttempt = retryAttempt;
    options.parent = &operation;
    auto completion =
        RoundCompletion(m_environment, m_executor, m_control).completeForSystem(eventId, options);
    if (!completion)
        return block(completion.error().message, reasonCodeIn(completion.error()));
    if (completion->assignmentCount == 0)
        return block("No playable assignments are available.", "INVALID_PROPOSAL");

    struct Checked
    {
        std::optional<std::string> status;
        std::int64_t revision = 0;
        domain::RuntimeCheckpoint runtime;
        std::string proposalId;
        bool lockedNow = false;
        bool freshChangeover = false;
    };
    auto stored = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<Checked> {
            auto revision = store.events.getRevision(eventId, tx);
            if (!revision)
                return revision.error();
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            if (!runtime)
                return runtime.error();
            auto event = findEvent(m_environment, eventId, tx);
            if (!event)
                return event.error();
            auto round = store.pendingProposals.findRound(eventId, tx);
            if (!round)
                return round.error();
            const auto& now = *runtime;
            if (now && now->proposalEditing)
                return Checked{kProposalEditing, *revision, *now, {}, false, false};
            if (*revision != completion->revision || !now || now->nextPickGenerationKey != key
                || !preparingPhase(now->phase) || !event->has_value()
                || (*event)->status != domain::EventStatus::RUNNING || !*round
                || (*round)->generationKey != key || !m_control.stillControls(eventId))
                return Error::of(ErrorCode::PROPOSAL_STALE,
                                 "The upcoming proposal changed during the cutoff check.");
            const Instant at = m_environment.now();
            if (alreadyChecked(*now, key, *revision, at))
                return Checked{kAlreadyChecked, *revision, *now, {}, false, false};
            if (now->roundNumber != opening.roundNumber
                || now->nextRoundStartsAt != opening.nextRoundStartsAt
                || now->autoStartPaused != opening.autoStartPaused)
                return Error::of(ErrorCode::PROPOSAL_STALE,
                                 "The timer changed during the cutoff check.");

            Checked checked;
            checked.runtime = *now;
            auto& after = checked.runtime;
            if (!after.nextRoundLockedAt && isPastLockPoint(*now, at)) {
                after.nextRoundLockedAt = at;
                checked.lockedNow = true;
            }
            const bool wasBlocked = now->completeness && now->completeness->blockedReason;
            if (now->phase == RuntimePhase::CHANGEOVER && wasBlocked && now->nextRoundStartsAt
                && *now->nextRoundStartsAt <= at) {
                // The start passed while the round was blocked: the players get a full changeover.
                auto fresh =
                    deadlineAfter(at, (*event)->configuration.timer->changeoverDurationSeconds);
                if (!fresh)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, fresh.error().message);
                after.nextRoundStartsAt = *fresh;
                checked.freshChangeover = true;
            }
            domain::PendingProposal kept = **round;
            kept.baseRevision = *revision;
            if (auto saved = store.pendingProposals.save(kept, tx); !saved)
                return saved.error();
            auto next = advanceRevision(m_environment, eventId, *revision, tx);
            if (!next)
                return next.error();
            domain::RoundCompleteness completeness;
            completeness.generationKey = key;
            completeness.checkedRevision = *next;
            completeness.outcome = completion->reason;
            if (completion->reason == domain::CompletenessOutcome::PARTIAL)
                completeness.partialReason = completion->detail;
            if (completion->reason == domain::CompletenessOutcome::ALREADY_FULL && now->completeness
                && now->completeness->approvedProposalId == kept.id)
                completeness.approvedProposalId = kept.id;
            after.completeness = completeness;
            after.revision = *next;
            after.updatedAt = at;
            if (auto saved = store.runtimeCheckpoints.save(after, tx); !saved)
                return saved.error();
            checked.status = kVerified;
            checked.revision = *next;
            checked.proposalId = kept.id;
            return checked;
        },
        operation);
    if (!stored) {
        if (stored.error().code == ErrorCode::PERSISTENCE_ERROR)
            return Error::of(ErrorCode::PERSISTENCE_ERROR,
                             "The Club round cutoff check could not be saved.");
        return stored.error();
    }
    if (*stored->status != kVerified)
        return ProgressionOutcome{stored->revision, stored->status};

    const auto& after = stored->runtime;
    Json evaluated{{"eventId", eventId},
                   {"generationKey", key},
                   {"outcome", std::string(domain::enumName(completion->reason))},
                   {"revision", stored->revision},
                   {"proposalId", stored->proposalId},
                   {"assignmentCount", completion->assignmentCount},
                   {"newAssignmentCount", completion->addedCount},
                   {"retryAttempt", retryAttempt},
                   {"autoStartPaused", after.autoStartPaused}};
    if (completion->detail)
        evaluated["detail"] = std::string(domain::enumName(*completion->detail));
    log(LogLevel::INFO, "round.completeness_evaluated", std::move(evaluated), operation, "round");
    Json context{{"eventId", eventId},
                 {"phase", std::string(domain::enumName(after.phase))},
                 {"roundNumber", after.roundNumber},
                 {"revision", stored->revision},
                 {"generationKey", key}};
    if (stored->lockedNow) {
        Json locked = context;
        locked["lockedAt"] = *after.nextRoundLockedAt;
        if (after.nextRoundLockAt)
            locked["lockDeadline"] = *after.nextRoundLockAt;
        locked["pendingPresent"] = true;
        locked["pendingBaseRevision"] = stored->revision - 1;
        log(LogLevel::INFO, "round.locked", std::move(locked), operation, "round");
    }
    if (stored->freshChangeover) {
        context["deadline"] = *after.nextRoundStartsAt;
        log(LogLevel::INFO, "changeover.started", std::move(context), operation);
    }
    return ProgressionOutcome{stored->revision, kVerified};
}

Result<ProgressionOutcome>
TimerProgression::blockNextRound(const std::string& eventId,
                                 const std::string& key,
                                 const std::string& message,
                                 const std::string& reasonCode,
                                 std::int64_t retryAttempt,
                                 const diagnostics::OperationContext& operation)
{
    if (!m_control.stillControls(eventId))
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                         "Event control was lost during the cutoff check.");
    auto& store = m_environment.persistence;
    enum class Outcome
    {
        STORED,
        EDITING,
        UNCHANGED
    };
    std::int64_t stored = 0;
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<Outcome> {
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            if (!runtime)
                return runtime.error();
            auto revision = store.events.getRevision(eventId, tx);
            if (!revision)
                return revision.error();
            const auto& now = *runtime;
            if (now && now->proposalEditing)
                return Outcome::EDITING;
            if (!now || now->nextPickGenerationKey != key || !preparingPhase(now->phase))
                return Outcome::UNCHANGED;
            // A verified, locked round stays verified.
            if (now->completeness && now->completeness->generationKey == key
                && now->completeness->checkedRevision == *revision && now->nextRoundLockedAt)
                return Outcome::UNCHANGED;
            auto next = advanceRevision(m_environment, eventId, *revision, tx);
            if (!next)
                return next.error();
            domain::RuntimeCheckpoint blocked = *now;
            domain::RoundCompleteness completeness;
            completeness.generationKey = key;
            completeness.blockedReason = message;
            blocked.completeness = completeness;
            blocked.revision = *next;
            blocked.updatedAt = m_environment.now();
            if (auto saved = store.runtimeCheckpoints.save(blocked, tx); !saved)
                return saved.error();
            stored = *next;
            return Outcome::STORED;
        },
        operation);
    if (!done) {
        log(LogLevel::ERROR,
            "round.completeness_block_failed",
            Json{{"eventId", eventId},
                 {"generationKey", key},
                 {"reasonCode", reasonCode},
                 {"persistenceReasonCode", services::reasonCodeOf(done.error())},
                 {"retryAttempt", retryAttempt}},
            operation,
            "round");
        return Error::of(ErrorCode::PERSISTENCE_ERROR,
                         "Club completion failed and its safety block could not be saved.");
    }
    if (*done == Outcome::EDITING)
        return ProgressionOutcome{std::nullopt, kProposalEditing};
    if (*done == Outcome::STORED)
        log(LogLevel::WARN,
            "round.completeness_blocked",
            Json{{"eventId", eventId},
                 {"generationKey", key},
                 {"revision", stored},
                 {"reasonCode", reasonCode},
                 {"retryAttempt", retryAttempt}},
            operation,
            "round");
    return Error::of(ErrorCode::PROPOSAL_INVALID,
                     "Club completion is blocked: " + message,
                     Json{{"reasonCode", reasonCode}});
}

} // namespace qv::runtime
