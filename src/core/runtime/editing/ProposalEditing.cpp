/*
 * Opens an editing session on the next round's draft, changes or rebuilds the draft, and approves
 * it. Each command makes an EditingEnvelope; all but the rebuild hand it a body that receives the
 * guarded state, while the rebuild runs its own transactions and ends in the envelope's finish.
 * Adjust and save leave the draft to PendingProposals and then store the timer record under the
 * revision that came back. Begin, and an approval that does not start the round itself, change the
 * timer record and store it through storeRuntime, which advances the revision.
 */
#include "ProposalEditing.h"

#include "runtime/RuntimePredicates.h"
#include "runtime/editing/ApprovalCheck.h"
#include "runtime/editing/EditingEnvelope.h"
#include "runtime/editing/EditingRequests.h"
#include "runtime/editing/StartChoice.h"
#include "runtime/proposals/ProposalGeneration.h"

#include <algorithm>
#include <set>

namespace qv::runtime {

namespace {

using domain::ProposalEditingStatus;
using domain::RuntimePhase;
using Step = EditingEnvelope::Step;

constexpr std::size_t kMaxLoggedPlayers = 16;

// Dereferences the runtime and its session without asking, so it may only follow a guard run with
// a session id, which refuses an event lacking either. That guard does not look at the session's
// status, which is why draft changes need this check as well.
Result<void> requireEditing(const EventState& state)
{
    if (state.runtime->proposalEditing->status != ProposalEditingStatus::EDITING)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                         "Re-enter editing before changing an approved draft.");
    return success();
}

EditingCaller callerOf(const EditingSessionRequest& request)
{
    return {request.editingSessionId, request.generationKey};
}

// The players of the assignments that differ between two drafts, for the log.
std::vector<std::string> changedPlayers(const domain::ProposedRound* before,
                                        const domain::ProposedRound* after)
{
    // A set lists a player once even when both passes meet them, and yields the ids sorted, so the
    // cap below keeps the first 16 in that order.
    std::set<std::string> players;
    auto collect = [&](const domain::ProposedRound* from, const domain::ProposedRound* other) {
        // A missing draft adds no players itself, but leaves every game of the other draft without
        // a match, so all of those players are listed.
        if (from == nullptr)
            return;
        for (const auto& game : from->assignments) {
            const bool kept =
                other != nullptr
                && std::any_of(other->assignments.begin(),
                               other->assignments.end(),
                               [&](const domain::ProposedGame& same) {
                                   // Court and teams must both be equal: the same teams moved from
                                   // court 1 to court 2 count as changed, and all their players
                                   // are listed.
                                   return same.courtId == game.courtId && same.teams == game.teams;
                               });
            if (!kept)
                for (const auto& id : domain::playersOf(game.teams))
                    players.insert(id);
        }
    };
    // Both directions are needed. If A and B against C and D becomes A and B against C and E, the
    // first pass adds A, B, C and D, and only the second finds E.
    collect(before, after);
    collect(after, before);
    std::vector<std::string> ids(players.begin(), players.end());
    if (ids.size() > kMaxLoggedPlayers)
        ids.resize(kMaxLoggedPlayers);
    return ids;
}

// After a nested change of the draft: the runtime is stored again under the revision the change
// produced, and the session stays open.
Result<ProposalEditingResult> keepEditing(Step& step, const ProposalChangeResult& changed)
{
    // Asked after the nested change but before the timer record is saved, so that lost control
    // ends the command as an error inside its transaction.
    if (auto controlled = step.stillInControl(); !controlled)
        return controlled.error();
    const auto& env = step.envelope.environment();
    // step.state was read before the nested change and still holds the old draft, which makes the
    // comparison possible.
    step.envelope.facts().playerIds =
        changedPlayers(step.state.pendingProposal->round(), changed.proposal.round());
    domain::RuntimeCheckpoint runtime = *step.state.runtime;
    // The nested change has already produced the new revision, so the copy from the start of the
    // command is only stamped with it: if the change went from 7 to 8, the timer record is saved
    // under 8. Using storeRuntime here would advance the revision a second time.
    runtime.revision = changed.revision;
    runtime.updatedAt = env.now();
    if (auto saved = env.persistence.runtimeCheckpoints.save(runtime, step.transaction); !saved)
        return saved.error();
    ProposalEditingResult result;
    result.status = EditingCommandStatus::EDITING;
    result.revision = changed.revision;
    result.runtime = std::move(runtime);
    result.warnings = changed.warnings;
    return result;
}

} // namespace

Result<ProposalEditingResult>
ProposalEditing::beginProposalEditing(const BeginEditingRequest& request) const
{
    EditingEnvelope envelope(m_environment, m_control, request, nullptr, "beginProposalEditing");
    return envelope.run([&](Step& step) -> Result<ProposalEditingResult> {
        const domain::RuntimeCheckpoint& stored = *step.state.runtime;
        const auto& open = stored.proposalEditing;
        // Returns before anything is stored, so a repeated begin keeps the first one's actor,
        // entry source and entry time, and the revision does not move.
        if (open && open->status == ProposalEditingStatus::EDITING) {
            ProposalEditingResult unchanged;
            unchanged.changed = false;
            unchanged.revision = step.state.revision;
            unchanged.runtime = stored;
            return unchanged;
        }
        domain::ProposalEditingState session;
        // A session that is open but not EDITING is reopened under its old id, so callers holding
        // that id still pass the guard. Only the id is carried over; the rest of the session state
        // is built anew.
        if (open) {
            session.sessionId = open->sessionId;
        } else {
            auto id = m_environment.newId();
            if (!id)
                return id.error();
            session.sessionId = *id;
        }
        session.generationKey = request.generationKey;
        session.actorUserId = request.actorUserId;
        session.entrySource = request.entrySource;
        session.enteredAt = m_environment.now();
        session.status = ProposalEditingStatus::EDITING;
        // Checked before the runtime is touched. The validation's own error code is replaced by
        // INVALID_RUNTIME_STATE and only its message is kept.
        if (auto valid = domain::validateProposalEditingState(session); !valid)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE, valid.error().message);

        // Editing unlocks the round and forgets its last check: it starts only once approved or
        // checked again.
        domain::RuntimeCheckpoint runtime = stored;
        runtime.proposalEditing = std::move(session);
        runtime.nextRoundLockedAt.reset();
        runtime.completeness.reset();
        auto saved = step.storeRuntime(std::move(runtime));
        if (!saved)
            return saved.error();
        ProposalEditingResult result;
        result.revision = saved->revision;
        result.runtime = std::move(*saved);
        return result;
    });
}

Result<ProposalEditingResult>
ProposalEditing::adjustProposalEditing(const AdjustEditingRequest& request) const
{
    EditingEnvelope envelope(
        m_environment, m_control, request, &request.editingSessionId, "adjustProposalEditing");
    return envelope.run([&](Step& step) -> Result<ProposalEditingResult> {
        if (auto editing = requireEditing(step.state); !editing)
            return editing.error();
        if (auto guarded = step.guard(); !guarded)
            return guarded.error();
        // The nested request keeps a pointer to this object, so it has to be a named local that
        // outlives the call.
        const NestedStep nested = step.nested();
        AdjustRoundRequest adjust;
        adjust.actorUserId = request.actorUserId;
        adjust.eventId = request.eventId;
        adjust.proposalId = step.state.pendingProposal->id;
        // Nothing has been stored in this transaction yet, so the revision the caller expects is
        // still the one the nested service should find.
        adjust.expectedRevision = request.expectedRevision;
        adjust.adjustment = request.adjustment;
        adjust.editing = callerOf(request);
        adjust.parent = &envelope.operation();
        adjust.nested = &nested;
        // Given the envelope's control and not m_control, so the nested service also asks the
        // request's own predicate, not just the window.
        auto changed =
            PendingProposals(m_environment, m_executor, envelope.control()).adjustClubRound(adjust);
        if (!changed)
            return step.nestedFailure(changed.error());
        return keepEditing(step, *changed);
    });
}

Result<ProposalEditingResult>
ProposalEditing::saveProposalEditing(const SaveEditingRequest& request) const
{
    EditingEnvelope envelope(
        m_environment, m_control, request, &request.editingSessionId, "saveProposalEditing");
    return envelope.run([&](Step& step) -> Result<ProposalEditingResult> {
        if (auto editing = requireEditing(step.state); !editing)
            return editing.error();
        if (auto guarded = step.guard(); !guarded)
            return guarded.error();
        const NestedStep nested = step.nested();
        SaveProposalRequest save;
        save.actorUserId = request.actorUserId;
        save.eventId = request.eventId;
        save.expectedRevision = request.expectedRevision;
        // The whole round travels in the request, where an adjustment names the stored proposal by
        // id and describes one change to it.
        save.proposal = request.proposal;
        save.editing = callerOf(request);
        save.parent = &envelope.operation();
        save.nested = &nested;
        auto changed = PendingProposals(m_environment, m_executor, envelope.control()).save(save);
        if (!changed)
            return step.nestedFailure(changed.error());
        return keepEditing(step, *changed);
    });
}

Result<ProposalEditingResult>
ProposalEditing::rebuildProposalEditing(const EditingSessionRequest& request) const
{
    EditingEnvelope envelope(
        m_environment, m_control, request, &request.editingSessionId, "rebuildProposalEditing");
    auto& transactions = m_environment.persistence.transactionManager;
    auto guardAt = [&](const persistence::Transaction& tx) -> Result<EventState> {
        // The state is left empty because guard() reads the event afresh in the given transaction.
        // The lambda serves twice: alone before matching, and again just before the fresh draft is
        // stored.
        Step step{envelope, tx, {}};
        auto guarded = step.guard();
        if (!guarded)
            return guarded.error();
        if (auto editing = requireEditing(*guarded); !editing)
            return editing.error();
        return guarded;
    };

    // Matching runs outside any transaction, so the command is checked first, and the fresh
    // draft is stored only if the guard still passes in the transaction that stores it.
    auto read = transactions.run(guardAt, envelope.operation());
    // From here on every way out passes through finish, because without run nothing else would log
    // the outcome and write or drop the held-back records.
    if (!read)
        return envelope.finish(read.error());
    envelope.noteBefore(*read);
    const domain::PendingProposal before = *read->pendingProposal;

    // Carries the timer record out of the storing transaction: the hand-over check fills it by
    // reference, and the result takes it once generation has succeeded.
    std::optional<domain::RuntimeCheckpoint> stored;
    GenerationRequest generation;
    generation.actorUserId = request.actorUserId;
    generation.eventId = request.eventId;
    generation.expectedRevision = request.expectedRevision;
    generation.editing = callerOf(request);
    generation.parent = &envelope.operation();
    generation.handOverCheck = [&](const persistence::Transaction& tx,
                                   HandOverStage stage) -> Result<void> {
        if (stage == HandOverStage::BEFORE_STORE) {
            auto guarded = guardAt(tx);
            if (!guarded)
                return guarded.error();
            return success();
        }
        // After the store only control is asked again. The full guard compares with
        // request.expectedRevision, which the event may have moved past by storing the draft, and
        // would then refuse the command's own work.
        if (!envelope.control().stillControls(request.eventId))
            return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                             "Event control was lost before commit.");
        // The runtime is kept under the revision the fresh draft was stored at.
        auto& store = m_environment.persistence;
        auto revision = store.events.getRevision(request.eventId, tx);
        if (!revision)
            return revision.error();
        auto runtime = store.runtimeCheckpoints.findByEvent(request.eventId, tx);
        if (!runtime)
            return runtime.error();
        if (!runtime->has_value())
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                             "Proposal editing requires a usable Club Event timer.");
        stored = **runtime;
        // Written only when the revisions differ: a timer record at 7 with the event at 8 is saved
        // under 8, while one already at 8 keeps its updatedAt.
        if (stored->revision != *revision) {
            stored->revision = *revision;
            stored->updatedAt = m_environment.now();
            if (auto saved = store.runtimeCheckpoints.save(*stored, tx); !saved)
                return saved.error();
        }
        return success();
    };
    auto generated =
        ProposalGeneration(m_environment, m_executor, envelope.control()).generateRound(generation);
    if (!generated) {
        // Control lost during matching can surface as some other refusal, so it is asked first and
        // the loss is reported in place of that error.
        if (!envelope.control().stillControls(request.eventId))
            return envelope.finish(Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                             "Event control was lost during the command."));
        return envelope.finish(generated.error());
    }
    envelope.facts().playerIds = changedPlayers(before.round(), generated->proposal.round());
    ProposalEditingResult result;
    result.revision = generated->revision;
    result.runtime = std::move(*stored);
    result.warnings = generated->warnings;
    return envelope.finish(std::move(result));
}

Result<ProposalEditingResult>
ProposalEditing::approveProposalEditing(const EditingSessionRequest& request) const
{
    EditingEnvelope envelope(
        m_environment, m_control, request, &request.editingSessionId, "approveProposalEditing");
    return envelope.run([&](Step& step) -> Result<ProposalEditingResult> {
        const EventState& state = step.state;
        DraftValidationFacts facts;
        auto advice = checkApproval(m_environment, m_executor, state, envelope.operation(), &facts);
        if (!advice)
            return advice.error();
        // Noted before the paths part, so the warning codes reach the log record whether the round
        // starts here or is only approved.
        envelope.facts().warningCodes = facts.warningCodes;
        // Such a session skips the question of lateness: the round is started within this same
        // transaction, and none of the timer changes below are made.
        if (state.runtime->proposalEditing->startOnApproval) {
            envelope.facts().startChoice = "ON_APPROVAL";
            return startApprovedRound(step, request, adviceWarnings(*advice));
        }

        // One reading of the clock serves both the lateness test and the lock point, so the two
        // cannot disagree about the moment of approval.
        const domain::Instant now = m_environment.now();
        domain::RuntimeCheckpoint runtime = *state.runtime;
        const bool late = isApprovalLate(runtime, now);
        // An old check must not outlast this approval. Only the branch that is in time and not
        // effectively READY puts a new record in its place.
        runtime.completeness.reset();
        ProposalEditingResult result;
        if (late) {
            // A late approval keeps the session open under its id, so the start choice can still
            // name it. With the round due at 20:00, approving at 20:00 ends here, while approving
            // at 19:59 closes the session below.
            runtime.proposalEditing->status = ProposalEditingStatus::AWAITING_START_CHOICE;
            result.status = EditingCommandStatus::AWAITING_START_CHOICE;
        } else {
            runtime.proposalEditing.reset();
            // Paused nights arrive here as well, since they are never late, and are judged by the
            // phase they were paused from. A READY night gets neither an approval record nor a
            // lock.
            if (effectivePhase(runtime) != RuntimePhase::READY) {
                // The record has to name the revision storeRuntime is about to produce, not the
                // current one: with 7 expected, it is made for 8.
                runtime.completeness = approvalRecord(state, request.expectedRevision + 1);
                if (isPastLockPoint(runtime, now))
                    runtime.nextRoundLockedAt = now;
            }
            result.status = EditingCommandStatus::APPROVED;
        }
        auto saved = step.storeRuntime(std::move(runtime));
        if (!saved)
            return saved.error();
        result.revision = saved->revision;
        result.runtime = std::move(*saved);
        result.warnings = adviceWarnings(*advice);
        return result;
    });
}

} // namespace qv::runtime
