/*
 * Changes the proposals waiting on an event: adjusting a club round, saving an edited proposal,
 * discarding one, or turning a pending game into a started one. Each command runs inside a
 * transaction and passes through openGuarded, which checks permission, editing and revision and
 * hands back the state the later checks read. Edited club rounds are merged with mergeEditedRound
 * and validated by RoundDraftValidation, after which control of the event is checked again before
 * saving. Each command writes its change first and then advances the event's revision.
 * adjustClubRound and save also log the request and its outcome.
 */
#include "PendingProposals.h"

#include "domain/ProposalCheck.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/proposals/RoundDraftValidation.h"

#include <algorithm>
#include <set>

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;
using domain::PendingProposalKind;

Error invalid(std::string message)
{
    return Error::of(ErrorCode::PROPOSAL_INVALID, std::move(message));
}

// Names for the log only; a value outside the three kinds is logged as REPLACE.
std::string_view adjustmentName(AdjustmentKind kind)
{
    switch (kind) {
    case AdjustmentKind::REPLACE:
        return "REPLACE";
    case AdjustmentKind::FILL:
        return "FILL";
    case AdjustmentKind::SWAP:
        return "SWAP";
    }
    return "REPLACE";
}

// The event, its state and the actor, behind the permission, editing and revision guards.
struct Guarded
{
    domain::User actor;
    EventState state;
};

// Opens an event for a change. The order decides which error a caller sees: a missing permission
// hides everything else, and a refused editing claim is reported before a stale revision. On
// success the state's revision equals expectedRevision, which is why the commands pass
// expectedRevision on to advanceRevision.
Result<Guarded> openGuarded(const services::ServiceEnvironment& env,
                            const EventControlCheck& control,
                            const std::string& actorUserId,
                            const std::string& eventId,
                            std::int64_t expectedRevision,
                            const std::optional<EditingCaller>& editing,
                            const persistence::Transaction& tx)
{
    auto actor = services::authorizeActor(env, actorUserId, domain::Permission::OPERATE_EVENT, tx);
    if (!actor)
        return actor.error();
    auto state = EventReader(env).openEventIn(eventId, tx);
    if (!state)
        return state.error();
    if (auto guarded = guardEditing(state->runtime, editing, control, eventId); !guarded)
        return guarded.error();
    if (state->revision != expectedRevision)
        return staleRevision(expectedRevision, state->revision);
    return Guarded{std::move(*actor), std::move(*state)};
}

// Advice does not stop a change; each message travels with the successful outcome as a
// MATCHING_ADVICE warning.
void addAdvice(CommandOutcome& outcome, const std::vector<std::string>& advice)
{
    for (const auto& message : advice)
        outcome.warnings.push_back({WarningCode::MATCHING_ADVICE, message, Json::object()});
}

// True when the player is in the proposed game on exactly that court; being elsewhere in the round
// is not enough.
bool standsOn(const domain::ProposedRound& round,
              const std::string& courtId,
              const std::string& playerId)
{
    return std::any_of(
        round.assignments.begin(), round.assignments.end(), [&](const domain::ProposedGame& game) {
            return game.courtId == courtId && domain::containsPlayer(game.teams, playerId);
        });
}

bool inPlayingGame(const EventState& state, const std::string& playerId)
{
    return std::any_of(state.games.begin(), state.games.end(), [&](const domain::Game& game) {
        return game.status == domain::GameStatus::PLAYING
               && domain::containsPlayer(game.teams, playerId);
    });
}

// Works out the adjusted round without changing the one passed in. Checks that need the event
// state or the courts named in the request are made here; the remaining rules are left to the
// domain functions, whose errors come back as they are. A kind outside the three cases falls
// through to the last refusal.
Result<domain::ProposedRound> applyAdjustment(const EventState& state,
                                              const domain::ProposedRound& round,
                                              const ProposalAdjustment& adjustment)
{
    switch (adjustment.kind) {
    case AdjustmentKind::REPLACE: {
        const domain::Attendance* attendance = state.findAttendance(adjustment.incomingPlayerId);
        // While the proposal is being edited, a player still on court may be brought in; outside
        // editing that is refused. The availability and deferred-disposition tests apply either
        // way.
        const bool editing = state.runtime && state.runtime->proposalEditing;
        if (!attendance || attendance->status != domain::AttendanceStatus::AVAILABLE
            || hasDeferredDisposition(state, adjustment.incomingPlayerId)
            || (!editing && inPlayingGame(state, adjustment.incomingPlayerId)))
            return invalid("The replacement player must be available in the waiting list.");
        return domain::replaceProposedPlayer(
            round, adjustment.courtId, adjustment.outgoingPlayerId, adjustment.incomingPlayerId);
    }
    case AdjustmentKind::FILL: {
        if (!adjustment.assignment)
            return invalid("Choose an empty Court to fill.");
        const std::string& courtId = adjustment.assignment->courtId;
        if (std::any_of(round.assignments.begin(), round.assignments.end(), [&](const auto& game) {
                return game.courtId == courtId;
            }))
            return invalid("Choose an empty Court to fill.");
        // With a game on c1 and with c2 and c3 unassigned, filling c2 gives games on c1 and c2 and
        // leaves only c3 unassigned. Without the erase, c2 would be listed both as assigned and as
        // unassigned.
        domain::ProposedRound filled = round;
        filled.assignments.push_back(*adjustment.assignment);
        std::erase(filled.unassignedCourtIds, courtId);
        return domain::validateProposedRound(filled);
    }
    case AdjustmentKind::SWAP:
        // swapProposedPlayers is given only the player ids, so the courts the caller named are
        // checked here. If the first player has since moved from c1 to c2, a request still naming
        // c1 is refused.
        if (!standsOn(round, adjustment.firstCourtId, adjustment.firstPlayerId)
            || !standsOn(round, adjustment.secondCourtId, adjustment.secondPlayerId))
            return invalid("Both players must be in the specified proposed Court slots.");
        return domain::swapProposedPlayers(
            round, adjustment.firstPlayerId, adjustment.secondPlayerId);
    }
    return invalid("The adjustment is invalid.");
}

// Counts distinct players through a set, so an id that appears in several games counts once: games
// with a, b and b, c give 3.
std::int64_t playerCount(const domain::ProposedRound& round)
{
    std::set<std::string> players;
    for (const auto& game : round.assignments)
        for (const auto& id : domain::playersOf(game.teams))
            players.insert(id);
    return static_cast<std::int64_t>(players.size());
}

} // namespace

// Each of the three factories sets kind and the fields applyAdjustment reads for that kind; the
// others keep their defaults.
ProposalAdjustment
ProposalAdjustment::replace(std::string courtId, std::string outgoing, std::string incoming)
{
    ProposalAdjustment adjustment;
    adjustment.kind = AdjustmentKind::REPLACE;
    adjustment.courtId = std::move(courtId);
    adjustment.outgoingPlayerId = std::move(outgoing);
    adjustment.incomingPlayerId = std::move(incoming);
    return adjustment;
}

ProposalAdjustment ProposalAdjustment::fill(domain::ProposedGame assignment)
{
    ProposalAdjustment adjustment;
    adjustment.kind = AdjustmentKind::FILL;
    adjustment.assignment = std::move(assignment);
    return adjustment;
}

ProposalAdjustment ProposalAdjustment::swap(std::string firstCourtId,
                                            std::string firstPlayerId,
                                            std::string secondCourtId,
                                            std::string secondPlayerId)
{
    ProposalAdjustment adjustment;
    adjustment.kind = AdjustmentKind::SWAP;
    adjustment.firstCourtId = std::move(firstCourtId);
    adjustment.firstPlayerId = std::move(firstPlayerId);
    adjustment.secondCourtId = std::move(secondCourtId);
    adjustment.secondPlayerId = std::move(secondPlayerId);
    return adjustment;
}

// Applies one adjustment to the pending club round. The path is guards, adjustment, merge into the
// pending proposal, draft validation, a second control check, then the save. The steps before the
// save only build new values, so an error in them leaves the stored proposal as it was.
Result<ProposalChangeResult>
PendingProposals::adjustClubRound(const AdjustRoundRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(
        env, "matching", request.parent, request.nested ? &request.nested->log : nullptr);
    log.log(LogLevel::DEBUG,
            "proposal.adjust_requested",
            {{"eventId", request.eventId},
             {"proposalId", request.proposalId},
             {"expectedRevision", request.expectedRevision},
             {"adjustmentKind", std::string(adjustmentName(request.adjustment.kind))}});

    auto done = runCommandBody(
        store.transactionManager,
        request.nested,
        [&](const persistence::Transaction& tx) -> Result<ProposalChangeResult> {
            auto guarded = openGuarded(env,
                                       m_control,
                                       request.actorUserId,
                                       request.eventId,
                                       request.expectedRevision,
                                       request.editing,
                                       tx);
            if (!guarded)
                return guarded.error();
            const EventState& state = guarded->state;
            const auto& pending = state.pendingProposal;
            // Only a different pending round counts as a replacement. With nothing pending, or a
            // pending proposal that is not a round, control goes on to adjustmentRefusal.
            if (pending && pending->round() && pending->id != request.proposalId)
                return Error::of(ErrorCode::PROPOSAL_STALE,
                                 "The proposal has been replaced. Refresh and try again.");
            const ControlMode mode = m_control.stillControls(request.eventId)
                                         ? ControlMode::CONTROLLER
                                         : ControlMode::OBSERVER;
            // The dereferences of pending and its round below depend on this call refusing a state
            // without a pending round, so it has to stay ahead of them.
            if (auto refusal = adjustmentRefusal(state, guarded->actor.role, mode))
                return invalid(*refusal);

            auto edited = applyAdjustment(state, *pending->round(), request.adjustment);
            // Whatever code the domain rule gave, the caller sees PROPOSAL_INVALID. Its message
            // and details are kept, with a default text when the message is empty.
            if (!edited) {
                Error failure = edited.error();
                failure.code = ErrorCode::PROPOSAL_INVALID;
                if (failure.message.empty())
                    failure.message = "The adjustment is invalid.";
                return failure;
            }
            domain::PendingProposal merged =
                mergeEditedRound(*pending, std::move(*edited), state, request.expectedRevision);
            auto advice =
                RoundDraftValidation(env, m_executor).validate(state, merged, log.operation());
            if (!advice)
                return advice.error();
            // Control comes from m_control rather than from the state read in this transaction, so
            // it can change while validation runs. Checking again after validation and before the
            // save keeps an operator who has lost control in the meantime from overwriting the
            // round.
            if (!m_control.stillControls(request.eventId))
                return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                 "Event control was lost while validating the adjustment.");
            if (auto saved = store.pendingProposals.save(merged, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, request.eventId, request.expectedRevision, tx);
            if (!next)
                return next.error();
            ProposalChangeResult result;
            result.revision = *next;
            result.proposal = std::move(merged);
            addAdvice(result, *advice);
            return result;
        },
        log.operation());
    if (!done) {
        Json context{{"eventId", request.eventId},
                     {"proposalId", request.proposalId},
                     {"expectedRevision", request.expectedRevision}};
        // When the error carries the event's actual revision, it is copied so that the log shows
        // it beside the expected one. The is_object test comes first because details need not be
        // an object.
        if (done.error().details.is_object() && done.error().details.contains("actualRevision"))
            context["actualRevision"] = done.error().details["actualRevision"];
        log.failed("proposal.adjust_failed", done.error(), std::move(context));
        return done;
    }
    const domain::ProposedRound& round = *done->proposal.round();
    log.log(LogLevel::INFO,
            "proposal.adjusted",
            {{"eventId", request.eventId},
             {"proposalId", done->proposal.id},
             {"generationKey", done->proposal.generationKey},
             {"expectedRevision", request.expectedRevision},
             {"revision", done->revision},
             {"assignmentCount", round.assignments.size()},
             {"unassignedCourtCount", round.unassignedCourtIds.size()},
             {"selectedPlayerCount", playerCount(round)},
             {"policy", "OPERATOR_OVERRIDE"},
             {"durationMs", log.durationMs()}});
    return done;
}

// Replaces the content of a pending proposal with the one in the request. The path splits in the
// middle: a club night merges and validates like adjustClubRound, while any other event overwrites
// the pending proposal of the same kind. Both branches fill updated, which one shared save then
// stores.
Result<ProposalChangeResult> PendingProposals::save(const SaveProposalRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(
        env, "matching", request.parent, request.nested ? &request.nested->log : nullptr);
    const PendingProposalKind kind = std::holds_alternative<domain::ProposedRound>(request.proposal)
                                         ? PendingProposalKind::ROUND
                                         : PendingProposalKind::GAME;
    log.log(LogLevel::DEBUG,
            "proposal.save_requested",
            {{"eventId", request.eventId},
             {"expectedRevision", request.expectedRevision},
             {"kind", std::string(domain::enumName(kind))}});
    // Set inside the body and read by the success log, which runs after the state has gone out of
    // scope.
    bool clubNight = false;

    auto done = runCommandBody(
        store.transactionManager,
        request.nested,
        [&](const persistence::Transaction& tx) -> Result<ProposalChangeResult> {
            // The structure is checked before the event is opened, so a malformed proposal is
            // refused as PROPOSAL_INVALID even when the revision is stale as well.
            Result<void> structure = success();
            if (const auto* round = std::get_if<domain::ProposedRound>(&request.proposal)) {
                if (auto checked = domain::validateProposedRound(*round); !checked)
                    structure = checked.error();
            } else if (auto checked = domain::validateProposedGame(
                           std::get<domain::ProposedGame>(request.proposal));
                       !checked) {
                structure = checked.error();
            }
            if (!structure)
                return invalid(structure.error().message.empty() ? "The proposal is invalid."
                                                                 : structure.error().message);
            auto guarded = openGuarded(env,
                                       m_control,
                                       request.actorUserId,
                                       request.eventId,
                                       request.expectedRevision,
                                       request.editing,
                                       tx);
            if (!guarded)
                return guarded.error();
            const EventState& state = guarded->state;
            auto pending = store.pendingProposals.listByEvent(request.eventId, tx);
            if (!pending)
                return pending.error();
            // This command edits an existing proposal and does not create a first one, so an event
            // with none pending is refused in both branches.
            if (pending->empty())
                return Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND,
                                 "The pending proposal was not found.");

            ProposalChangeResult result;
            domain::PendingProposal updated;
            clubNight = state.isClubNight();
            if (clubNight) {
                // On a club night only a whole round can be saved; a single game is refused here
                // whoever sends it. The std::get below relies on this, since it would throw on a
                // game.
                if (kind != PendingProposalKind::ROUND)
                    return invalid(
                        "A controlling operator or administrator must edit the Club proposal.");
                const ControlMode mode = m_control.stillControls(request.eventId)
                                             ? ControlMode::CONTROLLER
                                             : ControlMode::OBSERVER;
                // This must come before the merge, which dereferences state.pendingProposal.
                if (auto refusal = adjustmentRefusal(state, guarded->actor.role, mode))
                    return invalid(*refusal);
                updated = mergeEditedRound(*state.pendingProposal,
                                           std::get<domain::ProposedRound>(request.proposal),
                                           state,
                                           request.expectedRevision);
                auto advice =
                    RoundDraftValidation(env, m_executor).validate(state, updated, log.operation());
                if (!advice)
                    return advice.error();
                if (!m_control.stillControls(request.eventId))
                    return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                     "Event control was lost while validating the proposal.");
                addAdvice(result, *advice);
            } else {
                const auto sameKind =
                    std::find_if(pending->begin(), pending->end(), [&](const auto& proposal) {
                        return proposal.kind() == kind;
                    });
                // A pending proposal of the other kind does not count: saving a round while only a
                // game is pending is an error, and the round is not added beside it.
                if (sameKind == pending->end())
                    return Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND,
                                     kind == PendingProposalKind::ROUND
                                         ? "The pending round was not found."
                                         : "The pending Game was not found.");
                // Starting from a copy keeps the id and generation key of the pending proposal;
                // only the content, the base revision and what depends on the courts and teams
                // change below.
                updated = *sameKind;
                updated.proposal = request.proposal;
                // acceptGame depends on this value. Saving a game at revision 7 stores base 7 and
                // moves the event to 8, and acceptance then wants base + 1 to equal the expected
                // revision, 8. Another change in between makes that 9, and the proposal is stale.
                updated.baseRevision = request.expectedRevision;
                if (const auto* round = updated.round()) {
                    // A policy is kept only while the round still has a game on its court with the
                    // same teams and MATCHING_ENGINE as the source. With policies for c1 and c2,
                    // an edit that changes only the teams on c2 erases the policy for c2 and keeps
                    // the one for c1.
                    if (updated.assignmentPolicies) {
                        std::erase_if(
                            *updated.assignmentPolicies,
                            [&](const domain::AssignmentPolicy& policy) {
                                return !std::any_of(
                                    round->assignments.begin(),
                                    round->assignments.end(),
                                    [&](const auto& game) {
                                        return game.courtId == policy.courtId
                                               && game.teams == policy.teams
                                               && game.source
                                                      == domain::ProposalSource::MATCHING_ENGINE;
                                    });
                            });
                    }
                } else {
                    const std::string& court = updated.game()->courtId;
                    // When the game moves to another court, the entry stored under the old court
                    // is removed first, and the save below writes it with the new one. The id
                    // stays the same, since updated is a copy.
                    if (updated.courtId != court) {
                        if (auto removed = store.pendingProposals.remove(sameKind->id, tx);
                            !removed)
                            return removed.error();
                        updated.courtId = court;
                    }
                }
            }
            if (auto saved = store.pendingProposals.save(updated, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, request.eventId, request.expectedRevision, tx);
            if (!next)
                return next.error();
            result.revision = *next;
            result.proposal = std::move(updated);
            return result;
        },
        log.operation());
    if (!done) {
        Json context{{"eventId", request.eventId}, {"expectedRevision", request.expectedRevision}};
        if (done.error().details.is_object() && done.error().details.contains("actualRevision"))
            context["actualRevision"] = done.error().details["actualRevision"];
        log.failed("proposal.save_failed", done.error(), std::move(context));
        return done;
    }
    Json saved{{"eventId", request.eventId},
               {"proposalId", done->proposal.id},
               {"generationKey", done->proposal.generationKey},
               {"expectedRevision", request.expectedRevision},
               {"revision", done->revision},
               {"durationMs", log.durationMs()}};
    if (const auto* round = done->proposal.round()) {
        saved["assignmentCount"] = round->assignments.size();
        saved["unassignedCourtCount"] = round->unassignedCourtIds.size();
        saved["selectedPlayerCount"] = playerCount(*round);
    }
    if (clubNight)
        saved["policy"] = "OPERATOR_OVERRIDE";
    log.log(LogLevel::INFO, "proposal.saved", std::move(saved));
    return done;
}

// Removes one pending proposal. This counts as a change to the event, so the revision advances
// although nothing new is stored. Unlike adjusting and saving, it writes no log records of its own
// and runs no draft validation.
Result<CommandOutcome> PendingProposals::discard(const DiscardProposalRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<CommandOutcome> {
            auto guarded = openGuarded(env,
                                       m_control,
                                       request.actorUserId,
                                       request.eventId,
                                       request.expectedRevision,
                                       request.editing,
                                       tx);
            if (!guarded)
                return guarded.error();
            // A court id selects the pending game on that court; without one the pending round is
            // meant.
            auto pending =
                request.courtId
                    ? store.pendingProposals.findGame(request.eventId, *request.courtId, tx)
                    : store.pendingProposals.findRound(request.eventId, tx);
            if (!pending)
                return pending.error();
            if (!pending->has_value())
                return Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND,
                                 "The pending proposal was not found.");
            if (auto removed = store.pendingProposals.remove((*pending)->id, tx); !removed)
                return removed.error();
            auto next = advanceRevision(env, request.eventId, request.expectedRevision, tx);
            if (!next)
                return next.error();
            CommandOutcome outcome;
            outcome.revision = *next;
            return outcome;
        });
}

// Turns the pending game of one court into a started game. The game is rebuilt from the proposal
// and checked against the event as it stands now. Saving it, removing the proposal and advancing
// the revision share one transaction, since a started game and its pending proposal should not
// exist side by side.
Result<AcceptGameResult> PendingProposals::acceptGame(const AcceptGameRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<AcceptGameResult> {
            auto guarded = openGuarded(env,
                                       m_control,
                                       request.actorUserId,
                                       request.eventId,
                                       request.expectedRevision,
                                       std::nullopt,
                                       tx);
            if (!guarded)
                return guarded.error();
            const EventState& state = guarded->state;
            if (state.event.status != domain::EventStatus::RUNNING
                || state.event.mode != domain::EventMode::GAME_BASED)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "Game acceptance requires a running Game-Based Event.");
            auto pending = store.pendingProposals.findGame(request.eventId, request.courtId, tx);
            if (!pending)
                return pending.error();
            if (!pending->has_value() || !(*pending)->game())
                return Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND,
                                 "The pending Game was not found.");
            const domain::PendingProposal& proposal = **pending;
            // The proposal must be the event's latest change: base 7 fits expected revision 8, the
            // one its own save produced, while 9 means something else has changed since.
            if (proposal.baseRevision + 1 != request.expectedRevision)
                return Error::of(ErrorCode::PROPOSAL_STALE, "The pending Game is stale.");
            auto id = env.newId();
            if (!id)
                return id.error();
            const domain::Instant now = env.now();
            const domain::ProposedGame& proposed = *proposal.game();
            auto game = domain::createGame(
                {*id, request.eventId, proposed.courtId, proposed.format, proposed.teams, now});
            if (!game)
                return invalid(game.error().message);
            const domain::ProposalCheckContext context{state.event,
                                                       state.players,
                                                       state.courts,
                                                       state.eventCourts,
                                                       state.attendance,
                                                       state.games};
            // The new game is still unsaved and absent from state.games, so it is compared only
            // with the others. The violation's name goes into reasonCode for callers that need
            // more than the text.
            if (auto violation = domain::checkGame(context, *game))
                return Error::of(
                    ErrorCode::PROPOSAL_INVALID,
                    violation->message,
                    Json{{"reasonCode", std::string(domain::enumName(violation->code))}});
            auto started = domain::startGame(*game, now);
            if (!started)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, started.error().message);
            if (auto saved = store.games.save(*started, tx); !saved)
                return saved.error();
            // Removing the proposal along with saving the game keeps it from being accepted a
            // second time.
            if (auto removed = store.pendingProposals.remove(proposal.id, tx); !removed)
                return removed.error();
            auto next = advanceRevision(env, request.eventId, request.expectedRevision, tx);
            if (!next)
                return next.error();
            AcceptGameResult result;
            result.revision = *next;
            result.gameId = *id;
            return result;
        });
}

} // namespace qv::runtime
