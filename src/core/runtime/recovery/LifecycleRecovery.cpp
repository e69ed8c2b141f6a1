/*
 * Runs one operator recovery action against a running timer Event. `execute` drives an
 * `Execution`: `first` works inside one transaction, where it authorises, compares revisions,
 * assesses the records and stores what the action changes, then hands back a `FirstStep`.
 * `followUp` reads that step once the transaction is over and starts, generates or checks the next
 * round. An error in the second stage does not undo what the first one stored. Control of the
 * Event is asked for again around these stages, and log entries held back during the run are
 * committed at the end or discarded on failure.
 */
#include "LifecycleRecovery.h"

#include "runtime/ControlGuards.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/HeldBackLog.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/progression/TimerProgression.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "runtime/proposals/RoundDraftValidation.h"
#include "runtime/recovery/PhysicalConfirmation.h"

namespace qv::runtime {
namespace {

using diagnostics::LogLevel;
using domain::RuntimePhase;

// What follows the first transaction, outside it (matching, or a service with its own
// transaction).
enum class FollowUp
{
    // Everything the action needed was done in the first transaction, or nothing was needed.
    NONE,
    // The first transaction stores nothing for this one; it only checks the approval.
    START_ROUND,
    // Generation names the editing session that Finish Round Now stored, so it needs `session` to
    // be set.
    GENERATE_IN_SESSION,
    GENERATE_ROUND,
    // Chosen when a retry of preparation meets a timer that is past READY; TimerProgression does
    // the work.
    CUTOFF_CHECK
};

// Carries results out of the first transaction, for the follow-up and for the log entries written
// at the end.
struct FirstStep
{
    // Starts as the revision that was opened and moves on with each store in the first
    // transaction. Generation is asked to work from this value, not from the revision in the
    // request.
    std::int64_t revision = 0;
    FollowUp followUp = FollowUp::NONE;
    // Empty when the Event has no runtime checkpoint, which the log shows as MISSING.
    std::optional<RuntimePhase> beforePhase;
    std::optional<RuntimePhase> nextPhase;
    // The blockers found before the action changed anything; the blockers afterwards are in the
    // result's assessment.
    std::vector<std::string> blockers;
    std::int64_t finishedGames = 0;
    std::vector<AppliedDisposition> applied;
    // Finish Round Now: the round, its planned end, and the session it left open.
    std::int64_t roundNumber = 0;
    // Copied from the stored runtime, because the checkpoint written by Finish Round Now replaces
    // the planned end with the actual one.
    std::optional<domain::Instant> plannedEnd;
    domain::Instant finishedAt = 0;
    // The exact session that was stored. `generateInSession` compares it with the saved one before
    // closing it, and clears it here once closed.
    std::optional<domain::ProposalEditingState> session;
    bool sessionOpened = false;
    // Why the next round could not be prepared after Finish Round Now.
    std::optional<std::string> preparationReasonCode;
};

// A missing phase becomes a word instead of null, so a log entry tells a lost checkpoint apart
// from a real phase.
Json phaseJson(const std::optional<RuntimePhase>& phase)
{
    return phase ? Json(domain::enumName(*phase)) : Json("MISSING");
}

// Every refusal built here is RECOVERY_REQUIRED; the reasonCode in the details is what tells them
// apart.
Error unavailable(std::string message, const std::string& reason)
{
    return Error::of(
        ErrorCode::RECOVERY_REQUIRED, std::move(message), Json{{"reasonCode", reason}});
}

// False when there is no draft, when the draft holds no round, or when no key is given, so two
// missing values do not count as a match.
bool isRoundFor(const std::optional<domain::PendingProposal>& pending,
                const std::optional<std::string>& key)
{
    return pending && pending->round() != nullptr && key && pending->generationKey == *key;
}

// One run of the command; an aggregate so that it reads as the request it serves.
struct Execution
{

    // The checks run from cheapest claim to deepest: who asks, who controls, which revision, what
    // kind of Event, and only then whether the assessment offers the action. Nothing is written
    // before all of them pass.
    Result<FirstStep> first(const persistence::Transaction& tx) const
    {
        if (auto authorized = authorizeOperator(env, request.actorUserId, tx); !authorized)
            return authorized.error();
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        auto state = EventReader(env).openEventIn(request.eventId, tx);
        if (!state)
            return state.error();
        // The operator decided on what the screen showed. With 41 expected and 42 stored the
        // action is refused, because the choice was made on older records.
        if (state->revision != request.expectedRevision)
            return staleRevision(request.expectedRevision, state->revision);
        if (state->event.status != domain::EventStatus::RUNNING
            || state->event.mode != domain::EventMode::TIMER_BASED
            || !state->event.configuration.timer)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             "A running timer Event is required.");
        // One instant serves the assessment and every change in this transaction, so a deadline
        // cannot pass between judging the records and writing them.
        const domain::Instant now = env.now();
        const auto assessment = assessRecovery(*state, now, DeadlineAssessment::OPERATOR);
        // Held back, because a refusal further down discards it along with the other entries of
        // this run.
        held.add(LogLevel::INFO,
                 "recovery",
                 "recovery.assessed",
                 Json{{"eventId", request.eventId},
                      {"revision", state->revision},
                      {"phase", phaseJson(assessment.phase)},
                      {"blockers", assessment.blockers}});
        // The same availability the operator is shown decides here, so an action that was offered
        // earlier but no longer applies is refused with its current reason.
        const auto& availability = assessment.action(request.action);
        if (!availability.available)
            return unavailable("This action is unavailable for the current Event state.",
                               availability.reasonCode.value_or("RECOVERY_REQUIRED"));

        FirstStep step;
        step.revision = state->revision;
        step.beforePhase = assessment.phase;
        step.nextPhase = assessment.phase;
        step.blockers = assessment.blockers;
        if (request.action == RecoveryAction::START_NEXT_ROUND_NOW) {
            const auto& runtime = state->runtime;
            // An approval counts only for the draft it was given to. If draft A was approved and
            // draft B is now pending, the ids differ and the start is refused.
            const bool approved =
                runtime && state->pendingProposal && hasApprovedFullRound(*runtime)
                && runtime->completeness->approvedProposalId == state->pendingProposal->id;
            if (!approved)
                return Error::of(ErrorCode::PROPOSAL_INVALID,
                                 "Approve the next proposal before starting it.",
                                 Json{{"reasonCode", "PROPOSAL_APPROVAL_REQUIRED"}});
            // The round start is a service with its own transaction, so this one ends without a
            // store and the revision stays as opened.
            step.followUp = FollowUp::START_ROUND;
            return step;
        }
        if (request.action == RecoveryAction::FINISH_ROUND_NOW)
            return finishRoundNow(*state, now, step, tx);
        return repair(*state, assessment, now, step, tx);
    }

    // Cheap enough to repeat: it looks at the request's mode and callback and at no record.
    Result<void> checkControl() const
    {
        return requireControl(request.controllerMode, request.controllerStillActive);
    }

    // Finish Round Now: the games end at this instant, and the next round is edited and started
    // on approval; nothing starts by itself.
    Result<FirstStep> finishRoundNow(const EventState& state,
                                     domain::Instant now,
                                     FirstStep step,
                                     const persistence::Transaction& tx) const
    {
        // The action is offered only in ROUND_PLAYING, and a phase exists only with a runtime, so
        // the optional holds a value here.
        const auto& stored = *state.runtime;
        if (stored.phase != RuntimePhase::ROUND_PLAYING)
            return unavailable("This action is unavailable for the current Event state.",
                               "NO_ACTIVE_ROUND");
        // The key ties drafts to the round that follows this one. A stored key wins; otherwise it
        // is derived from the Event and the round number.
        const std::string key = stored.nextPickGenerationKey.value_or(
            nextPickGenerationKey(state.event.id, stored.roundNumber));
        domain::ProposalEditingState session;
        // A session that is already open is taken over with its id and owner. `sessionOpened` then
        // stays false and no second "editing entered" entry is logged.
        if (stored.proposalEditing) {
            session = *stored.proposalEditing;
        } else {
            auto id = env.newId();
            if (!id)
                return id.error();
            session.sessionId = std::move(*id);
            session.generationKey = key;
            session.actorUserId = request.actorUserId;
            session.entrySource = domain::EditingEntrySource::FINISH_ROUND;
            session.enteredAt = now;
            session.status = domain::ProposalEditingStatus::EDITING;
            step.sessionOpened = true;
        }
        // Set on a reused session too, since after this action the approval is what starts the
        // next round.
        session.startOnApproval = true;

        // With a session open the pending proposal is left alone; approval validates it.
        auto finish = finishRound(env, state, now, Revalidate::NO, tx);
        if (!finish)
            return finish.error();
        // Starts from the stored checkpoint so that fields not named below, such as the round
        // number, survive.
        domain::RuntimeCheckpoint after = stored;
        after.phase = RuntimePhase::CHANGEOVER;
        after.nextPickGenerationKey = key;
        // Play ends and the next start falls due at the same instant. With a planned end of 20:15
        // and the action at 20:10, both become 20:10 and no changeover time is added.
        after.playingEndsAt = now;
        after.nextRoundStartsAt = now;
        after.proposalEditing = session;
        // The lock and the completeness, with any approval in it, are dropped, so the next round
        // has to be approved again from the session.
        after.nextRoundLockedAt.reset();
        after.completeness.reset();
        after.holdReason.reset();
        after.pausedAt.reset();
        after.pausedFromPhase.reset();
        // Asked again right before the store, because control can be lost while the games are
        // being finished. An error here ends the transaction with that error.
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        // The store names the revision that was read, and the revision it answers becomes the base
        // of any generation that follows.
        auto next = storeAtNextRevision(env, state.event.id, state.revision, after, tx);
        if (!next)
            return next.error();

        step.revision = *next;
        step.nextPhase = after.phase;
        step.finishedGames = finish->finishedGames;
        step.applied = std::move(finish->applied);
        step.roundNumber = stored.roundNumber;
        step.plannedEnd = stored.playingEndsAt;
        step.finishedAt = now;
        step.session = session;
        // A draft that already carries this key stays for editing and needs no follow-up. A
        // missing draft, or one for another key, is generated after the transaction.
        if (!isRoundFor(state.pendingProposal, key))
            step.followUp = FollowUp::GENERATE_IN_SESSION;
        return step;
    }

    // Every other action repairs the timer from the saved games first.
    Result<FirstStep> repair(const EventState& state,
                             const RecoveryAssessment& assessment,
                             domain::Instant now,
                             FirstStep step,
                             const persistence::Transaction& tx) const
    {
        // Empty when the repair action is not offered or when no valid checkpoint can be worked
        // out from the records.
        const auto repaired = repairTimer(state, assessment, now);
        if (!repaired) {
            // A retry that finds nothing to repair still succeeds. The caller gets a fresh
            // assessment and the revision is left as it was.
            if (request.action == RecoveryAction::RETRY_RECOVERY)
                return step;
            // The first blocker is the structural one when there is one, because the assessment
            // moves it to the front.
            return unavailable("The timer cannot be repaired safely.",
                               assessment.blockers.empty() ? std::string("RECOVERY_REQUIRED")
                                                           : assessment.blockers.front());
        }
        // The confirmation builds on the repaired copy, not on the stored runtime, so both changes
        // go out in a single store.
        domain::RuntimeCheckpoint after = *repaired;
        if (request.action == RecoveryAction::CONFIRM_ROUND_FINISHED
            || request.action == RecoveryAction::CONFIRM_NEXT_ROUND_NOT_STARTED) {
            const auto confirmation = request.action == RecoveryAction::CONFIRM_ROUND_FINISHED
                                          ? Confirmation::ROUND_FINISHED
                                          : Confirmation::NEXT_ROUND_NOT_STARTED;
            auto confirmed = PhysicalConfirmation(env).apply(
                state, assessment, after, confirmation, now, false, tx);
            if (!confirmed)
                return confirmed.error();
            // Replaces the plain repair: the confirmed runtime is in CHANGEOVER even if the repair
            // had settled on HOLD.
            after = std::move(confirmed->runtime);
            step.finishedGames = confirmed->finishedGames;
            step.applied = std::move(confirmed->applied);
        }
        // A repair that changes nothing is not stored, so repeating the action on a healthy timer
        // does not raise the revision and make other screens stale.
        if (after != *state.runtime) {
            if (auto controlled = checkControl(); !controlled)
                return controlled.error();
            auto next = storeAtNextRevision(env, state.event.id, state.revision, after, tx);
            if (!next)
                return next.error();
            step.revision = *next;
        }
        step.nextPhase = after.phase;
        // Runs after the store and gets the repaired runtime, but `state` is still the one read at
        // the start of the transaction.
        if (request.action == RecoveryAction::RETRY_PREPARATION)
            return preparation(state, after, step, tx);
        return step;
    }

    // Decides what preparing again means: before the first round a draft is generated or checked
    // again, later on the timer's own preparation takes over. The repair has been stored by now if
    // there was one.
    Result<FirstStep> preparation(const EventState& state,
                                  const domain::RuntimeCheckpoint& runtime,
                                  FirstStep step,
                                  const persistence::Transaction& tx) const
    {
        // A pause taken in READY counts as READY, since the phase to return to is what matters.
        const bool ready = runtime.phase == RuntimePhase::READY
                           || (runtime.phase == RuntimePhase::PAUSED
                               && runtime.pausedFromPhase == RuntimePhase::READY);
        const auto& pending = state.pendingProposal;
        // In READY the key is not compared. Later a draft whose key differs from the runtime's is
        // for another round, and a runtime without a key matches no draft.
        const bool otherKey =
            !ready && pending && pending->generationKey != runtime.nextPickGenerationKey;
        // The draft may hold the operator's own edits, so it is refused here rather than
        // overwritten by a new generation.
        if (pending && (pending->round() == nullptr || otherKey))
            return Error::of(ErrorCode::PROPOSAL_STALE,
                             "The saved draft needs explicit editing or rebuilding.",
                             Json{{"reasonCode", "STALE_PROPOSAL"}});
        if (!ready) {
            // Left to the follow-up, which runs it once this transaction is over, whether or not a
            // matching draft exists.
            step.followUp = FollowUp::CUTOFF_CHECK;
            return step;
        }
        if (!pending) {
            step.followUp = FollowUp::GENERATE_ROUND;
            return step;
        }
        // The first round's draft: checked against the night as it is now and stored again.
        auto current = EventReader(env).openEventIn(state.event.id, tx);
        // Read again because the repair may have stored a new revision in this same transaction,
        // and the draft must be checked against that one.
        if (!current)
            return current.error();
        if (auto valid =
                RoundDraftValidation(env, executor).validate(*current, *pending, operation);
            !valid)
            return valid.error();
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        domain::PendingProposal kept = *pending;
        // The draft is based on the revision just read and the store below moves the Event past
        // it. With 8 read, the draft says 8 and the Event becomes 9, which the assessment accepts:
        // a draft is stale when its base plus one exceeds the Event's revision.
        kept.baseRevision = current->revision;
        if (auto saved = env.persistence.pendingProposals.save(kept, tx); !saved)
            return saved.error();
        // Stores the runtime unchanged, purely to move the revision on after the draft was saved.
        auto next =
            storeAtNextRevision(env, state.event.id, current->revision, *current->runtime, tx);
        if (!next)
            return next.error();
        step.revision = *next;
        return step;
    }

    // The step after the first transaction; answers an error that fails the action.
    Result<void> followUp(FirstStep& step) const
    {
        switch (step.followUp) {
        case FollowUp::NONE:
            return success();
        case FollowUp::START_ROUND:
            return startRound();
        case FollowUp::GENERATE_ROUND: {
            // Time has passed since the first transaction, so control is confirmed before matching
            // begins.
            if (auto controlled = checkControl(); !controlled)
                return controlled.error();
            // Uses the revision the first transaction left, which can be later than the one
            // requested if the timer was repaired.
            GenerationRequest generation{
                request.actorUserId, request.eventId, step.revision, {}, {}, &operation};
            auto generated = ProposalGeneration(env, executor, control).generateRound(generation);
            if (!generated)
                return generated.error();
            // A draft is already generated at this point; losing control now reports the failure
            // but does not take the draft back.
            return checkControl();
        }
        case FollowUp::CUTOFF_CHECK: {
            if (auto controlled = checkControl(); !controlled)
                return controlled.error();
            // Called with the Event id alone, so it works from the records as it finds them, not
            // from this step's revision.
            auto checked = TimerProgression(env, executor, control)
                               .retryPreparation(request.eventId, &operation);
            if (!checked)
                return checked.error();
            return checkControl();
        }
        case FollowUp::GENERATE_IN_SESSION:
            return generateInSession(step);
        }
        // Every listed value has returned above; this covers the path the compiler sees after the
        // switch.
        return success();
    }

    // The acceptance can answer without an error and still not have started the round, so its
    // status is examined as well.
    Result<void> startRound() const
    {
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        auto started =
            RoundAcceptance(env, &executor, control)
                .accept(RoundStartRequest{request.actorUserId, request.eventId, &operation});
        if (!started)
            return started.error();
        // The most specific reason wins: the reason code, then the hold reason, then the skip
        // reason, and RECOVERY_REQUIRED if none is given.
        if (started->status != RoundStartStatus::STARTED) {
            std::string reason = started->reasonCode.value_or(
                started->holdReason ? std::string(domain::enumName(*started->holdReason))
                                    : started->skipReason.value_or("RECOVERY_REQUIRED"));
            return unavailable("The approved round could not start.", reason);
        }
        return checkControl();
    }

    // Finish Round Now without a draft for the next round: one is generated inside the session.
    // When matching cannot make one the round stays finished, the session closes and the
    // automatic start is held, so the operator prepares the round from the board.
    Result<void> generateInSession(FirstStep& step) const
    {
        // The round is already finished and stored here; a failure from now on leaves it finished.
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        // The session id and key are those stored with the finished round, which presents this
        // generation as coming from inside that session.
        GenerationRequest generation{
            request.actorUserId,
            request.eventId,
            step.revision,
            {},
            EditingCaller{step.session->sessionId, step.session->generationKey},
            &operation};
        auto generated = ProposalGeneration(env, executor, control).generateRound(generation);
        if (generated)
            return checkControl();
        // The reasonCode in the details says more than the general code of the error, so it is
        // preferred when present.
        const std::string reason = generated.error().details.contains("reasonCode")
                                       ? generated.error().details["reasonCode"].get<std::string>()
                                       : services::reasonCodeOf(generated.error());
        // Closing the session is another write, and matching may have taken a while.
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        // A second transaction, since the first is long over. It reads the Event afresh and stores
        // against the revision it finds.
        auto closed = env.persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<std::int64_t> {
                auto state = EventReader(env).openEventIn(request.eventId, tx);
                if (!state)
                    return state.error();
                // The whole session is compared, not just its id. If it was changed or closed in
                // the meantime, it is left alone and the action fails as stale; other changes to
                // the Event do not stop the closing.
                if (!state->runtime || state->runtime->proposalEditing != step.session)
                    return Error::of(ErrorCode::STALE_REVISION, "The Event revision has changed.");
                auto after = *state->runtime;
                after.proposalEditing.reset();
                // The next start is already due, because finishing set it to that instant. Without
                // this hold the timer would be free to act on it as soon as the session is gone.
                after.autoStartPaused = true;
                return storeAtNextRevision(env, request.eventId, state->revision, after, tx);
            },
            operation);
        if (!closed)
            return closed.error();
        // With the session cleared, `execute` does not log an editing session that no longer
        // exists.
        step.session.reset();
        step.sessionOpened = false;
        step.preparationReasonCode = reason;
        // Success on purpose: the round was finished as asked, and the reason for the missing
        // draft goes into the committed log entry.
        return success();
    }

    // These are references to objects of the caller, so an Execution must not outlive the
    // `execute` call that builds it.
    const services::ServiceEnvironment& env;
    MatchingExecutor& executor;
    const EventControlCheck& control;
    const RecoveryActionRequest& request;
    // The methods are const, yet they can add entries, because constness does not reach through a
    // reference member.
    HeldBackLog& held;
    const diagnostics::OperationContext& operation;
};

} // namespace

// Changes no record. It assesses with the operator's deadlines, as `execute` does, so what is
// shown matches what will be accepted.
Result<RecoveryAssessment>
LifecycleRecovery::assess(const std::string& eventId,
                          const diagnostics::OperationContext* parent) const
{
    CommandLog log(m_environment, "recovery", parent);
    auto state = EventReader(m_environment).openEvent(eventId, log.operation());
    if (!state)
        return state.error();
    auto assessment = assessRecovery(*state, m_environment.now(), DeadlineAssessment::OPERATOR);
    // Logged directly, not held back, since no later step can fail and make the entry untrue.
    log.log(LogLevel::INFO,
            "recovery.assessed",
            Json{{"eventId", eventId},
                 {"revision", state->revision},
                 {"phase", phaseJson(assessment.phase)},
                 {"blockers", assessment.blockers}});
    return assessment;
}

// Order matters: control, first transaction, control, follow-up, a fresh read, and the log last.
// The answer describes the records after all of it.
Result<RecoveryActionResult> LifecycleRecovery::execute(const RecoveryActionRequest& request) const
{
    const auto& env = m_environment;
    CommandLog log(env, "recovery", request.parent);
    HeldBackLog held(env, log.operation());
    const std::string action(recoveryActionName(request.action));
    const Json requested{{"eventId", request.eventId},
                         {"actorUserId", request.actorUserId},
                         {"action", action},
                         {"expectedRevision", request.expectedRevision}};
    held.add(LogLevel::DEBUG, "recovery", "recovery.repair_requested", requested);
    // Initialised by position, so the order here must follow the order of the members in
    // Execution.
    const Execution execution{env, m_executor, m_control, request, held, log.operation()};

    // The single way out on errors. It drops the held entries first, so the log shows the failure
    // and not steps that look as if they had been completed.
    const auto fail = [&](const Error& error) -> Error {
        Error failure = storageFaultAs(
            error, "Recovery could not be committed; the previous Event is preserved.");
        held.discard();
        log.failed("recovery.repair_failed", failure, requested);
        return failure;
    };

    // Refuses an observer before a transaction is opened.
    if (auto controlled = execution.checkControl(); !controlled)
        return fail(controlled.error());
    auto step = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) { return execution.first(tx); }, log.operation());
    if (!step)
        return fail(step.error());
    // The first stage is stored by now. A refusal from here on reports an error although the
    // revision may already have moved.
    if (auto controlled = execution.checkControl(); !controlled)
        return fail(controlled.error());
    if (auto followed = execution.followUp(*step); !followed)
        return fail(followed.error());

    // Read again because follow-ups store through their own services, so neither the step's
    // revision nor its phase need be the latest.
    auto state = EventReader(env).openEvent(request.eventId, log.operation());
    if (!state)
        return fail(state.error());
    RecoveryActionResult result;
    result.revision = state->revision;
    // Judged by revision alone: 12 requested and 12 now means unchanged, 14 now means changed.
    result.changed = state->revision != request.expectedRevision;
    result.assessment = assessRecovery(*state, env.now(), DeadlineAssessment::OPERATOR);

    // Logged only now, with the final revision, after nothing more can fail.
    if (!step->applied.empty())
        logAppliedDispositions(
            env, request.eventId, step->applied, result.revision, log.operation());
    // Only this action fills in the round number, the planned end and the finish time of the step.
    if (request.action == RecoveryAction::FINISH_ROUND_NOW) {
        held.add(LogLevel::INFO,
                 "round",
                 "round.finished",
                 Json{{"eventId", request.eventId},
                      {"phase", "CHANGEOVER"},
                      {"roundNumber", step->roundNumber},
                      {"revision", step->revision},
                      {"gameCount", step->finishedGames},
                      {"finishType", "MANUAL_EARLY"},
                      {"plannedEndsAt", step->plannedEnd ? Json(*step->plannedEnd) : Json(nullptr)},
                      {"finishedAt", step->finishedAt}});
        // Skipped for a session that was already open and for one closed again because matching
        // found no round.
        if (step->sessionOpened && step->session)
            held.add(LogLevel::INFO,
                     "matching",
                     "proposal.editing_entered",
                     Json{{"eventId", request.eventId},
                          {"actorUserId", request.actorUserId},
                          {"roundNumber", step->roundNumber},
                          {"editingSessionId", step->session->sessionId},
                          {"generationKey", step->session->generationKey},
                          {"entrySource", "FINISH_ROUND"},
                          {"enteredAt", step->session->enteredAt},
                          {"editingStatus", "EDITING"},
                          {"beforeRevision", request.expectedRevision},
                          {"afterRevision", result.revision},
                          {"beforePhase", "ROUND_PLAYING"},
                          {"afterPhase", "CHANGEOVER"}});
    }
    Json committed = requested;
    // The entry repeats the request and adds the outcome: the phase and blockers from before, the
    // next phase from the fresh assessment.
    committed["revision"] = result.revision;
    committed["phase"] = phaseJson(step->beforePhase);
    committed["nextPhase"] = phaseJson(result.assessment.phase);
    committed["blockers"] = step->blockers;
    committed["finishedGameCount"] = step->finishedGames;
    committed["dispositionCount"] = step->applied.size();
    if (request.action == RecoveryAction::CONFIRM_ROUND_FINISHED)
        committed["confirmation"] = "ROUND_FINISHED";
    else if (request.action == RecoveryAction::CONFIRM_NEXT_ROUND_NOT_STARTED)
        committed["confirmation"] = "NEXT_ROUND_NOT_STARTED";
    // Marks a finish that succeeded while the preparation of the next round did not.
    if (step->preparationReasonCode)
        committed["preparationReasonCode"] = *step->preparationReasonCode;
    held.add(LogLevel::INFO, "recovery", "recovery.repair_committed", std::move(committed));
    // The last act of a successful run; every earlier return has gone through `fail`, which
    // discards these entries.
    held.commit();
    return result;
}

} // namespace qv::runtime
