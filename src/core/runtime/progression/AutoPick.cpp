/*
 * Prepares the next round of a running timer-based event while the present one is played. One
 * transaction decides whether a pick is due and takes the snapshot, the matching executor then
 * searches, and a second transaction stores the round as the pending proposal. The event can
 * change during the search, so the second transaction repeats the checks and compares revision and
 * generation key before it writes. That key ties the steps together: it names the proposal and,
 * with the completion time on the checkpoint, keeps one generation from being picked twice.
 */
#include "AutoPick.h"

#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/projection/ExclusionList.h"
#include "runtime/projection/SnapshotBuilder.h"
#include "runtime/proposals/ProposalRules.h"

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;
using domain::RuntimePhase;

// A skip is a successful result, not an error. It has no revision but does have a reason, which
// run() relies on when it dereferences the reason for the log.
AutoPickResult skipped(std::string reason)
{
    return {"SKIPPED", std::nullopt, std::move(reason)};
}

// What the first transaction hands on. On a skip it comes back empty, since the transaction can
// return only an input or an error, so run() has to look at the skip before it reads any of this.
struct PickInput
{
    EventState state;
    matching::MatchingSnapshot snapshot;
    std::vector<std::string> excluded;
    // The moment the pick was judged due. It also becomes the proposal's creation time and the
    // pick's completion time, however long the search takes.
    Instant now = 0;
};

// The runtime facts every pick record carries.
Json pickContext(const std::string& eventId,
                 const domain::RuntimeCheckpoint& runtime,
                 std::int64_t revision,
                 Instant now)
{
    Json context{{"eventId", eventId},
                 {"phase", std::string(domain::enumName(runtime.phase))},
                 {"revision", revision},
                 {"roundNumber", runtime.roundNumber}};
    if (runtime.nextPickGenerationKey)
        context["generationKey"] = *runtime.nextPickGenerationKey;
    if (runtime.nextPickAt) {
        context["deadline"] = *runtime.nextPickAt;
        // Zero or negative once the pick is due: a deadline of 60000 read at 60250 gives -250.
        context["remainingMs"] = *runtime.nextPickAt - now;
    }
    return context;
}

} // namespace

// Returns GENERATED with the new revision, SKIPPED with a reason, or an error. A caller has to
// look at the status, because a successful result does not mean that a round was stored.
Result<AutoPickResult> AutoPick::run(const std::string& eventId,
                                     const diagnostics::OperationContext* parent) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    const diagnostics::OperationContext operation = env.newOperation(parent);
    auto log = [&](LogLevel level, const char* category, const char* event, Json context) {
        env.logger.log({level, category, event, operation, [context = std::move(context)] {
                            return context;
                        }});
    };

    // 1. Whether a pick is due, and the night matching is asked about, in one transaction.
    std::optional<AutoPickResult> skip;
    auto read = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<PickInput> {
            auto event = findEvent(env, eventId, tx);
            if (!event)
                return event.error();
            // Two layers: the outer result says whether the lookup worked, the inner optional
            // whether there is such an event.
            if (!event->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            const domain::Event& found = **event;
            if (found.status != domain::EventStatus::RUNNING)
                return Error::of(ErrorCode::EVENT_NOT_RUNNING,
                                 "Auto-pick requires a running Event.");
            if (found.mode != domain::EventMode::TIMER_BASED || !found.configuration.timer)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "Auto-pick requires a Timer-Based Event.");
            auto runtime = store.runtimeCheckpoints.findByEvent(eventId, tx);
            if (!runtime)
                return runtime.error();
            // Tested before the checkpoint is judged, so an event with auto-pick switched off is
            // skipped even when it has no active round, instead of failing.
            if (!found.configuration.timer->autoPick) {
                skip = skipped("AUTO_PICK_DISABLED");
                return PickInput{};
            }
            const auto& clock = *runtime;
            if (clock && clock->proposalEditing) {
                skip = skipped("PROPOSAL_EDITING");
                return PickInput{};
            }
            // Comes before the phase check for the same reason: a round that is already approved
            // means there is nothing to do, whatever the phase.
            if (clock && hasApprovedFullRound(*clock)) {
                skip = skipped("GENERATION_COMPLETED");
                return PickInput{};
            }
            // Past this point the checkpoint, the deadline and the key are all present, and the
            // code below dereferences them without asking again.
            if (!clock || clock->phase != RuntimePhase::ROUND_PLAYING || !clock->nextPickAt
                || !clock->nextPickGenerationKey)
                return Error::of(
                    ErrorCode::INVALID_RUNTIME_STATE,
                    "Auto-pick requires an active round with a next-pick generation key.");
            if (clock->nextPickCompletedAt) {
                skip = skipped("GENERATION_COMPLETED");
                return PickInput{};
            }
            const Instant now = env.now();
            // The deadline itself counts as due: with a deadline of 60000, a run at 59999 is
            // skipped and one at 60000 goes on.
            if (now < *clock->nextPickAt) {
                skip = skipped("NOT_DUE");
                return PickInput{};
            }
            // Opened in the same transaction as the checks, so the snapshot and the revision
            // compared later describe the same event.
            auto state = EventReader(env).openEventIn(eventId, tx);
            if (!state)
                return state.error();
            PickInput input{std::move(*state), {}, {}, now};
            // Built from input.state, because the local state has been moved from.
            input.snapshot = matchingSnapshotOf(input.state, now);
            input.excluded = exclusionList(input.state.eventPlayerDispositions);
            return input;
        },
        operation);
    if (!read)
        return read.error();
    if (skip) {
        Json context{{"eventId", eventId}, {"decision", "SKIPPED"}, {"reasonCode", *skip->reason}};
        log(LogLevel::DEBUG, "timer", "timer.pick_decision", std::move(context));
        return *skip;
    }
    const EventState& state = read->state;
    const domain::RuntimeCheckpoint& runtime = *state.runtime;
    // The second transaction compares this with the checkpoint's key to tell whether it still
    // serves the same generation.
    const std::string key = *runtime.nextPickGenerationKey;

    Json decided = pickContext(eventId, runtime, state.revision, read->now);
    decided["pickCompleted"] = false;
    decided["locked"] = runtime.nextRoundLockedAt.has_value();
    decided["autoStartPaused"] = runtime.autoStartPaused;
    decided["decision"] = "GENERATE";
    log(LogLevel::DEBUG, "timer", "timer.pick_decision", std::move(decided));
    Json requested = pickContext(eventId, runtime, state.revision, read->now);
    requested["decision"] = "GENERATE";
    requested["excludedPlayerIds"] = read->excluded;
    if (!read->excluded.empty())
        requested["exclusionReasonCode"] = "DEFERRED_DISPOSITION";
    log(LogLevel::DEBUG, "timer", "timer.pick_requested", std::move(requested));

    // Logs the failure and hands the error back, so a caller can return it in one step. The timing
    // fields are dropped, and the actual revision is added when the error carries one, as a stale
    // revision does.
    auto failed = [&](const Error& error, LogLevel level) -> Result<AutoPickResult> {
        Json context = pickContext(eventId, runtime, state.revision, read->now);
        context.erase("deadline");
        context.erase("remainingMs");
        context["reasonCode"] = services::reasonCodeOf(error);
        if (error.details.is_object() && error.details.contains("actualRevision"))
            context["actualRevision"] = error.details["actualRevision"];
        log(level, "timer", "timer.pick_failed", std::move(context));
        return error;
    };

    // 2. Matching, outside any transaction, for the round after this one.
    matching::RoundSelection selection;
    // Offers each court of the event without asking whether a game is on it now, since the round
    // is meant for after this one.
    for (const auto& eventCourt : state.eventCourts)
        selection.courtIds.push_back(eventCourt.courtId);
    selection.excludedPlayerIds = read->excluded;
    // The number passed along is that of the round being prepared: while round 3 is played, the
    // matching log shows 4.
    auto decision =
        m_executor.generateRound(read->snapshot, selection, {operation, runtime.roundNumber + 1});
    if (!decision) {
        const Error& error = decision.error();
        // Callers see one code for a failed search, whether the worker broke or the adapter
        // refused. The matching code stays readable in the details.
        return failed(Error::of(ErrorCode::PROPOSAL_INVALID,
                                error.message,
                                Json{{"matchingCode", error.codeName()}}),
                      LogLevel::WARN);
    }
    // Nothing has been written yet, so the pick stays open and a later run can try again. The log
    // gets the precise reason, the caller only NO_ROUND.
    if (!decision->found() || !decision->round) {
        const std::string reason = decision->reason
                                       ? std::string(matching::enumName(*decision->reason))
                                       : std::string("NO_ROUND");
        Json context = pickContext(eventId, runtime, state.revision, read->now);
        context["decision"] = "NO_ROUND";
        context["reasonCode"] = reason;
        log(LogLevel::WARN, "timer", "timer.pick_decision", std::move(context));
        return skipped("NO_ROUND");
    }

    std::vector<domain::AssignmentPolicy> policies;
    if (decision->roundMetadata) {
        for (const auto& assignment : decision->roundMetadata->assignments) {
            // One assignment whose relaxed priorities cannot be converted fails the whole pick,
            // before anything is stored.
            auto priorities = relaxationPriorities(assignment.metadata.relaxedPriorities);
            if (!priorities)
                return failed(
                    Error::of(ErrorCode::PROPOSAL_INVALID,
                              "Generated proposal contains unsupported relaxation authority."),
                    LogLevel::ERROR);
            // Metadata and games are paired by court id, not by position, so the two lists may
            // differ in order. A game without metadata gets no policy.
            for (const auto& game : decision->round->assignments)
                if (game.courtId == assignment.courtId)
                    policies.push_back({game.courtId, game.teams, *priorities});
        }
    }

    // 3. The hand-over, only onto the night matching was asked about.
    skip.reset();
    // The checks all come before the first write, so a skip or an error found by them leaves the
    // stored event as it was.
    auto stored = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<AutoPickResult> {
            auto event = findEvent(env, eventId, tx);
            if (!event)
                return event.error();
            if (!event->has_value() || (*event)->status != domain::EventStatus::RUNNING)
                return Error::of(ErrorCode::EVENT_NOT_RUNNING, "The Event is no longer running.");
            auto current = store.runtimeCheckpoints.findByEvent(eventId, tx);
            if (!current)
                return current.error();
            // Editing may have begun during the search, and the operator's work must not be
            // replaced by a generated round.
            if (*current && (*current)->proposalEditing)
                return skipped("PROPOSAL_EDITING");
            if (!m_control.stillControls(eventId))
                return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                 "Event control was lost during matching.");
            const auto& clock = *current;
            // A completed pick counts only if it carries this key. With another key the event has
            // moved on, and the check further down reports a stale revision.
            if (clock
                && (hasApprovedFullRound(*clock)
                    || (clock->nextPickCompletedAt && clock->nextPickGenerationKey == key)))
                return skipped("GENERATION_COMPLETED");
            auto revision = store.events.getRevision(eventId, tx);
            if (!revision)
                return revision.error();
            // A night whose automatic start an operator held in the meantime moved one revision on.
            const bool heldChangeover =
                clock && clock->phase == RuntimePhase::CHANGEOVER && clock->autoStartPaused
                && clock->nextPickGenerationKey == key && clock->roundNumber == runtime.roundNumber;
            // With a snapshot from revision 12, revision 12 passes, 13 passes only for a held
            // changeover of the same round and key, and 14 is stale.
            const bool sameRevision =
                *revision == state.revision || (heldChangeover && *revision == state.revision + 1);
            // The round may have ended during the search, so a changeover is accepted as well,
            // provided the key has not changed.
            const bool preparing = clock
                                   && (clock->phase == RuntimePhase::ROUND_PLAYING
                                       || clock->phase == RuntimePhase::CHANGEOVER)
                                   && clock->nextPickGenerationKey == key;
            if (!sameRevision || !preparing)
                return Error::of(
                    ErrorCode::STALE_REVISION,
                    "The Event changed while the round was being generated.",
                    Json{{"expectedRevision", state.revision}, {"actualRevision", *revision}});

            domain::PendingProposal proposal;
            // The key doubles as the id, which lets the loop below spare a proposal of this same
            // generation.
            proposal.id = key;
            proposal.eventId = eventId;
            proposal.proposal = *decision->round;
            proposal.assignmentPolicies = policies;
            proposal.createdAt = read->now;
            proposal.generationKey = key;
            // The revision just read, not the snapshot's: after a hold it is one higher.
            proposal.baseRevision = *revision;
            // A night keeps at most one pending round: an older one gives way.
            auto pending = store.pendingProposals.listByEvent(eventId, tx);
            if (!pending)
                return pending.error();
            for (const auto& older : *pending)
                if (older.id != key)
                    if (auto removed = store.pendingProposals.remove(older.id, tx); !removed)
                        return removed.error();
            if (auto saved = store.pendingProposals.save(proposal, tx); !saved)
                return saved.error();
            // Advanced before the checkpoint is saved, because the checkpoint has to carry the new
            // revision.
            auto next = advanceRevision(env, eventId, *revision, tx);
            if (!next)
                return next.error();
            // Starts from the checkpoint read in this transaction. A copy of the earlier one would
            // undo a hold or a changeover that came during the search.
            domain::RuntimeCheckpoint picked = *clock;
            // Closes this generation: a later run that finds it set skips with
            // GENERATION_COMPLETED.
            picked.nextPickCompletedAt = read->now;
            picked.revision = *next;
            picked.updatedAt = env.now();
            if (auto saved = store.runtimeCheckpoints.save(picked, tx); !saved)
                return saved.error();
            return AutoPickResult{"GENERATED", *next, std::nullopt};
        },
        operation);
    // An error below ERROR level is raised or lowered to WARN, so a change during the search is
    // logged as a warning and not as a fault.
    if (!stored)
        return failed(stored.error(),
                      failureLevel(stored.error()) == LogLevel::ERROR ? LogLevel::ERROR
                                                                      : LogLevel::WARN);
    // The second transaction can still skip, for instance when another run finished first; the
    // round found here is then dropped.
    if (stored->status != "GENERATED") {
        log(LogLevel::DEBUG,
            "timer",
            "timer.pick_decision",
            Json{{"eventId", eventId}, {"decision", "SKIPPED"}, {"reasonCode", *stored->reason}});
        return stored;
    }
    // Adds up the players game by game, so two games of four give 8.
    std::size_t selected = 0;
    for (const auto& game : decision->round->assignments)
        selected += domain::playersOf(game.teams).size();
    Json relaxed = Json::array();
    if (decision->roundMetadata)
        for (auto priority : decision->roundMetadata->relaxedPriorities)
            relaxed.push_back(std::string(matching::enumName(priority)));
    // Written only after the transaction has succeeded, so the record never names a proposal that
    // was not stored. It holds both the revision matching worked from and the one the hand-over
    // produced.
    log(LogLevel::INFO,
        "matching",
        "proposal.generated",
        Json{{"eventId", eventId},
             {"proposalId", key},
             {"generationKey", key},
             {"expectedRevision", state.revision},
             {"revision", *stored->revision},
             {"assignmentCount", decision->round->assignments.size()},
             {"unassignedCourtCount", decision->round->unassignedCourtIds.size()},
             {"selectedPlayerCount", selected},
             {"relaxedPriorities", relaxed}});
    return stored;
}

} // namespace qv::runtime
