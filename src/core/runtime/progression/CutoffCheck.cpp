/*
 * Brings the upcoming round of a night to a checked state, or records why it cannot be started.
 * retryPreparation looks up the current generation key and hands over to checkCutoff, which makes
 * sure a pending round exists for that key, has it completed and then stores the verdict in one
 * transaction. Picking and completion run before that transaction, so it reads the state again and
 * gives up with PROPOSAL_STALE when the night moved meanwhile. When picking or completion fails,
 * blockNextRound stores the message as the blockedReason instead. Both kinds of verdict are tied
 * to the generation key and advance the event's revision.
 */
#include "TimerProgression.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/progression/ProgressionSteps.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundCompletion.h"

// The cutoff check that makes the next round safe to start, and the block that stops an unsafe
// start.
namespace qv::runtime {

using diagnostics::LogLevel;
using domain::HoldReason;
using domain::RuntimePhase;
using namespace steps;

namespace {

// The upcoming round was verified at this revision, is not blocked, and nothing about it may
// change any more or it is still before its lock point.
bool alreadyChecked(const domain::RuntimeCheckpoint& runtime,
                    const std::string& key,
                    std::int64_t revision,
                    Instant now)
{
    // checkCutoff stores the revision it has itself advanced to: a check made at 41 stores 42 and
    // holds only while the event stays at 42. An unlocked round past its lock point counts as
    // unchecked even at that revision, so that the check runs once more and sets
    // nextRoundLockedAt.
    const auto& completeness = runtime.completeness;
    return completeness && completeness->generationKey == key
           && completeness->checkedRevision == revision && !completeness->blockedReason
           && (runtime.nextRoundLockedAt || !isPastLockPoint(runtime, now));
}

// Prefers the specific reason code carried in the details and falls back to the name of the error
// code, so a block has a reason code either way.
std::string reasonCodeIn(const Error& error)
{
    // The details may have another shape, so the object, the key and the string type are tested in
    // this order before the value is read.
    if (error.details.is_object() && error.details.contains("reasonCode")
        && error.details["reasonCode"].is_string())
        return error.details["reasonCode"].get<std::string>();
    return std::string(error.codeName());
}

} // namespace

// Checks whatever round is upcoming now, as retry attempt 0. GENERATE means that a missing
// proposal comes from ProposalGeneration and not from the automatic pick.
Result<ProgressionOutcome>
TimerProgression::retryPreparation(const std::string& eventId,
                                   const diagnostics::OperationContext* parent)
{
    const diagnostics::OperationContext operation = m_environment.newOperation(parent);
    auto opened = EventReader(m_environment).openEvent(eventId, operation);
    if (!opened)
        return opened.error();
    // A night without a checkpoint yields an empty key, which checkCutoff answers with
    // INVALID_RUNTIME_STATE.
    const auto key = opened->runtime ? opened->runtime->nextPickGenerationKey : std::nullopt;
    return checkCutoff(eventId, key, Generation::GENERATE, 0, operation);
}

// PROPOSAL_EDITING, ALREADY_CHECKED and COMPLETENESS_VERIFIED come back as successful outcomes,
// and only the last one means that this call stored a verdict.
Result<ProgressionOutcome>
TimerProgression::checkCutoff(const std::string& eventId,
                              const std::optional<std::string>& wantedKey,
                              Generation generation,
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
    // The key must still be the one the caller decided on, or the check would judge a different
    // round. A mismatch is returned as stale and stores no block.
    if (!state.runtime || !preparingPhase(state.runtime->phase)
        || state.runtime->nextPickGenerationKey != key || !state.clubEventSnapshot)
        return Error::of(ErrorCode::PROPOSAL_STALE,
                         "The upcoming generation changed during the cutoff check.");
    // Kept from before matching, because the transaction later compares the timer with it.
    const domain::RuntimeCheckpoint opening = *state.runtime;
    if (opening.proposalEditing)
        return ProgressionOutcome{state.revision, kProposalEditing};
    if (alreadyChecked(opening, key, state.revision, m_environment.now()))
        return ProgressionOutcome{state.revision, kAlreadyChecked};
    if (!m_control.stillControls(eventId))
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                         "Event control was lost during the cutoff check.");
    // Failures that concern the round itself go through here. The caller then normally gets
    // PROPOSAL_INVALID, or the PROPOSAL_EDITING outcome when editing has been opened meanwhile.
    auto block = [&](const std::string& message, const std::string& reasonCode) {
        return blockNextRound(eventId, key, message, reasonCode, retryAttempt, operation);
    };

    const auto& pending = state.pendingProposal;
    // A pending round with another key belongs to another generation and counts as missing.
    if (!pending || !pending->round() || pending->generationKey != key) {
        // The automatic pick applies only while the present round plays and its pick is not
        // completed. In a changeover the round is generated directly, even when the caller asked
        // for AUTO_PICK.
        if (generation == Generation::AUTO_PICK && opening.phase == RuntimePhase::ROUND_PLAYING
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
        // A successful automatic pick may have been SKIPPED without storing anything, so the
        // stored proposal decides here and not the picker's answer.
        auto round = store.pendingProposals.findRound(eventId, operation);
        // A failed read says nothing about the round, so it is returned without a block.
        if (!round)
            return round.error();
        if (!*round || (*round)->generationKey != key)
            return block("No upcoming proposal is available after matching.",
                         "PENDING_PROPOSAL_NOT_FOUND");
    }

    // Completion runs for a proposal that was already there as well as for a new one. Its answer
    // supplies the revision, outcome and counts used below.
    SystemCompletionOptions options;
    options.trigger = CompletionTrigger::CUTOFF;
    options.retryAttempt = retryAttempt;
    options.parent = &operation;
    auto completion =
        RoundCompletion(m_environment, m_executor, m_control).completeForSystem(eventId, options);
    if (!completion)
        return block(completion.error().message, reasonCodeIn(completion.error()));
    // Completion can succeed and still leave nothing to play; such a round is blocked, not
    // verified.
    if (completion->assignmentCount == 0)
        return block("No playable assignments are available.", "INVALID_PROPOSAL");

    // Carries the result out of the transaction for the log records. When nothing was stored, only
    // the status, revision and runtime are meaningful.
    struct Checked
    {
        // Set on each path that returns a Checked, so it is read below without a test.
        std::optional<std::string> status;
        std::int64_t revision = 0;
        domain::RuntimeCheckpoint runtime;
        std::string proposalId;
        // Set only when this check itself locks the round, so checking a locked round again logs
        // no second round.locked.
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
            // Tested before the staleness checks, so that editing opened during matching is
            // reported as editing and not as a stale proposal.
            if (now && now->proposalEditing)
                return Checked{kProposalEditing, *revision, *now, {}, false, false};
            // The expected revision is the one completion returned, not the one first read,
            // because the pick stores a round of its own. Read at 40, the night may stand at 41
            // after the pick, and comparing with 40 would reject the check's own work.
            if (*revision != completion->revision || !now || now->nextPickGenerationKey != key
                || !preparingPhase(now->phase) || !event->has_value()
                || (*event)->status != domain::EventStatus::RUNNING || !*round
                || (*round)->generationKey != key || !m_control.stillControls(eventId))
                return Error::of(ErrorCode::PROPOSAL_STALE,
                                 "The upcoming proposal changed during the cutoff check.");
            const Instant at = m_environment.now();
            // If another check stored its verdict while matching ran, and completion then read
            // that revision, saving again would only advance the revision once more.
            if (alreadyChecked(*now, key, *revision, at))
                return Checked{kAlreadyChecked, *revision, *now, {}, false, false};
            // Completion may have read the night after a timer change, in which case the revisions
            // agree. Comparing with the opening copy still catches a moved start, a changed pause
            // or another round.
            if (now->roundNumber != opening.roundNumber
                || now->nextRoundStartsAt != opening.nextRoundStartsAt
                || now->autoStartPaused != opening.autoStartPaused)
                return Error::of(ErrorCode::PROPOSAL_STALE,
                                 "The timer changed during the cutoff check.");

            Checked checked;
            // The changes are collected in a copy, while `now` keeps the stored clock that the
            // tests below refer to.
            checked.runtime = *now;
            auto& after = checked.runtime;
            // An existing lock time is kept. Before the lock point the round is verified but stays
            // unlocked.
            if (!after.nextRoundLockedAt && isPastLockPoint(*now, at)) {
                after.nextRoundLockedAt = at;
                checked.lockedNow = true;
            }
            // With a start at 20:00:00, a changeover of 60 seconds and a blocked round that passes
            // at 20:00:40, the new start is 20:01:40. A start that is still ahead is left alone.
            const bool wasBlocked = now->completeness && now->completeness->blockedReason;
            if (now->phase == RuntimePhase::CHANGEOVER && wasBlocked && now->nextRoundStartsAt
                && *now->nextRoundStartsAt <= at) {
                // The start passed while the round was blocked: the players get a full changeover.
                auto fresh =
                    deadlineAfter(at, (*event)->configuration.timer->changeoverDurationSeconds);
                // Nothing has been saved yet, so a deadline that cannot be computed leaves the
                // night as it was.
                if (!fresh)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, fresh.error().message);
                after.nextRoundStartsAt = *fresh;
                checked.freshChangeover = true;
            }
            // Only the base revision of the round moves, to the revision just tested. With the
            // event at 41 the proposal carries 41 and the checkpoint 42.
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
            // The new record starts without an approval. It is carried over only when completion
            // found the round already full and the approval names this very proposal; otherwise it
            // lapses.
            if (completion->reason == domain::CompletenessOutcome::ALREADY_FULL && now->completeness
                && now->completeness->approvedProposalId == kept.id)
                completeness.approvedProposalId = kept.id;
            // Replaces the whole record, which also removes an earlier blockedReason.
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
    // No block is stored for these failures: the verdict could not be saved or the night moved,
    // but the round was not found unplayable.
    if (!stored) {
        if (stored.error().code == ErrorCode::PERSISTENCE_ERROR)
            return Error::of(ErrorCode::PERSISTENCE_ERROR,
                             "The Club round cutoff check could not be saved.");
        return stored.error();
    }
    if (*stored->status != kVerified)
        return ProgressionOutcome{stored->revision, stored->status};

    const auto& after = stored->runtime;
    // Logged after the transaction has succeeded, so the records describe only a stored verdict.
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
    // Shared by the two records below. The lock record works on a copy, because the changeover
    // record may still need the context and takes it over last.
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
        // Equals the base revision saved with the proposal, as the transaction advanced the
        // revision by one after it.
        locked["pendingBaseRevision"] = stored->revision - 1;
        log(LogLevel::INFO, "round.locked", std::move(locked), operation, "round");
    }
    if (stored->freshChangeover) {
        context["deadline"] = *after.nextRoundStartsAt;
        log(LogLevel::INFO, "changeover.started", std::move(context), operation);
    }
    return ProgressionOutcome{stored->revision, kVerified};
}

// Ends in PROPOSAL_INVALID even when the block was stored or was not needed, because the caller's
// check has failed either way. It compares no earlier revision: the block applies to the latest
// one as long as the key and phase still fit.
Result<ProgressionOutcome>
TimerProgression::blockNextRound(const std::string& eventId,
                                 const std::string& key,
                                 const std::string& message,
                                 const std::string& reasonCode,
                                 std::int64_t retryAttempt,
                                 const diagnostics::OperationContext& operation)
{
    // Tested before anything is written, so that a window which lost the night during matching
    // does not block it for the one now in control.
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
    // Filled inside the transaction and read only for STORED.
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
            // The blockedReason keeps alreadyChecked from accepting this record, so the next check
            // runs in full and can replace it with a verdict.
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
    // The round is now neither verified nor marked as blocked. The returned error names only the
    // failed save, so the original reason code is kept in this record.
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
    // The details have the shape that reasonCodeIn reads, so the specific code survives if this
    // error is passed through it.
    return Error::of(ErrorCode::PROPOSAL_INVALID,
                     "Club completion is blocked: " + message,
                     Json{{"reasonCode", reasonCode}});
}

} // namespace qv::runtime
