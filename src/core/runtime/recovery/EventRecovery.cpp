/*
 * Decides whether a running event can be resumed when it is opened, and takes it out of a hold
 * once an operator has confirmed what happened. recover settles on an event id and hands it to
 * check, which loads the state, may repair a RECOVERY_REQUIRED hold, tests the deadlines of the
 * current phase and ends in RESUMED or in hold. reconcileHeldEvent is the operator's way out of
 * the other holds. hold, storeRepair and reconcileHeldEvent each write in one transaction, based
 * on the revision their caller saw, and save the checkpoint under an advanced revision, so a state
 * loaded earlier is outdated afterwards.
 */
#include "EventRecovery.h"

#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/TimerRuntime.h"

#include <algorithm>

namespace qv::runtime {
namespace {

using diagnostics::LogLevel;
using domain::GameStatus;
using domain::HoldReason;
using domain::RuntimePhase;

Json blockersJson(const RecoveryAssessment& assessment)
{
    return Json(assessment.blockers);
}

// An absent text becomes JSON null rather than a left-out key, so a log record has the same keys
// with or without a value.
Json optionalText(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

// Leaves reason and revision for the caller to fill in, since a resumed event has no reason and a
// run that stored nothing has no revision.
RecoveryOutcome outcomeOf(RecoveryOutcome::Kind kind, EventState state)
{
    RecoveryOutcome outcome;
    outcome.kind = kind;
    outcome.state = std::move(state);
    return outcome;
}

Error invalidState(std::string message)
{
    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, std::move(message));
}

// The hold a reconciliation may take away, and the confirmation that allows it.
bool confirmationFits(HoldReason reason, HoldConfirmation confirmation)
{
    if (reason == HoldReason::MISSED_ROUND_END)
        return confirmation == HoldConfirmation::ROUND_FINISHED;
    if (reason == HoldReason::MISSED_ROUND_START)
        return confirmation == HoldConfirmation::NEXT_ROUND_NOT_STARTED;
    if (domain::isProposalHold(reason))
        return confirmation == HoldConfirmation::PREPARE_NEW_PROPOSAL;
    // A reason that matches none of the tests above cannot be lifted by any confirmation, and
    // reconcileHeldEvent then refuses the request.
    return false;
}

// The comparison is strict: with an instant of 20:00, a game started at 20:00 does not count but
// one started at 20:01 does. Games without a start time are passed over, and an empty list gives
// false.
bool startedAfter(const EventState& state, domain::Instant instant)
{
    return std::any_of(state.games.begin(), state.games.end(), [instant](const auto& game) {
        return game.startedAt && *game.startedAt > instant;
    });
}

bool anyPlaying(const EventState& state)
{
    return std::any_of(state.games.begin(), state.games.end(), [](const auto& game) {
        return game.status == GameStatus::PLAYING;
    });
}

} // namespace

std::string_view holdConfirmationName(HoldConfirmation confirmation)
{
    switch (confirmation) {
    case HoldConfirmation::ROUND_FINISHED:
        return "ROUND_FINISHED";
    case HoldConfirmation::NEXT_ROUND_NOT_STARTED:
        return "NEXT_ROUND_NOT_STARTED";
    case HoldConfirmation::PREPARE_NEW_PROPOSAL:
        return "PREPARE_NEW_PROPOSAL";
    }
    // Reached only for a value that is none of the three enumerators, such as one cast from an
    // integer; it keeps the function from ending without a return value.
    return "ROUND_FINISHED";
}

// Failures of check are logged here, once, under the same operation that its own records carry. An
// id passed in skips the search for a running event, so other running events do not matter in that
// case.
Result<RecoveryOutcome> EventRecovery::recover(const std::optional<std::string>& eventId) const
{
    CommandLog log(m_environment, "recovery");
    log.log(LogLevel::DEBUG,
            "recovery.requested",
            eventId ? Json{{"eventId", *eventId}} : Json::object());
    std::string id;
    if (eventId) {
        id = *eventId;
    } else {
        auto running = EventReader(m_environment).findRunningEvent();
        if (!running) {
            // Only the message is replaced. The code stays the same, so a caller can still tell
            // this case from other errors.
            if (running.error().code == ErrorCode::MULTIPLE_RUNNING_EVENTS)
                return Error::of(ErrorCode::MULTIPLE_RUNNING_EVENTS,
                                 "Multiple running Events require operator resolution.");
            return running.error();
        }
        if (!running->has_value())
            return RecoveryOutcome{
                RecoveryOutcome::Kind::NO_RUNNING_EVENT, std::nullopt, std::nullopt, std::nullopt};
        id = (*running)->id;
    }
    auto outcome = check(id, log.operation());
    if (!outcome)
        log.failed("recovery.failed", outcome.error(), Json{{"eventId", id}});
    return outcome;
}

Result<RecoveryOutcome> EventRecovery::check(const std::string& eventId,
                                             const diagnostics::OperationContext& operation) const
{
    const EventReader reader(m_environment);
    auto state = reader.openEvent(eventId, operation);
    if (!state)
        return state.error();
    if (state->event.status != domain::EventStatus::RUNNING)
        return RecoveryOutcome{
            RecoveryOutcome::Kind::NO_RUNNING_EVENT, std::move(*state), std::nullopt, std::nullopt};
    // There is no checkpoint to resume from, so hold builds an initial one and stores it as held.
    // The code below dereferences state->runtime and relies on this return.
    if (!state->runtime)
        return hold(*state, HoldReason::RECOVERY_REQUIRED, operation);

    std::optional<std::int64_t> repairedRevision;
    // One instant serves the assessment, the repair and the deadline tests, so a deadline cannot
    // pass between two of these decisions.
    const domain::Instant now = m_environment.now();
    // Only this hold reason is retried automatically. An event held for another reason skips the
    // block and is reported as held further down, until reconcileHeldEvent changes it.
    if (state->runtime->phase == RuntimePhase::HOLD
        && state->runtime->holdReason == HoldReason::RECOVERY_REQUIRED) {
        const auto assessment = assessRecovery(*state, now, DeadlineAssessment::REOPEN);
        m_environment.logger.log({LogLevel::INFO, "recovery", "recovery.assessed", operation, [&] {
                                      return Json{{"eventId", eventId},
                                                  {"revision", state->revision},
                                                  {"phase", "HOLD"},
                                                  {"blockers", blockersJson(assessment)}};
                                  }});
        const auto repaired = repairTimer(*state, assessment, now);
        const auto& stored = *state->runtime;
        // A repair is stored only if it changes the phase, the hold reason or the round start.
        // Without this test, each opening of an event that stays held would advance its revision
        // for nothing. A repair that differs only in other fields is not written.
        if (repaired
            && (repaired->phase != stored.phase || repaired->holdReason != stored.holdReason
                || repaired->roundStartedAt != stored.roundStartedAt)) {
            auto revision = storeRepair(*state, *repaired);
            if (!revision)
                return revision.error();
            repairedRevision = *revision;
            // This record reads the old phase through stored, which refers into state, so it has
            // to come before state is loaded again. The double dereference goes through the Result
            // and then the optional, which storeRepair fills whenever it succeeds.
            m_environment.logger.log(
                {LogLevel::INFO, "recovery", "recovery.repair_committed", operation, [&] {
                     return Json{{"eventId", eventId},
                                 {"action", "RETRY_RECOVERY"},
                                 {"revision", **revision},
                                 {"phase", domain::enumName(stored.phase)},
                                 {"nextPhase", domain::enumName(repaired->phase)},
                                 {"blockers", blockersJson(assessment)}};
                 }});
            // The repair advanced the revision. With the old state, a later hold would fail its
            // revision check with STALE_REVISION.
            state = reader.openEvent(eventId, operation);
            if (!state)
                return state.error();
        }
    }

    // Bound only now, because the reload above replaces the object it would have referred to.
    const auto& runtime = *state->runtime;
    RecoveryOutcome outcome;
    if (runtime.phase == RuntimePhase::HOLD) {
        outcome = outcomeOf(RecoveryOutcome::Kind::HOLD, *state);
        outcome.reason = std::string(
            domain::enumName(runtime.holdReason.value_or(HoldReason::RECOVERY_REQUIRED)));
        // Empty if this run stored no repair, even though the event is held; the current revision
        // is in the state.
        outcome.revision = repairedRevision;
        logEvaluated(*state, outcome, operation);
        return outcome;
    }

    auto organisations = organisationIds();
    if (!organisations)
        return organisations.error();
    // Captures state by reference, so a hold is always based on the latest loaded state and its
    // revision.
    const auto holdFor = [&](HoldReason reason) { return hold(*state, reason, operation); };
    // Records that do not fit together are held before any deadline is looked at, since a deadline
    // from such records would say little about the round.
    if (!isConsistentForReopen(*state, *organisations))
        return holdFor(HoldReason::RECOVERY_REQUIRED);

    if (runtime.phase == RuntimePhase::ROUND_PLAYING) {
        if (!runtime.playingEndsAt)
            return holdFor(HoldReason::RECOVERY_REQUIRED);
        // The end time is known to be present here. A missed end is tested before the pick, so no
        // next round is picked for an event that is about to be held.
        if (isMissedRoundEnd(runtime, now, DeadlineAssessment::REOPEN))
            return holdFor(HoldReason::MISSED_ROUND_END);
        if (!runtime.nextPickAt)
            return holdFor(HoldReason::RECOVERY_REQUIRED);
        // Runs the pick only if it is due, not yet completed and a callback was given. For
        // example, with nextPickAt at 20:10 and an empty nextPickCompletedAt, opening at 20:12
        // runs it, while opening at 20:09 does not.
        if (now >= *runtime.nextPickAt && !runtime.nextPickCompletedAt && m_pick) {
            if (auto picked = m_pick(eventId); !picked) {
                // A failed pick does not stop the recovery: it is logged as a warning and the
                // event is still resumed with the state loaded before the attempt.
                m_environment.logger.log(
                    {LogLevel::WARN, "recovery", "recovery.failed", operation, [&] {
                         return Json{
                             {"eventId", eventId},
                             {"reasonCode", std::string(errorCodeName(picked.error().code))}};
                     }});
            } else {
                // The outcome must carry the state as the pick left it. The runtime reference
                // above must not be used after this assignment.
                state = reader.openEvent(eventId, operation);
                if (!state)
                    return state.error();
            }
        }
    } else if (runtime.phase == RuntimePhase::CHANGEOVER) {
        if (!runtime.nextRoundStartsAt)
            return holdFor(HoldReason::RECOVERY_REQUIRED);
        if (isMissedRoundStart(
                runtime, state->event.configuration, now, DeadlineAssessment::REOPEN))
            return holdFor(HoldReason::MISSED_ROUND_START);
    }
    // Phases other than ROUND_PLAYING and CHANGEOVER arrive here with only the consistency check
    // behind them, as no deadline is tested for them.
    outcome = outcomeOf(RecoveryOutcome::Kind::RESUMED, *state);
    outcome.revision = repairedRevision;
    logEvaluated(*state, outcome, operation);
    return outcome;
}

// Stores the hold and builds the outcome from a fresh read. It is used both for an event that has
// a checkpoint and for one that has none.
Result<RecoveryOutcome> EventRecovery::hold(const EventState& state,
                                            HoldReason reason,
                                            const diagnostics::OperationContext& operation) const
{
    const auto& env = m_environment;
    const std::string& eventId = state.event.id;
    auto stored = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<std::int64_t>> {
            auto current = env.persistence.events.getRevision(eventId, tx);
            if (!current)
                return current.error();
            // Guards against a change made since the state was read. If it was read at revision 7
            // and 8 is stored now, nothing is written and the error carries both numbers.
            if (*current != state.revision)
                return Error::of(
                    ErrorCode::STALE_REVISION,
                    "The Event changed during recovery.",
                    Json{{"expectedRevision", state.revision}, {"actualRevision", *current}});
            const domain::Instant now = env.now();
            domain::RuntimeCheckpoint runtime;
            if (state.runtime) {
                runtime = *state.runtime;
            } else {
                auto fresh = initialRuntime(eventId, state.revision, now);
                if (!fresh)
                    return fresh.error();
                runtime = std::move(*fresh);
            }
            auto held = holdRuntime(runtime, reason, now);
            if (!held)
                return held.error();
            // An event already held this way keeps its revision, and the empty result tells the
            // caller that nothing was written. A checkpoint created just above has to be saved in
            // any case, because none is stored yet.
            if (!held->changed && state.runtime)
                return std::optional<std::int64_t>();
            auto next = advanceRevision(env, eventId, state.revision, tx);
            if (!next)
                return next.error();
            // The checkpoint carries the same revision as the event, so it must be set before the
            // save.
            held->runtime.revision = *next;
            if (auto saved = env.persistence.runtimeCheckpoints.save(held->runtime, tx); !saved)
                return saved.error();
            return std::optional<std::int64_t>(*next);
        },
        operation);
    if (!stored)
        return stored.error();
    // Read after the transaction, so that the returned state shows the hold and the new revision.
    auto reread = EventReader(env).openEvent(eventId, operation);
    if (!reread)
        return reread.error();
    auto outcome = outcomeOf(RecoveryOutcome::Kind::HOLD, std::move(*reread));
    outcome.reason = std::string(domain::enumName(reason));
    outcome.revision = *stored;
    logEvaluated(*outcome.state, outcome, operation);
    return outcome;
}

// Saves the repaired checkpoint under a new revision. On success the optional always has a value;
// its type matches the one check passes on in the outcome.
Result<std::optional<std::int64_t>>
EventRecovery::storeRepair(const EventState& state, const domain::RuntimeCheckpoint& repaired) const
{
    const auto& env = m_environment;
    return env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<std::int64_t>> {
            auto revision = requireRevision(env, state.event.id, state.revision, tx);
            if (!revision)
                return revision.error();
            auto next = advanceRevision(env, state.event.id, *revision, tx);
            if (!next)
                return next.error();
            // Works on a copy because the caller still compares and logs the repaired checkpoint
            // it passed in.
            auto runtime = repaired;
            runtime.revision = *next;
            runtime.updatedAt = env.now();
            if (auto saved = env.persistence.runtimeCheckpoints.save(runtime, tx); !saved)
                return saved.error();
            return std::optional<std::int64_t>(*next);
        },
        env.newOperation());
}

Result<std::vector<std::string>> EventRecovery::organisationIds() const
{
    auto organisations = m_environment.persistence.organisations.list();
    if (!organisations)
        return organisations.error();
    std::vector<std::string> ids;
    for (const auto& organisation : *organisations)
        ids.push_back(organisation.id);
    return ids;
}

// Called for held and resumed outcomes only. An event that is not running returns earlier, which
// is why two decision names are enough.
void EventRecovery::logEvaluated(const EventState& state,
                                 const RecoveryOutcome& outcome,
                                 const diagnostics::OperationContext& operation) const
{
    const bool held = outcome.kind == RecoveryOutcome::Kind::HOLD;
    m_environment.logger.log(
        {held ? LogLevel::WARN : LogLevel::INFO, "recovery", "recovery.evaluated", operation, [&] {
             Json context{{"eventId", state.event.id},
                          {"revision", state.revision},
                          {"pendingPresent", state.pendingProposal.has_value()},
                          {"decision", held ? "HOLD" : "RESUMED"},
                          {"reasonCode", optionalText(outcome.reason)}};
             // Proposal and runtime keys are added only when those parts exist, while
             // pendingPresent is there in both cases.
             if (state.pendingProposal) {
                 context["proposalId"] = state.pendingProposal->id;
                 context["pendingBaseRevision"] = state.pendingProposal->baseRevision;
             }
             if (const auto& runtime = state.runtime) {
                 context["phase"] = domain::enumName(runtime->phase);
                 context["roundNumber"] = runtime->roundNumber;
                 context["generationKey"] = optionalText(runtime->nextPickGenerationKey);
                 context["locked"] = runtime->nextRoundLockedAt.has_value();
                 context["autoStartPaused"] = runtime->autoStartPaused;
                 if (runtime->holdReason)
                     context["holdReason"] = domain::enumName(*runtime->holdReason);
             }
             return context;
         }});
}

// Reads and logs but stores nothing. It judges deadlines with DeadlineAssessment::OPERATOR,
// whereas check uses REOPEN, so the two can be given different blockers for the same records.
Result<RecoveryAssessment> EventRecovery::assess(const std::string& eventId) const
{
    auto state = EventReader(m_environment).openEvent(eventId);
    if (!state)
        return state.error();
    auto assessment = assessRecovery(*state, m_environment.now(), DeadlineAssessment::OPERATOR);
    m_environment.logger.log({LogLevel::INFO, "recovery", "recovery.assessed", {}, [&] {
                                  return Json{{"eventId", eventId},
                                              {"revision", state->revision},
                                              {"phase",
                                               assessment.phase
                                                   ? Json(domain::enumName(*assessment.phase))
                                                   : Json("MISSING")},
                                              {"blockers", blockersJson(assessment)}};
                              }});
    return assessment;
}

// Checks the actor, the revision, the hold and the confirmation, in that order, before the first
// write. All reads and writes share one transaction, so the game results, the proposals and the
// checkpoint belong to the same revision.
Result<std::int64_t> EventRecovery::reconcileHeldEvent(const HeldEventReconciliation& request) const
{
    const std::string& eventId = request.eventId;
    const std::int64_t expectedRevision = request.expectedRevision;
    const HoldConfirmation confirmation = request.confirmation;
    const auto& env = m_environment;
    CommandLog log(env, "recovery");
    const std::string confirmationName(holdConfirmationName(confirmation));
    log.log(LogLevel::DEBUG,
            "recovery.reconcile_requested",
            Json{{"eventId", eventId},
                 {"expectedRevision", expectedRevision},
                 {"confirmation", confirmationName}});

    // Carries what the final log records need out of the transaction, since the state itself is
    // local to the lambda.
    struct Reconciled
    {
        std::int64_t revision = 0;
        std::int64_t actualRevision = 0;
        domain::RuntimeCheckpoint before;
        domain::RuntimeCheckpoint after;
        std::vector<AppliedDisposition> applied;
    };
    // Filled in further inside the transaction, so a failure record shows as much as was known
    // when the request was refused.
    Json failureContext{{"eventId", eventId},
                        {"expectedRevision", expectedRevision},
                        {"confirmation", confirmationName}};
    auto done = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<Reconciled> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto found = findEvent(env, eventId, tx);
            if (!found)
                return found.error();
            if (!found->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            auto state = EventReader(env).openEventIn(eventId, tx);
            if (!state)
                return state.error();
            failureContext["actualRevision"] = state->revision;
            // The operator confirmed what the screen showed. If the event has moved on since, the
            // confirmation may concern another round and is turned down.
            if (state->revision != expectedRevision)
                return staleRevision(expectedRevision, state->revision);
            // The hold reason is part of the test because it is dereferenced right after it.
            const bool heldTimer = state->event.status == domain::EventStatus::RUNNING
                                   && state->event.mode == domain::EventMode::TIMER_BASED
                                   && state->runtime && state->runtime->phase == RuntimePhase::HOLD
                                   && state->runtime->holdReason;
            if (!heldTimer)
                return invalidState("The Event is not in a recoverable timer hold.");
            const auto& runtime = *state->runtime;
            const HoldReason reason = *runtime.holdReason;
            failureContext["holdReason"] = domain::enumName(reason);
            failureContext["roundNumber"] = runtime.roundNumber;
            failureContext["phase"] = domain::enumName(runtime.phase);
            if (!confirmationFits(reason, confirmation))
                return invalidState(
                    "This hold needs a different recovery action or further inspection.");
            // The hold came before any round was played: round number 0 and no round start. There
            // is no earlier round to change over from, so such an event gets a fresh checkpoint
            // instead of a changeover.
            const bool firstRound = domain::isProposalHold(reason) && runtime.roundNumber == 0
                                    && !runtime.roundStartedAt;
            const domain::Instant now = env.now();

            Reconciled result;
            // Copied before anything changes, so the final record can still name the old phase and
            // hold reason.
            result.before = runtime;
            result.actualRevision = state->revision;
            if (reason == HoldReason::MISSED_ROUND_END) {
                std::vector<const domain::Game*> playing;
                for (const auto& game : state->games) {
                    if (game.status == GameStatus::PLAYING)
                        playing.push_back(&game);
                }
                // The records must describe one complete round. Its end has passed and lies after
                // its start, at least one game is playing, every playing game started exactly with
                // the round, and no game started later. A round from 20:00 to 20:15 passes at
                // 20:40, but not if one playing game started at 20:03. The two presence tests come
                // first because the rest dereferences those times.
                const bool safe =
                    runtime.playingEndsAt && runtime.roundStartedAt && now >= *runtime.playingEndsAt
                    && *runtime.playingEndsAt > *runtime.roundStartedAt && !playing.empty()
                    && std::all_of(
                        playing.begin(),
                        playing.end(),
                        [&](const auto* game) { return game->startedAt == runtime.roundStartedAt; })
                    && !startedAfter(*state, *runtime.roundStartedAt);
                if (!safe)
                    return invalidState("The active round cannot be safely confirmed finished.");
                std::vector<std::string> players;
                for (const auto* game : playing) {
                    // Games end at the planned end of the round, not at the time of the
                    // confirmation: in the example above at 20:15, not 20:40. The same time is
                    // used for the players below.
                    auto finished = domain::finishGame(*game, *runtime.playingEndsAt);
                    if (!finished)
                        return finished.error();
                    if (auto saved = env.persistence.games.save(*finished, tx); !saved)
                        return saved.error();
                    for (const auto& team : game->teams)
                        players.insert(players.end(), team.playerIds.begin(), team.playerIds.end());
                }
                auto applied = ClubPlayerLifecycle(env).applyRoundCompletion(
                    eventId, players, *runtime.playingEndsAt, tx);
                if (!applied)
                    return applied.error();
                result.applied = std::move(*applied);
            } else {
                // Looks for signs that play went on after all. Any game in play refuses the
                // request. Before the first round, any game at all does so too; later, a missing
                // round start or a game started after the last round start does.
                const bool started = anyPlaying(*state) || (firstRound && !state->games.empty())
                                     || (!firstRound
                                         && (!runtime.roundStartedAt
                                             || startedAfter(*state, *runtime.roundStartedAt)));
                if (started)
                    return invalidState(
                        "The next round may have started; inspect the Event before recovery.");
            }

            // Tells whether a proposed round is waiting that can survive the reconciliation. It
            // decides below whether the pick counts as completed.
            bool pendingRound =
                state->pendingProposal && state->pendingProposal->round() != nullptr;
            if (confirmation == HoldConfirmation::PREPARE_NEW_PROPOSAL) {
                // Removes all pending proposals of the event, not just the one loaded with the
                // state, so none is left beside the new one.
                auto pending = env.persistence.pendingProposals.listByEvent(eventId, tx);
                if (!pending)
                    return pending.error();
                for (const auto& proposal : *pending) {
                    if (auto removed = env.persistence.pendingProposals.remove(proposal.id, tx);
                        !removed)
                        return removed.error();
                }
                pendingRound = false;
            }

            // Advanced once for the whole reconciliation, after the checks on the hold, and used
            // for both the checkpoint and the returned value.
            auto next = advanceRevision(env, eventId, state->revision, tx);
            if (!next)
                return next.error();
            domain::RuntimeCheckpoint after;
            if (firstRound) {
                auto fresh = initialRuntime(eventId, *next, now);
                if (!fresh)
                    return fresh.error();
                after = std::move(*fresh);
            } else {
                const auto& timer = state->event.configuration.timer;
                if (!timer)
                    return invalidState("A timer Event is required.");
                // The changeover starts anew from the confirmation, because the old deadline may
                // be long past. With 120 seconds, a confirmation at 20:40:00 gives a start at
                // 20:42:00.
                auto startsAt = deadlineAfter(now, timer->changeoverDurationSeconds);
                if (!startsAt)
                    return startsAt.error();
                // Starts from the held checkpoint, so the round number and the last round's times
                // stay as they were; only the fields set below change.
                after = runtime;
                after.phase = RuntimePhase::CHANGEOVER;
                after.holdReason.reset();
                // Set on every reconciled changeover, so that the new deadline comes with
                // automatic starting paused.
                after.autoStartPaused = true;
                after.nextRoundStartsAt = *startsAt;
                after.nextPickGenerationKey = nextPickGenerationKey(eventId, runtime.roundNumber);
                // Lock and completeness belonged to the changeover before the hold and would not
                // fit the new start time.
                after.nextRoundLockAt.reset();
                after.nextRoundLockedAt.reset();
                after.completeness.reset();
                // A waiting round keeps its completion time, or gets the current time if none was
                // recorded. Without one the field is emptied, as check takes a filled value to
                // mean that the pick is done.
                after.nextPickCompletedAt =
                    pendingRound ? std::optional(runtime.nextPickCompletedAt.value_or(now))
                                 : std::nullopt;
            }
            after.revision = *next;
            after.updatedAt = now;
            if (auto saved = env.persistence.runtimeCheckpoints.save(after, tx); !saved)
                return saved.error();
            result.revision = *next;
            result.after = std::move(after);
            return result;
        },
        log.operation());

    if (!done) {
        log.failed("recovery.reconcile_failed", done.error(), failureContext);
        return done.error();
    }
    // Logged only after the transaction succeeded, so no disposition is reported for a
    // reconciliation that failed. The list is empty unless a missed round end was reconciled.
    logAppliedDispositions(env, eventId, done->applied, done->revision, log.operation());
    log.log(LogLevel::INFO,
            "recovery.reconciled",
            Json{{"eventId", eventId},
                 {"expectedRevision", expectedRevision},
                 {"actualRevision", done->actualRevision},
                 {"confirmation", confirmationName},
                 {"holdReason",
                  done->before.holdReason ? Json(domain::enumName(*done->before.holdReason))
                                          : Json(nullptr)},
                 {"phase", domain::enumName(done->before.phase)},
                 {"roundNumber", done->after.roundNumber},
                 {"generationKey", optionalText(done->after.nextPickGenerationKey)},
                 {"locked", done->after.nextRoundLockedAt.has_value()},
                 {"autoStartPaused", done->after.autoStartPaused},
                 {"nextPhase", domain::enumName(done->after.phase)},
                 {"revision", done->revision}});
    return done->revision;
}

} // namespace qv::runtime
