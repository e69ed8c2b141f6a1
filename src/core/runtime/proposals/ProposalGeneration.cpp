/*
 * Generates a proposal for a running event, either a full round or a single game, and stores it as
 * the pending one. Work is split so that no transaction is open while matching runs: a first
 * transaction checks the request and reads the night, the matching executor works on that
 * snapshot, and a second transaction stores the outcome. Because the night can change in between,
 * the second transaction reads the runtime checkpoint, revision and pending proposal again and
 * gives up if they no longer agree with the first read. A generation key, derived the same way
 * from both reads, is part of that comparison and is stored with the proposal.
 */
#include "ProposalGeneration.h"

#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/TimerRuntime.h"
#include "runtime/projection/ExclusionList.h"
#include "runtime/projection/InputSummaries.h"
#include "runtime/projection/SnapshotBuilder.h"

#include <set>

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;
using domain::PendingProposalKind;
using domain::RuntimePhase;

// Shown instead of the executor's own message when matching is unavailable; the underlying code is
// still kept in the error details.
constexpr const char* kUnavailable = "Matching is temporarily unavailable. Try again.";

bool playsOrChangesOver(RuntimePhase phase)
{
    return phase == RuntimePhase::ROUND_PLAYING || phase == RuntimePhase::CHANGEOVER;
}

// The reason code a failure is logged with: the one its details name, else its own code.
std::string loggedReason(const Error& error)
{
    // The order of the tests matters: the key is looked up only in an object and converted only
    // when it holds a string, so details of another shape fall through to the error's own code.
    if (error.details.is_object() && error.details.contains("reasonCode")
        && error.details["reasonCode"].is_string())
        return diagnostics::reasonCodeOr(error.details["reasonCode"].get<std::string>(),
                                         "UNEXPECTED_FAILURE");
    return services::reasonCodeOf(error);
}

// Keeps "no proposal" as a comparable value: two absent proposals compare equal, while an absent
// one and a present one differ.
std::optional<std::string> idOf(const std::optional<domain::PendingProposal>& proposal)
{
    return proposal ? std::optional<std::string>(proposal->id) : std::nullopt;
}

// What the first transaction hands to the later steps. The state is kept after matching because
// the second transaction compares the stored night with it.
struct NightRead
{
    EventState state;
    matching::MatchingSnapshot snapshot;
    std::vector<std::string> excluded;
};

} // namespace

// Tells whether a generated round is the one after the current round, which decides both the key
// used and whether the checkpoint is updated on storing.
bool isPreparingNextRound(const std::optional<domain::RuntimeCheckpoint>& runtime)
{
    if (!runtime)
        return false;
    if (playsOrChangesOver(runtime->phase))
        return true;
    // A pause counts by the phase it interrupted: paused from ROUND_PLAYING is true, paused from
    // any phase other than ROUND_PLAYING or CHANGEOVER is false, as is a pause with no recorded
    // origin.
    return runtime->phase == RuntimePhase::PAUSED && runtime->pausedFromPhase
           && playsOrChangesOver(*runtime->pausedFromPhase);
}

// Picks the key by precedence: the next-pick key while a following round is being prepared, then
// the key of the proposal being replaced, then a new one. The order means that a replaced
// proposal's key is ignored while a next round is prepared.
std::string generationKeyFor(std::string_view eventId,
                             PendingProposalKind kind,
                             const std::optional<domain::RuntimeCheckpoint>& runtime,
                             const std::optional<domain::PendingProposal>& replaced,
                             std::int64_t revision,
                             domain::Instant now)
{
    // A key already on the checkpoint wins; otherwise it is derived from the event and the current
    // round number. Neither the revision nor the time enters here, so repeated generation for the
    // same round keeps its key.
    if (kind == PendingProposalKind::ROUND && isPreparingNextRound(runtime))
        return runtime->nextPickGenerationKey.value_or(
            nextPickGenerationKey(eventId, runtime->roundNumber));
    if (replaced)
        return replaced->generationKey;
    // For event "e1" at revision 7 and a now of 1000 this gives "e1:7:operator-pick:1000". The
    // time is part of the key, so callers that compare two keys must pass the same instant.
    return std::string(eventId) + ":" + std::to_string(revision)
           + ":operator-pick:" + std::to_string(now);
}

Result<GenerationResult> ProposalGeneration::generateRound(const GenerationRequest& request) const
{
    return generate(request, PendingProposalKind::ROUND);
}

Result<GenerationResult> ProposalGeneration::generateGame(const GenerationRequest& request) const
{
    return generate(request, PendingProposalKind::GAME);
}

// Shared path of both kinds. Failures of either transaction, of the mode checks and of matching
// leave through the local fail helper, so each is logged once with its reason and duration before
// it is returned.
Result<GenerationResult> ProposalGeneration::generate(const GenerationRequest& request,
                                                      PendingProposalKind kind) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "matching", request.parent);
    const std::string kindName(domain::enumName(kind));
    log.log(LogLevel::DEBUG,
            "proposal.generate_requested",
            {{"eventId", request.eventId},
             {"expectedRevision", request.expectedRevision},
             {"kind", kindName}});
    auto fail = [&](const Error& error) -> Result<GenerationResult> {
        Json context{{"eventId", request.eventId},
                     {"expectedRevision", request.expectedRevision},
                     {"reasonCode", loggedReason(error)},
                     {"durationMs", log.durationMs()}};
        // Present on revision conflicts, where the log then shows the expected and the actual
        // revision side by side.
        if (error.details.is_object() && error.details.contains("actualRevision"))
            context["actualRevision"] = error.details["actualRevision"];
        log.log(failureLevel(error), "proposal.generate_failed", std::move(context));
        return error;
    };

    // 1. The night as it is now, in one transaction.
    auto read = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<NightRead> {
            // A system request skips only the permission check; the editing guard, the revision
            // and the RUNNING status are still enforced.
            if (!request.bySystem) {
                auto actor = services::authorizeActor(
                    env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
                if (!actor)
                    return actor.error();
            }
            auto event = findEvent(env, request.eventId, tx);
            if (!event)
                return event.error();
            // Two levels: the outer result is a failed lookup, the inner optional an event that
            // does not exist.
            if (!event->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            auto runtime = store.runtimeCheckpoints.findByEvent(request.eventId, tx);
            if (!runtime)
                return runtime.error();
            if (auto guarded = guardEditing(*runtime, request.editing, m_control, request.eventId);
                !guarded)
                return guarded.error();
            // Checked before matching so that a request already out of date does not cost a
            // matching run. It is compared again when storing.
            if (auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
                !revision)
                return revision.error();
            if ((*event)->status != domain::EventStatus::RUNNING)
                return Error::of(ErrorCode::EVENT_NOT_RUNNING,
                                 "Proposal generation requires a running Event.");
            auto state = EventReader(env).openEventIn(request.eventId, tx);
            if (!state)
                return state.error();
            // The opened state is moved into the result first, so the snapshot and the exclusion
            // list must be built from night.state and not from the moved-from local.
            NightRead night{std::move(*state), {}, {}};
            night.snapshot = matchingSnapshotOf(night.state, env.now());
            night.excluded = exclusionList(night.state.eventPlayerDispositions);
            return night;
        },
        log.operation());
    if (!read)
        return fail(read.error());
    const EventState& state = read->state;
    logInputSummaries(env.logger, state, read->excluded, log.operation());

    if (kind == PendingProposalKind::ROUND && state.event.mode != domain::EventMode::TIMER_BASED)
        return fail(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                              "Round generation requires a Timer-Based Event."));
    if (kind == PendingProposalKind::GAME && state.event.mode != domain::EventMode::GAME_BASED)
        return fail(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                              "Game generation requires a Game-Based Event."));

    // 2. Matching, outside any transaction.
    MatchingRequestContext matchingContext{log.operation(), std::nullopt};
    if (state.runtime)
        matchingContext.roundNumber = state.runtime->roundNumber;
    // Only a starting value; both branches below overwrite it.
    Result<MatchingDecision> decision = Error::of(ErrorCode::UNEXPECTED_FAILURE);
    if (kind == PendingProposalKind::ROUND) {
        // A round is asked for all of the event's courts; request.courtId is used only for a
        // single game.
        matching::RoundSelection selection;
        for (const auto& eventCourt : state.eventCourts)
            selection.courtIds.push_back(eventCourt.courtId);
        selection.excludedPlayerIds = read->excluded;
        decision = m_executor.generateRound(read->snapshot, selection, matchingContext);
    } else {
        decision = m_executor.getNextMatch(read->snapshot, request.courtId, matchingContext);
    }
    // Both kinds of matching failure become PROPOSAL_INVALID. Unavailability gets the generic
    // retry text, while any other failure keeps its own message and gives its code as both
    // reasonCode and matchingCode.
    if (!decision) {
        const Error& error = decision.error();
        if (isMatchingUnavailable(error))
            return fail(Error::of(
                ErrorCode::PROPOSAL_INVALID,
                kUnavailable,
                Json{{"reasonCode", loggedReason(error)}, {"matchingCode", error.codeName()}}));
        return fail(
            Error::of(ErrorCode::PROPOSAL_INVALID,
                      error.message,
                      Json{{"reasonCode", error.codeName()}, {"matchingCode", error.codeName()}}));
    }
    // Matching can succeed as a call and still find nothing. Without a stated reason, a round then
    // fails with "No round could be generated: NO_VALID_CANDIDATE."
    if (!decision->found()) {
        const std::string reason = decision->reason
                                       ? std::string(matching::enumName(*decision->reason))
                                       : std::string("NO_VALID_CANDIDATE");
        const std::string prefix = kind == PendingProposalKind::ROUND
                                       ? "No round could be generated: "
                                       : "No Game could be generated: ";
        return fail(Error::of(
            ErrorCode::PROPOSAL_INVALID, prefix + reason + ".", Json{{"reasonCode", reason}}));
    }

    // These figures serve the log entries only. The set counts each player once, and the starting
    // counts of 1 and 0 are already right for a single game.
    std::set<std::string> selected;
    std::size_t assignmentCount = 1;
    std::size_t unassignedCount = 0;
    std::vector<matching::RulePriority> relaxed;
    if (decision->round) {
        assignmentCount = decision->round->assignments.size();
        unassignedCount = decision->round->unassignedCourtIds.size();
        for (const auto& game : decision->round->assignments)
            for (const auto& id : domain::playersOf(game.teams))
                selected.insert(id);
        if (decision->roundMetadata)
            relaxed = decision->roundMetadata->relaxedPriorities;
    } else if (decision->game) {
        for (const auto& id : domain::playersOf(decision->game->teams))
            selected.insert(id);
        if (decision->gameMetadata)
            relaxed = decision->gameMetadata->relaxedPriorities;
    }
    Json relaxedNames = Json::array();
    for (auto priority : relaxed)
        relaxedNames.push_back(std::string(matching::enumName(priority)));
    if (kind == PendingProposalKind::ROUND) {
        log.log(LogLevel::DEBUG,
                "matching.selected_summary",
                {{"eventId", request.eventId},
                 {"assignmentCount", assignmentCount},
                 {"unassignedCourtCount", unassignedCount},
                 {"selectedPlayerCount", selected.size()},
                 {"relaxedPriorities", relaxedNames}});
    }

    // 3. The hand-over, in a second transaction, only onto the night matching was asked about.
    const std::optional<std::string> readProposalId = idOf(state.pendingProposal);
    // Nothing read before matching is relied on here without a fresh look, since other commands
    // may have committed meanwhile.
    auto stored = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<GenerationResult> {
            if (request.handOverCheck) {
                if (auto checked = request.handOverCheck(tx, HandOverStage::BEFORE_STORE); !checked)
                    return checked.error();
            }
            auto runtime = store.runtimeCheckpoints.findByEvent(request.eventId, tx);
            if (!runtime)
                return runtime.error();
            // Repeated from the first transaction because the editing session or event control may
            // have been lost while matching ran.
            if (auto guarded = guardEditing(*runtime, request.editing, m_control, request.eventId);
                !guarded)
                return guarded.error();
            auto revision = store.events.getRevision(request.eventId, tx);
            if (!revision)
                return revision.error();
            auto pending = store.pendingProposals.listByEvent(request.eventId, tx);
            if (!pending)
                return pending.error();
            // The first listed proposal is treated as the one being replaced, whatever its kind or
            // court.
            std::optional<domain::PendingProposal> replaced;
            if (!pending->empty())
                replaced = pending->front();
            const domain::Instant now = env.now();
            const std::string key = generationKeyFor(
                request.eventId, kind, *runtime, replaced, request.expectedRevision, now);
            // Uses the same now as the key above. With separate clock readings the time-based
            // fallback keys would differ even on an unchanged night, and the hand-over would be
            // refused.
            const std::string readKey = generationKeyFor(request.eventId,
                                                         kind,
                                                         state.runtime,
                                                         state.pendingProposal,
                                                         request.expectedRevision,
                                                         now);
            // Tested before the proposal and key comparison, so a moved revision is reported as a
            // stale revision and not as PROPOSAL_STALE.
            if (*revision != request.expectedRevision)
                return staleRevision(request.expectedRevision, *revision);
            // Catches changes that the revision alone does not show, such as a pending proposal
            // that appeared, vanished or got another id since the first read.
            if (idOf(replaced) != readProposalId || key != readKey)
                return Error::of(ErrorCode::PROPOSAL_STALE,
                                 "The Event changed while the proposal was generated.",
                                 Json{{"expectedRevision", request.expectedRevision},
                                      {"actualRevision", *revision}});

            domain::PendingProposal proposal;
            // A replacement keeps the id of the proposal it replaces; a first proposal takes its
            // generation key as id.
            proposal.id = replaced ? replaced->id : key;
            proposal.eventId = request.eventId;
            proposal.createdAt = now;
            proposal.generationKey = key;
            // The revision matching was asked about, not the advanced one returned in the result.
            proposal.baseRevision = request.expectedRevision;
            if (kind == PendingProposalKind::ROUND) {
                proposal.proposal = *decision->round;
                std::vector<domain::AssignmentPolicy> policies;
                // Policies record which relaxed rules each court's game was generated under. They
                // are joined to the games by court id, so metadata for a court without a game adds
                // nothing.
                if (decision->roundMetadata) {
                    for (const auto& assignment : decision->roundMetadata->assignments) {
                        auto priorities =
                            relaxationPriorities(assignment.metadata.relaxedPriorities);
                        // One relaxation that cannot be turned into a policy fails the whole
                        // round; it is not stored with that policy left out.
                        if (!priorities)
                            return Error::of(
                                ErrorCode::PROPOSAL_INVALID,
                                "Generated proposal contains unsupported relaxation authority.");
                        for (const auto& game : decision->round->assignments)
                            if (game.courtId == assignment.courtId)
                                policies.push_back(
                                    {game.courtId, game.teams, std::move(*priorities)});
                    }
                }
                proposal.assignmentPolicies = std::move(policies);
            } else {
                proposal.courtId = decision->game->courtId;
                proposal.proposal = *decision->game;
            }
            // The old entry is removed first when the kind changes or the game is on another
            // court. For example, a game on court "c2" replacing one on "c1" removes the old entry
            // and then saves the new one under the same id.
            if (replaced
                && (replaced->kind() != kind
                    || (kind == PendingProposalKind::GAME
                        && replaced->courtId != proposal.courtId))) {
                if (auto removed = store.pendingProposals.remove(replaced->id, tx); !removed)
                    return removed.error();
            }
            if (auto saved = store.pendingProposals.save(proposal, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, request.eventId, request.expectedRevision, tx);
            if (!next)
                return next.error();
            // Marks the next pick as done on the checkpoint. It must follow advanceRevision
            // because the checkpoint carries the new revision. The condition is false without a
            // checkpoint, so the double dereference has a value to copy.
            if (kind == PendingProposalKind::ROUND && isPreparingNextRound(*runtime)) {
                domain::RuntimeCheckpoint prepared = **runtime;
                prepared.nextPickGenerationKey = key;
                prepared.nextPickCompletedAt = now;
                prepared.revision = *next;
                prepared.updatedAt = now;
                if (auto saved = store.runtimeCheckpoints.save(prepared, tx); !saved)
                    return saved.error();
            }
            // The second call comes after all writes but still inside the transaction, so the
            // caller's check can still turn the hand-over into a failure.
            if (request.handOverCheck) {
                if (auto checked = request.handOverCheck(tx, HandOverStage::BEFORE_COMMIT);
                    !checked)
                    return checked.error();
            }
            GenerationResult result;
            result.revision = *next;
            result.proposal = std::move(proposal);
            result.replaced = replaced.has_value();
            return result;
        },
        log.operation());
    if (!stored)
        return fail(stored.error());

    // Written only once the storing transaction has returned success, so a refused hand-over never
    // appears as generated.
    log.log(LogLevel::INFO,
            stored->replaced ? "proposal.regenerated" : "proposal.generated",
            {{"eventId", request.eventId},
             {"proposalId", stored->proposal.id},
             {"generationKey", stored->proposal.generationKey},
             {"expectedRevision", request.expectedRevision},
             {"revision", stored->revision},
             {"assignmentCount", assignmentCount},
             {"unassignedCourtCount", unassignedCount},
             {"selectedPlayerCount", selected.size()},
             {"relaxedPriorities", relaxedNames},
             {"durationMs", log.durationMs()}});
    return stored;
}

} // namespace qv::runtime
