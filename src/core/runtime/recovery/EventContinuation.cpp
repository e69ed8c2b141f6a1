/*
 * Takes one continue request from a read of the event to a timer that can go on, or to a status
 * telling what the operator must do first. Control flows from run, which authorizes, reads and
 * checks the revision, to continueFromRead, which repairs, confirms and resumes the timer, and
 * then to prepare, which gets the next round ready. The steps share the event in state: a step
 * that writes does so in its own transaction and then reads the event again, so the following step
 * works from the new revision. The order matters, because the later steps depend on a repaired,
 * confirmed and running timer.
 */
#include "EventContinuation.h"

#include "runtime/ControlGuards.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/HeldBackLog.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/ProposalRules.h"
#include "runtime/proposals/RoundCompletion.h"
#include "runtime/proposals/RoundDraftValidation.h"

namespace qv::runtime {
namespace {

using diagnostics::LogLevel;
using domain::RuntimeCheckpoint;
using domain::RuntimePhase;

// What the next round is at the moment continuation starts preparing it; any nested step that
// moves one of these was not ours.
struct Upcoming
{
    // Stays 0, with the other fields at their defaults, when the event has no runtime.
    std::int64_t roundNumber = 0;
    std::optional<std::string> key;
    RuntimePhase phase = RuntimePhase::READY;
    std::optional<domain::Instant> roundStartedAt;
    std::optional<domain::Instant> playingEndsAt;
    std::optional<domain::Instant> nextRoundStartsAt;
    bool autoStartPaused = false;
    std::optional<domain::ProposalEditingState> editing;
    std::optional<std::string> proposalId;

    // The defaulted comparison covers all the fields, so a field added to this struct becomes part
    // of the test in checkUpcoming without further code.
    friend bool operator==(const Upcoming&, const Upcoming&) = default;
};

// Copies the values instead of pointing into the state, because reload replaces the state while
// the copy must keep what was there before.
Upcoming upcomingOf(const EventState& state)
{
    Upcoming upcoming;
    if (const auto& runtime = state.runtime) {
        upcoming.roundNumber = runtime->roundNumber;
        upcoming.key = runtime->nextPickGenerationKey;
        upcoming.phase = runtime->phase;
        upcoming.roundStartedAt = runtime->roundStartedAt;
        upcoming.playingEndsAt = runtime->playingEndsAt;
        upcoming.nextRoundStartsAt = runtime->nextRoundStartsAt;
        upcoming.autoStartPaused = runtime->autoStartPaused;
        upcoming.editing = runtime->proposalEditing;
    }
    if (state.pendingProposal)
        upcoming.proposalId = state.pendingProposal->id;
    return upcoming;
}

// Answers a block only if it was recorded for the generation key the runtime has now. With a block
// recorded for key "a" and a runtime at key "b", the answer is empty, so a block from an earlier
// round does not count for this one.
std::optional<std::string> storedBlock(const RuntimeCheckpoint& runtime)
{
    if (runtime.completeness && runtime.nextPickGenerationKey
        && runtime.completeness->generationKey == *runtime.nextPickGenerationKey)
        return runtime.completeness->blockedReason;
    return std::nullopt;
}

// These three codes decide between two endings in nestedFailure: they become NEEDS_ASSIGNMENTS,
// which the operator can act on, while other codes fail the whole command.
bool isProposalFailure(const Error& error)
{
    return error.code == ErrorCode::PROPOSAL_INVALID || error.code == ErrorCode::PROPOSAL_STALE
           || error.code == ErrorCode::PENDING_PROPOSAL_NOT_FOUND;
}

// Prefers the specific reason in the error's details and falls back to the name of the error code.
// The type is tested before the value is read, so details of another shape lead to the fallback.
std::string reasonOf(const Error& error)
{
    if (error.details.is_object() && error.details.contains("reasonCode")
        && error.details["reasonCode"].is_string())
        return error.details["reasonCode"].get<std::string>();
    return std::string(error.codeName());
}

// Ends the continuation early with its outcome (not a failure).
struct Finished
{
    ContinuationStatus status;
};

// One run of the command; an aggregate so that it reads as the request it serves.
struct Continuation
{

    // Asked before a write starts and again inside its transaction just before the checkpoint is
    // saved, so that control lost in between ends the step with an error instead of a saved timer.
    Result<void> checkControl() const
    {
        return requireControl(request.controllerMode, request.controllerStillActive);
    }

    // Steps 1 to 18: answers the outcome's status, or the failure.
    Result<ContinuationStatus> run()
    {
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        // Authorization and reading share one transaction, so the event is read under the same
        // view of the data in which the operator was found to be allowed.
        auto read = env.persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<EventState> {
                if (auto authorized = authorizeOperator(env, request.actorUserId, tx); !authorized)
                    return authorized.error();
                return EventReader(env).openEventIn(request.eventId, tx);
            },
            operation);
        if (!read)
            return read.error();
        state = std::move(*read);
        // The request's revision is compared just this once. Later checks compare with
        // state.revision, since the command's own writes move it: a request for 12 whose repair is
        // stored as 13 must find 13 at the next write.
        if (state.revision != request.expectedRevision)
            return Error::of(ErrorCode::STALE_REVISION,
                             "The Event changed. Review its current status before continuing.",
                             Json{{"expectedRevision", request.expectedRevision},
                                  {"actualRevision", state.revision},
                                  {"assessment",
                                   continuationAssessmentToJson(assessContinuation(
                                       state, env.now(), DeadlineAssessment::OPERATOR))}});
        // The timer configuration is tested here because prepare dereferences it for the automatic
        // start and the changeover length without testing again.
        const auto& timer = state.event.configuration.timer;
        if (state.event.status != domain::EventStatus::RUNNING
            || state.event.mode != domain::EventMode::TIMER_BASED || !timer || !state.isClubNight())
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             "A running timer Club Event is required.");
        // Kept for the log entries, which report the phase from before the command. It is also how
        // continueEvent can tell whether the run got past these checks.
        before = state;

        auto outcome = continueFromRead();
        if (!outcome)
            return outcome.error();
        return *outcome;
    }

    Result<ContinuationStatus> continueFromRead()
    {
        const domain::Instant now = env.now();
        // The assessment and the repair below use the same instant, so a deadline cannot pass
        // between judging the timer and repairing it.
        auto records = assessRecovery(state, now, DeadlineAssessment::OPERATOR);
        auto assessment = continuationFrom(state, records);

        // 4, 5: a held or unclear timer is repaired from the saved games, or left for inspection.
        const bool inspect = assessment.step == ContinuationStep::INSPECT_RECORDS;
        // Ends before the first write, so an event that cannot be repaired keeps its revision.
        if (inspect && !records.action(RecoveryAction::REPAIR_TIMER_STATE).available)
            return ContinuationStatus::NEEDS_INSPECTION;
        // Must be noted before the repair is stored, because store reloads the state and the old
        // runtime is gone then. The value is used again in prepare, where an earlier block means
        // that a fresh changeover is owed.
        hadBlock = state.runtime && isCompletenessBlocked(*state.runtime);
        if ((state.runtime && state.runtime->phase == RuntimePhase::HOLD) || inspect) {
            auto repaired = repairTimer(state, records, now);
            if (!repaired)
                return ContinuationStatus::NEEDS_INSPECTION;
            // A true hadBlock implies that a runtime exists, so it can be dereferenced here. A
            // timer that is still on hold after the repair does not get the block carried over.
            if (hadBlock && repaired->phase != RuntimePhase::HOLD)
                carryBlock(*state.runtime, *repaired);
            if (auto stored = store(*repaired); !stored)
                return stored.error();
            // The repair changed the timer, so the question to ask the operator has to come from a
            // new assessment and not from the one that led to the repair.
            records = assessRecovery(state, env.now(), DeadlineAssessment::OPERATOR);
            assessment = continuationFrom(state, records);
        }

        // 6: the one physical question.
        std::optional<Confirmation> required;
        if (assessment.step == ContinuationStep::CONFIRM_FINISHED)
            required = Confirmation::ROUND_FINISHED;
        else if (assessment.step == ContinuationStep::CONFIRM_NOT_STARTED)
            required = Confirmation::NEXT_ROUND_NOT_STARTED;
        // Also refuses a confirmation when none is required, since a given value differs from an
        // empty optional. If the night needs NEXT_ROUND_NOT_STARTED, a request with ROUND_FINISHED
        // ends here and is not applied to the wrong boundary.
        if (request.confirmation && request.confirmation != required)
            return Error::of(ErrorCode::RECOVERY_REQUIRED,
                             "This confirmation does not match the current Event boundary.",
                             Json{{"assessment", continuationAssessmentToJson(assessment)}});
        if (required && !request.confirmation)
            return ContinuationStatus::NEEDS_CONFIRMATION;
        if (required) {
            if (auto confirmed = confirm(*required); !confirmed)
                return confirmed.error();
        }

        // 7: a paused timer is resumed before the assignments are looked at.
        if (state.runtime->phase == RuntimePhase::PAUSED) {
            auto resumed = resumeRuntime(*state.runtime, env.now());
            if (!resumed)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, resumed.error().message);
            if (auto stored = store(resumed->runtime); !stored)
                return stored.error();
        }

        // 8 onwards: the upcoming round as it is now must stay ours.
        noted = upcomingOf(state);
        auto prepared = prepare();
        if (!prepared)
            return prepared.error();
        return *prepared;
    }

    Result<ContinuationStatus> prepare()
    {
        const auto& runtime = *state.runtime;
        // An open edit is left as it is: neither generation nor completion runs while the proposal
        // is being edited.
        if (runtime.proposalEditing)
            return needsAssignments("PROPOSAL_EDITING");
        // After a confirmation or a block, the stored start time no longer gives the players a
        // real changeover, so step 17 replaces it even if it still lies ahead.
        const bool freshChangeoverOwed = confirmationApplied || hadBlock;
        auto assessment = assessContinuation(state, env.now(), DeadlineAssessment::OPERATOR);
        const bool configuredOn = state.event.configuration.timer->autoStart;

        // Nothing has to be prepared yet, so just a leftover pause of the automatic start is
        // lifted. If the configuration has automatic start off, the flag is left alone, and the
        // timer is not written.
        if (assessment.assignments == ContinuationAssignments::NOT_DUE) {
            if (runtime.autoStartPaused && configuredOn) {
                auto released = runtime;
                released.autoStartPaused = false;
                if (auto stored = store(released); !stored)
                    return stored.error();
            }
            return ContinuationStatus::RUNNING;
        }

        const bool ready = runtime.phase == RuntimePhase::READY;
        const auto& pending = state.pendingProposal;
        // A pending proposal is usable if it holds a round and was made for the runtime's current
        // key. With the proposal at key "a" and the runtime at key "b" it is stale. In READY the
        // keys are not compared.
        if (pending
            && (pending->round() == nullptr
                || (!ready && pending->generationKey != runtime.nextPickGenerationKey)))
            return needsAssignments("STALE_PROPOSAL");
        if (!pending) {
            if (auto controlled = checkControl(); !controlled)
                return controlled.error();
            GenerationRequest generation{
                request.actorUserId, request.eventId, state.revision, {}, {}, &operation};
            auto generated = ProposalGeneration(env, executor, control).generateRound(generation);
            if (!generated)
                return nestedFailure(generated.error());
            if (auto reread = reload(); !reread)
                return reread.error();
            // The new proposal is the command's own work, so its id is taken into the baseline
            // before comparing. Without this, checkUpcoming would report the generation itself as
            // a foreign change.
            noted.proposalId =
                state.pendingProposal ? std::optional(state.pendingProposal->id) : std::nullopt;
            if (auto same = checkUpcoming(); !same)
                return same.error();
            // The earlier assessment was made without a proposal, so its view of the assignments
            // no longer applies.
            assessment = assessContinuation(state, env.now(), DeadlineAssessment::OPERATOR);
        }

        // 14: a proposal that is wrong in itself is corrected by the operator, not retried.
        if (assessment.assignments == ContinuationAssignments::NEEDS_CORRECTION) {
            // The block already stored is not by itself a reason to stop, or a blocked round could
            // not be tried again. With block X and reasons X, preparation goes on; with reasons X
            // and Y it ends as NEEDS_ASSIGNMENTS for Y.
            const auto block = storedBlock(*state.runtime);
            for (const auto& reason : assessment.reasonCodes) {
                if (!block || reason != *block)
                    return needsAssignments(reason);
            }
        }

        // 15: the system fills what the draft left empty, and the draft is checked as a whole.
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        auto completed =
            RoundCompletion(env, executor, control)
                .completeForSystem(request.eventId, {CompletionTrigger::SYSTEM, 0, &operation});
        if (!completed)
            return nestedFailure(completed.error());
        if (auto reread = reload(); !reread)
            return reread.error();
        // Completion may leave a different proposal pending, so the id is taken over again before
        // the rest of the upcoming round is compared.
        noted.proposalId =
            state.pendingProposal ? std::optional(state.pendingProposal->id) : std::nullopt;
        if (auto same = checkUpcoming(); !same)
            return same.error();
        if (!state.pendingProposal || state.pendingProposal->round() == nullptr)
            return needsAssignments("MISSING_PROPOSAL");
        if (auto counted =
                checkRequiredMatchCount(state, state.pendingProposal->round()->assignments.size());
            !counted)
            return nestedFailure(counted.error());
        // The draft is checked against an event read in the same transaction, not against the copy
        // in state, so proposal and event belong together. A proposal that has vanished meanwhile
        // ends as NEEDS_ASSIGNMENTS through nestedFailure.
        auto validated = env.persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<std::vector<std::string>> {
                auto current = EventReader(env).openEventIn(request.eventId, tx);
                if (!current)
                    return current.error();
                if (!current->pendingProposal)
                    return Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND,
                                     "The pending proposal was not found.");
                return RoundDraftValidation(env, executor)
                    .validate(*current, *current->pendingProposal, operation);
            },
            operation);
        if (!validated)
            return nestedFailure(validated.error());
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();

        // 16: time may have run out on the round while preparing.
        assessment = assessContinuation(state, env.now(), DeadlineAssessment::OPERATOR);
        // Returned without touching the timer: the operator has to answer first, and the next
        // request carries that answer.
        if (assessment.step == ContinuationStep::CONFIRM_FINISHED
            || assessment.step == ContinuationStep::CONFIRM_NOT_STARTED)
            return ContinuationStatus::NEEDS_CONFIRMATION;

        // 17: hand back to the timer.
        const domain::Instant now = env.now();
        auto after = *state.runtime;
        after.autoStartPaused = false;
        // A start time that has passed would leave no changeover. With a start at 10:00:00, now
        // 10:00:05 and 60 seconds of changeover, the new start is 10:01:05. A start at 10:00:20
        // would be kept, unless a fresh changeover is owed.
        if (after.phase == RuntimePhase::CHANGEOVER
            && (freshChangeoverOwed
                || (after.nextRoundStartsAt && now >= *after.nextRoundStartsAt))) {
            auto startsAt =
                deadlineAfter(now, state.event.configuration.timer->changeoverDurationSeconds);
            if (!startsAt)
                return startsAt.error();
            after.nextRoundStartsAt = *startsAt;
        }
        if (after.phase != RuntimePhase::READY) {
            // An existing lock time is kept, so continuing twice does not move the moment at which
            // the round was locked.
            if (after.phase == RuntimePhase::CHANGEOVER || isPastLockPoint(after, now))
                after.nextRoundLockedAt = after.nextRoundLockedAt.value_or(now);
            const auto& previous = after.completeness;
            // An earlier approval carries over only if it was given to this very proposal and for
            // this generation key; approval of a replaced draft does not count for the new one.
            const bool approved = previous && previous->approvedProposalId
                                  && previous->approvedProposalId == state.pendingProposal->id
                                  && previous->generationKey == after.nextPickGenerationKey;
            // Built as a new record, so an old blocked reason is dropped once the draft has passed
            // its checks. It is assigned last because previous refers to the record being
            // replaced.
            domain::RoundCompleteness checked;
            checked.generationKey = after.nextPickGenerationKey.value_or(std::string());
            // This is the revision before the write below; store moves it forward together with
            // the event through moveCheckedRevision.
            checked.checkedRevision = state.revision;
            checked.outcome = domain::CompletenessOutcome::ALREADY_FULL;
            if (approved)
                checked.approvedProposalId = previous->approvedProposalId;
            after.completeness = checked;
        }
        if (auto stored = store(after); !stored)
            return stored.error();

        // 18.
        if (state.runtime->phase == RuntimePhase::ROUND_PLAYING)
            return ContinuationStatus::RUNNING;
        // READY waits for the operator whatever the configuration says, and a changeover does so
        // when automatic start is off.
        if (state.runtime->phase == RuntimePhase::READY || !configuredOn)
            return ContinuationStatus::MANUAL_START_READY;
        return ContinuationStatus::COUNTDOWN;
    }

    // 9: the operator must prepare or correct the next round; nothing starts meanwhile.
    Result<ContinuationStatus> needsAssignments(const std::string& reason)
    {
        // Changes a copy, because store compares it with the runtime in state to decide whether
        // there is something to write.
        auto after = *state.runtime;
        after.autoStartPaused = true;
        // The start is set to the present, so the old countdown does not run on while assignments
        // are missing. The pause set above holds the round back, and a later successful run sets a
        // new start time.
        if (after.phase == RuntimePhase::CHANGEOVER)
            after.nextRoundStartsAt = env.now();
        // The block is tied to the current key, which is how storedBlock finds it on the next run.
        // READY, or a runtime without a key, gets the pause but no block record.
        if (after.nextPickGenerationKey && after.phase != RuntimePhase::READY) {
            domain::RoundCompleteness block;
            block.generationKey = *after.nextPickGenerationKey;
            block.blockedReason = reason;
            after.completeness = block;
        }
        if (auto stored = store(after); !stored)
            return stored.error();
        assignmentReason = reason;
        return ContinuationStatus::NEEDS_ASSIGNMENTS;
    }

    // A nested step's failure about the proposal ends as needing assignments; anything else
    // fails the continuation.
    Result<ContinuationStatus> nestedFailure(const Error& error)
    {
        if (!isProposalFailure(error))
            return error;
        // The nested step may have written before it failed, so the state is read again. If the
        // upcoming round has changed, the reason may belong to another round, and the command
        // fails as stale instead of blocking this one.
        if (auto reread = reload(); !reread)
            return reread.error();
        if (auto same = checkUpcoming(); !same)
            return same.error();
        return needsAssignments(reasonOf(error));
    }

    // A block the runtime had survives its repair, so the round is not started on a draft that
    // failed its check.
    void carryBlock(const RuntimeCheckpoint& stored, RuntimeCheckpoint& repaired) const
    {
        // A paused timer counts as the phase it was paused from, because the resume in step 7
        // comes after this and the block has to fit the phase that follows.
        const bool changeover = repaired.phase == RuntimePhase::CHANGEOVER
                                || (repaired.phase == RuntimePhase::PAUSED
                                    && repaired.pausedFromPhase == RuntimePhase::CHANGEOVER);
        if (changeover)
            repaired.autoStartPaused = true;
        const bool ready = repaired.phase == RuntimePhase::READY
                           || (repaired.phase == RuntimePhase::PAUSED
                               && repaired.pausedFromPhase == RuntimePhase::READY);
        if (!repaired.nextPickGenerationKey || ready)
            return;
        domain::RoundCompleteness block;
        block.generationKey = *repaired.nextPickGenerationKey;
        // The most specific reason wins: the block stored for the current key, then the name of
        // the hold reason, then a general code. The repaired round thus has a reason even if the
        // old block belonged to another key.
        if (auto text = storedBlock(stored))
            block.blockedReason = *text;
        else if (stored.holdReason)
            block.blockedReason = std::string(domain::enumName(*stored.holdReason));
        else
            block.blockedReason = "PREPARATION_CHECK_REQUIRED";
        repaired.completeness = block;
    }

    // Applies the operator's confirmation to the repaired timer, in one transaction.
    Result<void> confirm(Confirmation confirmation)
    {
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        auto done = env.persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<std::int64_t> {
                auto current = EventReader(env).openEventIn(request.eventId, tx);
                if (!current)
                    return current.error();
                // The operator answered for the event as last read. If the revision has moved
                // since, the answer may no longer fit, so it is not applied.
                if (current->revision != state.revision)
                    return Error::of(ErrorCode::STALE_REVISION,
                                     "The Event changed during continuation.",
                                     Json{{"expectedRevision", state.revision},
                                          {"actualRevision", current->revision}});
                const domain::Instant now = env.now();
                // Assessment and repair are worked out again from the event read in this
                // transaction, so the confirmation rests on current records. If there is nothing
                // to repair, the stored runtime is used.
                const auto records = assessRecovery(*current, now, DeadlineAssessment::OPERATOR);
                const auto repaired = repairTimer(*current, records, now);
                auto confirmed =
                    PhysicalConfirmation(env).apply(*current,
                                                    records,
                                                    repaired.value_or(*current->runtime),
                                                    confirmation,
                                                    now,
                                                    true,
                                                    tx);
                if (!confirmed)
                    return confirmed.error();
                if (auto controlled = checkControl(); !controlled)
                    return controlled.error();
                auto next = advanceRevision(env, request.eventId, current->revision, tx);
                if (!next)
                    return next.error();
                auto after = std::move(confirmed->runtime);
                moveCheckedRevision(after, current->revision, *next);
                after.revision = *next;
                after.updatedAt = now;
                if (auto saved = env.persistence.runtimeCheckpoints.save(after, tx); !saved)
                    return saved.error();
                // Collected for the log. If the transaction fails after this, the counts are not
                // reported, since continueEvent then logs just the failure.
                finishedGames += confirmed->finishedGames;
                applied.insert(applied.end(), confirmed->applied.begin(), confirmed->applied.end());
                return *next;
            },
            operation);
        if (!done)
            return done.error();
        // Set after the transaction has succeeded. It makes prepare give a fresh changeover.
        confirmationApplied = true;
        appliedConfirmation = confirmation;
        return reload();
    }

    // A check made at the revision just read stays valid, because this write is the one change
    // since then. Reading 20 and writing 21 moves a check at 20 to 21; a check at 18 stays at 18
    // and remains outdated. Blocked records are not moved.
    static void
    moveCheckedRevision(RuntimeCheckpoint& runtime, std::int64_t read, std::int64_t next)
    {
        auto& completeness = runtime.completeness;
        if (completeness && completeness->checkedRevision == read && !completeness->blockedReason)
            completeness->checkedRevision = next;
    }

    // Step 3: stores a runtime that differs from the stored one, at the revision read.
    Result<void> store(const RuntimeCheckpoint& runtime)
    {
        // An unchanged runtime costs no revision, so a run that finds nothing to do can end with
        // changed as false.
        if (state.runtime && runtime == *state.runtime)
            return success();
        if (auto controlled = checkControl(); !controlled)
            return controlled.error();
        auto done = env.persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<std::int64_t> {
                auto revision = env.persistence.events.getRevision(request.eventId, tx);
                if (!revision)
                    return revision.error();
                if (*revision != state.revision)
                    return Error::of(
                        ErrorCode::STALE_REVISION,
                        "The Event changed during continuation.",
                        Json{{"expectedRevision", state.revision}, {"actualRevision", *revision}});
                // In READY the pending round is saved in the same transaction with the revision
                // read as its base. Reading 20 gives it base 20 while the event moves on to 21.
                if (runtime.phase == RuntimePhase::READY && state.pendingProposal
                    && state.pendingProposal->round()) {
                    auto kept = *state.pendingProposal;
                    kept.baseRevision = *revision;
                    if (auto saved = env.persistence.pendingProposals.save(kept, tx); !saved)
                        return saved.error();
                }
                auto next = advanceRevision(env, request.eventId, *revision, tx);
                if (!next)
                    return next.error();
                auto after = runtime;
                moveCheckedRevision(after, *revision, *next);
                after.revision = *next;
                after.updatedAt = env.now();
                // Checked after the revision and time are filled in, so the test sees exactly the
                // record that is about to be saved.
                if (auto checked = domain::checkStoredRuntimeCheckpoint(after); !checked)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, checked.error().message);
                if (auto controlled = checkControl(); !controlled)
                    return controlled.error();
                if (auto saved = env.persistence.runtimeCheckpoints.save(after, tx); !saved)
                    return saved.error();
                return *next;
            },
            operation);
        if (!done)
            return done.error();
        return reload();
    }

    // Control is checked after the new state is in place. A caller can therefore get an error
    // although the write before it was committed.
    Result<void> reload()
    {
        auto reread = EventReader(env).openEvent(request.eventId, operation);
        if (!reread)
            return reread.error();
        state = std::move(*reread);
        return checkControl();
    }

    // Compares with the baseline that prepare keeps up to date, so it must run after reload and
    // after the new proposal id has been noted.
    Result<void> checkUpcoming() const
    {
        if (upcomingOf(state) != noted)
            return Error::of(ErrorCode::STALE_REVISION,
                             "The upcoming round changed during continuation.");
        return success();
    }

    // continueEvent fills these references by position in a braced list, so their order must match
    // that list, and the objects must outlive the run. The members below them start from their
    // defaults.
    const services::ServiceEnvironment& env;
    MatchingExecutor& executor;
    const EventControlCheck& control;
    const ContinuationRequest& request;
    HeldBackLog& held;
    const diagnostics::OperationContext& operation;

    EventState state{};
    EventState before{};
    Upcoming noted{};
    bool hadBlock = false;
    bool confirmationApplied = false;
    std::optional<Confirmation> appliedConfirmation{};
    std::optional<std::string> assignmentReason{};
    std::int64_t finishedGames = 0;
    std::vector<AppliedDisposition> applied{};
};

Json phaseOf(const EventState& state)
{
    return state.runtime ? Json(domain::enumName(state.runtime->phase)) : Json("MISSING");
}

} // namespace

// Runs the continuation and turns its result into an outcome and log entries. The NEEDS_ statuses
// are outcomes too and take the success path; just an error takes the failure path.
Result<ContinuationOutcome>
EventContinuation::continueEvent(const ContinuationRequest& request) const
{
    const auto& env = m_environment;
    CommandLog log(env, "recovery", request.parent);
    // Entries are held back until the result is known: they are committed with an outcome and
    // discarded on failure, where the failure entry repeats the request's fields instead.
    HeldBackLog held(env, log.operation());
    const Json requested{
        {"eventId", request.eventId},
        {"actorUserId", request.actorUserId},
        {"expectedRevision", request.expectedRevision},
        {"confirmation",
         request.confirmation ? Json(domain::enumName(*request.confirmation)) : Json(nullptr)}};
    held.add(LogLevel::DEBUG, "recovery", "recovery.continuation_requested", requested);
    Continuation continuation{env, m_executor, m_control, request, held, log.operation()};

    auto status = continuation.run();
    if (!status) {
        Error failure =
            storageFaultAs(status.error(),
                           "Continuation could not be committed; the previous Event is preserved.");
        held.discard();
        Json failed = requested;
        // Without the earlier runtime, for example when the run ended before the event was read,
        // the phase and round number are left out of the entry.
        if (continuation.before.runtime) {
            failed["beforePhase"] = phaseOf(continuation.before);
            failed["roundNumber"] = continuation.before.runtime->roundNumber;
        }
        log.failed("recovery.continuation_failed", failure, std::move(failed));
        return failure;
    }

    const auto& state = continuation.state;
    ContinuationOutcome outcome;
    outcome.revision = state.revision;
    // Holds because run refuses a start from another revision, so a difference comes from writes
    // made during the run. A request for 12 that ends at 14 is reported as changed.
    outcome.changed = state.revision != request.expectedRevision;
    outcome.status = *status;
    outcome.assessment = assessContinuation(state, env.now(), DeadlineAssessment::OPERATOR);
    if (!continuation.applied.empty())
        logAppliedDispositions(
            env, request.eventId, continuation.applied, outcome.revision, log.operation());
    const auto& runtime = state.runtime;
    Json completed = requested;
    // Replaces the requested confirmation with the one actually applied, which is null when none
    // was.
    completed["confirmation"] = continuation.appliedConfirmation
                                    ? Json(domain::enumName(*continuation.appliedConfirmation))
                                    : Json(nullptr);
    completed["beforePhase"] = phaseOf(continuation.before);
    completed["phase"] = phaseOf(state);
    completed["roundNumber"] = runtime ? runtime->roundNumber : 0;
    completed["generationKey"] = runtime && runtime->nextPickGenerationKey
                                     ? Json(*runtime->nextPickGenerationKey)
                                     : Json(nullptr);
    completed["revision"] = outcome.revision;
    completed["outcome"] = domain::enumName(outcome.status);
    completed["reasonCodes"] = outcome.assessment.reasonCodes;
    completed["nextRoundStartsAt"] =
        outcome.assessment.nextStartAt ? Json(*outcome.assessment.nextStartAt) : Json(nullptr);
    completed["finishedGameCount"] = continuation.finishedGames;
    completed["dispositionCount"] = continuation.applied.size();
    held.add(LogLevel::INFO, "recovery", "recovery.continuation_completed", std::move(completed));
    held.commit();
    return outcome;
}

} // namespace qv::runtime
