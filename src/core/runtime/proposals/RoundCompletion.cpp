/*
 * Fills the courts still empty in an event's pending round proposal without moving games already
 * in it, and reruns that work after changes such as a check-in. A completion reads the draft in
 * one transaction, asks matching for games outside any transaction, merges them behind the fixed
 * ones, then validates and stores the result in a second transaction. The revision seen by the
 * read ties the phases together: the second transaction refuses if it has moved. The follow-up
 * path first checks that the next round is prepared and still open to change, and generates a
 * whole round when there is no draft to complete.
 */
#include "RoundCompletion.h"

#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/projection/ExclusionList.h"
#include "runtime/projection/SnapshotBuilder.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/ProposalRules.h"
#include "runtime/proposals/RoundDraftValidation.h"

#include <algorithm>
#include <set>

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;
using domain::RuntimePhase;

constexpr const char* kUnavailable = "Matching is temporarily unavailable. Try again.";

// True only for a running event whose runtime exists and is in one of three phases. Both
// transactions dereference the runtime after this check without testing it again, so the test for
// its presence has to stay here.
bool hasUpcomingRound(const EventState& state)
{
    const auto& runtime = state.runtime;
    return state.event.status == domain::EventStatus::RUNNING && runtime
           && (runtime->phase == RuntimePhase::READY
               || runtime->phase == RuntimePhase::ROUND_PLAYING
               || runtime->phase == RuntimePhase::CHANGEOVER);
}

bool isDurableClubNight(const EventState& state)
{
    return state.isClubNight() && state.event.mode == domain::EventMode::TIMER_BASED;
}

// The completeness record counts only while its generation key matches the runtime's next pick
// key, so a record made for an earlier pick stops counting once the key moves on. It must also say
// ALREADY_FULL and carry both an approved proposal id and a checked revision. An approved draft
// skips the search for more games.
bool isApproved(const EventState& state)
{
    const auto& runtime = state.runtime;
    if (!runtime || !runtime->completeness || !state.pendingProposal)
        return false;
    const auto& completeness = *runtime->completeness;
    return completeness.generationKey == runtime->nextPickGenerationKey.value_or(std::string())
           && completeness.outcome == domain::CompletenessOutcome::ALREADY_FULL
           && completeness.approvedProposalId.has_value()
           && completeness.checkedRevision.has_value();
}

// A failure with the stage it happened at, for the log.
struct Failure
{
    Error error;
    std::string stage;
    // Set only for failures that come from a matching error; it goes to the log and not into the
    // error returned to the caller.
    std::optional<std::string> workerReasonCode;
};

// Pairs an error with its stage so that a refusal can be returned in one expression.
Failure
at(Error error, std::string stage, std::optional<std::string> workerReasonCode = std::nullopt)
{
    return {std::move(error), std::move(stage), std::move(workerReasonCode)};
}

// Everything the search and merge need from the first transaction, copied out so that no database
// read is needed between the two transactions.
struct Draft
{
    EventState state;
    matching::MatchingSnapshot snapshot;
    // Players kept out of the search because of their dispositions; those already in the draft are
    // added separately later.
    std::vector<std::string> excluded;
    // Enabled, active courts that have no game in the draft, in the order of the event's courts.
    std::vector<std::string> remainingCourts;
    bool approved = false;
};

Json stringList(const std::vector<std::string>& values)
{
    Json list = Json::array();
    for (const auto& value : values)
        list.push_back(value);
    return list;
}

} // namespace

// The switch has no default, so a compiler can warn when a new trigger lacks a name; the return
// after it covers values outside the enumerators.
std::string_view triggerName(CompletionTrigger trigger)
{
    switch (trigger) {
    case CompletionTrigger::OPERATOR_FILL:
        return "OPERATOR_FILL";
    case CompletionTrigger::SYSTEM:
        return "SYSTEM";
    case CompletionTrigger::CUTOFF:
        return "CUTOFF";
    case CompletionTrigger::CHECK_IN:
        return "CHECK_IN";
    case CompletionTrigger::PAIRING_CHANGE:
        return "PAIRING_CHANGE";
    case CompletionTrigger::SETTINGS_CHANGE:
        return "SETTINGS_CHANGE";
    case CompletionTrigger::PLAYER_DISPOSITION_CHANGE:
        return "PLAYER_DISPOSITION_CHANGE";
    }
    return "SYSTEM";
}

// Maps the four follow-up triggers one to one. OPERATOR_FILL and CUTOFF cannot come out of here,
// so a completion logged with either was not started by a follow-up.
CompletionTrigger completionTriggerOf(FollowUpTrigger trigger)
{
    switch (trigger) {
    case FollowUpTrigger::CHECK_IN:
        return CompletionTrigger::CHECK_IN;
    case FollowUpTrigger::PLAYER_DISPOSITION_CHANGE:
        return CompletionTrigger::PLAYER_DISPOSITION_CHANGE;
    case FollowUpTrigger::PAIRING_CHANGE:
        return CompletionTrigger::PAIRING_CHANGE;
    case FollowUpTrigger::SETTINGS_CHANGE:
        return CompletionTrigger::SETTINGS_CHANGE;
    }
    return CompletionTrigger::SYSTEM;
}

// Passing the actor turns on the permission and role checks in complete(), and the expected
// revision makes it refuse if the event has moved since the operator last saw it.
Result<CompletionOutcome>
RoundCompletion::completeForController(const ControllerCompletionRequest& request) const
{
    return complete({request.eventId,
                     request.actorUserId,
                     request.expectedRevision,
                     CompletionTrigger::OPERATOR_FILL,
                     0,
                     request.parent});
}

// Without an actor the permission and role checks are skipped, and without an expected revision
// the call works on whatever revision it reads. Event control and the check between the two
// transactions still apply.
Result<CompletionOutcome>
RoundCompletion::completeForSystem(const std::string& eventId,
                                   const SystemCompletionOptions& options) const
{
    return complete({eventId,
                     std::nullopt,
                     std::nullopt,
                     options.trigger,
                     options.retryAttempt,
                     options.parent});
}

// Returns an error for each refusal, but finding no further game is a success with outcome
// PARTIAL. Nothing is written unless at least one game was added.
Result<CompletionOutcome> RoundCompletion::complete(const Call& call) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "matching", call.parent);
    const std::string trigger(triggerName(call.trigger));
    // Grows as the work proceeds and is copied into each log record, so a failure during the read
    // carries only these three fields while a later one also has the revision, proposal and
    // counts.
    Json facts{
        {"eventId", call.eventId}, {"trigger", trigger}, {"retryAttempt", call.retryAttempt}};
    {
        Json requested = facts;
        if (call.expectedRevision)
            requested["expectedRevision"] = *call.expectedRevision;
        log.log(LogLevel::DEBUG, "proposal.completion_requested", std::move(requested));
    }
    // Common exit for failures: logs the error with its stage and duration, then hands the same
    // error back to the caller.
    auto fail = [&](const Failure& failure) -> Result<CompletionOutcome> {
        Json record = facts;
        if (call.expectedRevision)
            record["expectedRevision"] = *call.expectedRevision;
        const auto& details = failure.error.details;
        // A string reasonCode in the error's details takes precedence over the code derived from
        // the error itself, so a PROPOSAL_INVALID raised during editing is logged as the more
        // exact PROPOSAL_EDITING if reasonCodeOr accepts it.
        record["reasonCode"] =
            details.is_object() && details.contains("reasonCode")
                    && details["reasonCode"].is_string()
                ? diagnostics::reasonCodeOr(details["reasonCode"].get<std::string>(),
                                            "UNEXPECTED_FAILURE")
                : services::reasonCodeOf(failure.error);
        record["failureStage"] = failure.stage;
        if (failure.workerReasonCode)
            record["workerReasonCode"] = *failure.workerReasonCode;
        record["durationMs"] = log.durationMs();
        log.log(failureLevel(failure.error), "proposal.completion_failed", std::move(record));
        return failure.error;
    };
    const bool operatorCall = call.actorUserId.has_value();

    // 1. Read the draft and the night.
    std::optional<Failure> readFailure;
    // The refusals here are also kept in readFailure. If the transaction fails without one, the
    // error came from running it, and it is logged as PERSISTENCE_EXCEPTION instead of READ.
    auto read = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<Draft> {
            auto refuse = [&](Error error) -> Result<Draft> {
                readFailure = at(error, "READ");
                return error;
            };
            std::optional<domain::User> actor;
            if (operatorCall) {
                auto authorized = services::authorizeActor(
                    env, *call.actorUserId, domain::Permission::OPERATE_EVENT, tx);
                if (!authorized)
                    return refuse(authorized.error());
                actor = *authorized;
            }
            auto state = EventReader(env).openEventIn(call.eventId, tx);
            if (!state)
                return refuse(state.error());
            // If the operator acted on revision 41 and the event is now at 42, the call stops
            // here, before any search is made.
            if (call.expectedRevision && state->revision != *call.expectedRevision)
                return refuse(staleRevision(*call.expectedRevision, state->revision));
            // Applies to system calls as well as operators: completion proceeds only where event
            // control is held. It is asked again before and after validation because control can
            // be lost during the search.
            if (!m_control.stillControls(call.eventId))
                return refuse(
                    Error::of(ErrorCode::NOT_EVENT_CONTROLLER, "Event control was lost."));
            if (state->runtime && state->runtime->proposalEditing)
                return refuse(
                    Error::of(ErrorCode::PROPOSAL_INVALID,
                              "Automatic completion is suspended while proposals are being edited.",
                              Json{{"reasonCode", "PROPOSAL_EDITING"}}));
            if (!isDurableClubNight(*state))
                return refuse(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                        "Completion requires a durable Club Event."));
            if (!hasUpcomingRound(*state))
                return refuse(
                    Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                              "Completion requires a running Event with an upcoming round."));
            if (!state->pendingProposal || !state->pendingProposal->round())
                return refuse(Error::of(ErrorCode::PENDING_PROPOSAL_NOT_FOUND,
                                        "Generate a round before filling its empty Courts."));
            const auto& runtime = *state->runtime;
            // In READY the draft's generation key is not compared. In the other two phases it must
            // equal the runtime's next pick key, otherwise the draft was made for a different
            // pick.
            if (runtime.phase != RuntimePhase::READY
                && state->pendingProposal->generationKey
                       != runtime.nextPickGenerationKey.value_or(std::string()))
                return refuse(Error::of(ErrorCode::PROPOSAL_STALE,
                                        "The proposal no longer belongs to the upcoming round."));
            if (actor) {
                const ControlMode mode = m_control.stillControls(call.eventId)
                                             ? ControlMode::CONTROLLER
                                             : ControlMode::OBSERVER;
                if (auto refusal = adjustmentRefusal(*state, actor->role, mode))
                    return refuse(Error::of(ErrorCode::NOT_EVENT_CONTROLLER, *refusal));
            }
            Draft draft;
            draft.approved = isApproved(*state);
            draft.snapshot = matchingSnapshotOf(*state, env.now());
            draft.excluded = exclusionList(state->eventPlayerDispositions);
            const domain::ProposedRound& round = *state->pendingProposal->round();
            // Court availability is worked out from the event as it is now, not from the draft's
            // unassigned list. With courts A, B, C and D, games on A and B, and D disabled, only C
            // remains.
            for (const auto& eventCourt : state->eventCourts) {
                const domain::Court* court = state->findCourt(eventCourt.courtId);
                const bool assigned = std::any_of(
                    round.assignments.begin(), round.assignments.end(), [&](const auto& game) {
                        return game.courtId == eventCourt.courtId;
                    });
                if (eventCourt.enabled && court && court->active && !assigned)
                    draft.remainingCourts.push_back(eventCourt.courtId);
            }
            // Must come last: the round reference and the court lookups above point into this
            // state, and moving it earlier would leave them reading a moved-from object.
            draft.state = std::move(*state);
            return draft;
        },
        log.operation());
    if (!read)
        return fail(readFailure ? *readFailure : at(read.error(), "PERSISTENCE_EXCEPTION"));

    // These references point into the read result, which stays alive until the function returns,
    // so the second transaction can still compare against them.
    const EventState& state = read->state;
    const domain::PendingProposal& stored = *state.pendingProposal;
    const domain::ProposedRound& round = *stored.round();
    const std::int64_t readRevision = state.revision;
    std::vector<std::string> draftPlayers;
    std::set<std::string> fixedSources;
    for (const auto& game : round.assignments) {
        for (const auto& id : domain::playersOf(game.teams))
            draftPlayers.push_back(id);
        fixedSources.insert(std::string(domain::enumName(game.source)));
    }
    // Counts for the log only. With ten players available and two of them deferred, the log shows
    // 10 available and 8 eligible for the upcoming round.
    std::int64_t available = 0;
    std::int64_t upcomingEligible = 0;
    for (const auto& attendance : state.attendance) {
        if (attendance.status != domain::AttendanceStatus::AVAILABLE)
            continue;
        ++available;
        if (!hasDeferredDisposition(state, attendance.playerId))
            ++upcomingEligible;
    }
    facts["revision"] = readRevision;
    facts["proposalId"] = stored.id;
    facts["generationKey"] = stored.generationKey;
    facts["fixedAssignmentCount"] = round.assignments.size();
    facts["availableCount"] = available;
    facts["upcomingEligibleCount"] = upcomingEligible;
    {
        // The set has already removed duplicates and sorted the names; the limit of 16 keeps the
        // log record small.
        Json sources = Json::array();
        for (const auto& source : fixedSources)
            if (sources.size() < 16)
                sources.push_back(source);
        facts["fixedSources"] = sources;
        Json summary = facts;
        summary["unassignedCourtCount"] = round.unassignedCourtIds.size();
        summary["remainingCourtCount"] = read->remainingCourts.size();
        log.log(LogLevel::DEBUG, "proposal.completion_input_summary", std::move(summary));
    }

    // 2. Search the remaining courts, outside any transaction.
    std::vector<domain::ProposedGame> added;
    // One policy for each added game that matching returned metadata for, recording which
    // priorities were relaxed to make it.
    std::vector<domain::AssignmentPolicy> addedPolicies;
    Json relaxedNames = Json::array();
    // An approved draft is left alone even if courts are free. In that case, or with no court
    // left, nothing is searched and the second transaction reports ALREADY_FULL after its checks.
    if (!read->remainingCourts.empty() && !read->approved) {
        matching::RoundSelection selection;
        selection.courtIds = read->remainingCourts;
        // Players in the draft come first, then the excluded ones not already listed. Draft
        // players P1 to P4 with exclusions P4 and P9 give P1, P2, P3, P4, P9, so nobody can be
        // picked for a second game in the round.
        selection.excludedPlayerIds = draftPlayers;
        for (const auto& id : read->excluded)
            if (std::find(draftPlayers.begin(), draftPlayers.end(), id) == draftPlayers.end())
                selection.excludedPlayerIds.push_back(id);
        MatchingRequestContext context{log.operation(), state.runtime->roundNumber};
        auto decision = m_executor.generateRound(read->snapshot, selection, context);
        if (!decision) {
            const Error& error = decision.error();
            // When matching cannot be reached the caller gets a fixed message asking to try again,
            // and the underlying code is kept for the log. For other matching errors, below, the
            // caller gets matching's own message and code.
            if (isMatchingUnavailable(error))
                return fail(at(Error::of(ErrorCode::PROPOSAL_INVALID,
                                         kUnavailable,
                                         Json{{"reasonCode", "PROPOSAL_INVALID"}}),
                               "WORKER_EXCEPTION",
                               diagnostics::reasonCodeOr(
                                   error.details.is_object() && error.details.contains("reasonCode")
                                           && error.details["reasonCode"].is_string()
                                       ? error.details["reasonCode"].get<std::string>()
                                       : std::string(error.codeName()),
                                   "RPC_REJECTED")));
            return fail(at(Error::of(ErrorCode::PROPOSAL_INVALID,
                                     error.message,
                                     Json{{"matchingCode", error.codeName()}}),
                           "WORKER_RESULT",
                           std::string(error.codeName())));
        }
        // A decision without a round is not an error. It leaves the added list empty, and the call
        // then ends as PARTIAL.
        if (decision->found() && decision->round) {
            std::set<std::string> usedCourts;
            // Seeded with the draft's players and the excluded ones, so a returned game using any
            // of them clashes just like one that uses a player twice.
            std::set<std::string> usedPlayers(selection.excludedPlayerIds.begin(),
                                              selection.excludedPlayerIds.end());
            for (const auto& game : decision->round->assignments) {
                const bool remaining = std::find(read->remainingCourts.begin(),
                                                 read->remainingCourts.end(),
                                                 game.courtId)
                                       != read->remainingCourts.end();
                // insert() reports false for a value already present, which catches a court
                // returned twice. If only C remains, a game on B clashes, and so does a second
                // game on C. One clash rejects the whole result; no part of it is merged.
                bool clash = !remaining || !usedCourts.insert(game.courtId).second;
                for (const auto& id : domain::playersOf(game.teams))
                    clash = clash || !usedPlayers.insert(id).second;
                if (clash)
                    return fail(at(Error::of(ErrorCode::PROPOSAL_INVALID,
                                             "Matching returned a Court or player already assigned "
                                             "in the upcoming round."),
                                   "WORKER_RESULT"));
                added.push_back(game);
            }
            if (decision->roundMetadata) {
                for (auto priority : decision->roundMetadata->relaxedPriorities)
                    relaxedNames.push_back(std::string(matching::enumName(priority)));
                for (const auto& assignment : decision->roundMetadata->assignments) {
                    // A relaxation that cannot be turned into a policy rejects the whole result,
                    // so a game is not stored without a record of what was relaxed for it.
                    auto priorities = relaxationPriorities(assignment.metadata.relaxedPriorities);
                    if (!priorities)
                        return fail(
                            at(Error::of(
                                   ErrorCode::PROPOSAL_INVALID,
                                   "Generated proposal contains unsupported relaxation authority."),
                               "WORKER_RESULT"));
                    // Metadata is matched to games by court. Courts are unique among the added
                    // games, so each metadata entry yields at most one policy.
                    for (const auto& game : added)
                        if (game.courtId == assignment.courtId)
                            addedPolicies.push_back({game.courtId, game.teams, *priorities});
                }
            }
        } else if (decision->reason) {
            using R = matching::NoResultReason;
            const R reason = *decision->reason;
            facts["searchReason"] = std::string(matching::enumName(reason));
            // Separates a shortage of players or courts from a search that ended without a result
            // for another reason. It affects the log only; the outcome is PARTIAL in both cases.
            const bool capacity = reason == R::INSUFFICIENT_PLAYERS
                                  || reason == R::ALL_PLAYERS_UNAVAILABLE
                                  || reason == R::COURT_UNAVAILABLE || reason == R::COURT_NOT_FOUND;
            facts["evidenceClass"] = capacity ? "CAPACITY_LIMIT" : "BOUNDED_SEARCH";
        }
    }
    facts["relaxedPriorities"] = relaxedNames;

    // The merged draft: the fixed assignments first, then the new ones.
    domain::PendingProposal merged = stored;
    domain::ProposedRound mergedRound = round;
    // Starts from the draft's own list, adds courts that are free now but missing from it, then
    // takes out the ones just filled. With C listed, C and D free and a game added on C, the list
    // ends as D.
    std::vector<std::string> unassigned = round.unassignedCourtIds;
    for (const auto& court : read->remainingCourts)
        if (std::find(unassigned.begin(), unassigned.end(), court) == unassigned.end())
            unassigned.push_back(court);
    for (const auto& game : added) {
        mergedRound.assignments.push_back(game);
        std::erase(unassigned, game.courtId);
    }
    mergedRound.unassignedCourtIds = std::move(unassigned);
    // Only a round that gained games goes through this check, and the version it returns replaces
    // the merged one. New policies are appended, so those stored for the fixed games are kept.
    if (!added.empty()) {
        auto normalised = domain::validateProposedRound(mergedRound);
        if (!normalised)
            return fail(at(Error::of(ErrorCode::PROPOSAL_INVALID,
                                     normalised.error().message.empty()
                                         ? "Matching returned an invalid round."
                                         : normalised.error().message),
                           "MERGE"));
        mergedRound = std::move(*normalised);
        auto policies = stored.assignmentPolicies.value_or(std::vector<domain::AssignmentPolicy>{});
        policies.insert(policies.end(), addedPolicies.begin(), addedPolicies.end());
        merged.assignmentPolicies = std::move(policies);
    }
    merged.proposal = mergedRound;
    // Records the revision that the merged draft was built on; the second transaction goes on only
    // if the event is still at it.
    merged.baseRevision = readRevision;

    // 3. Check and store, in a second transaction, only onto the draft that was read.
    std::optional<Failure> writeFailure;
    DraftValidationFacts validationFacts;
    auto written = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<CompletionOutcome> {
            // Takes the stage as an argument because refusals in this transaction can come from
            // the write checks, the required match count or validation, and the log tells them
            // apart.
            auto refuse = [&](Error error, const char* stage) -> Result<CompletionOutcome> {
                writeFailure = at(error, stage);
                return error;
            };
            auto current = EventReader(env).openEventIn(call.eventId, tx);
            if (!current)
                return refuse(current.error(), "WRITE");
            if (current->runtime && current->runtime->proposalEditing)
                return refuse(
                    Error::of(ErrorCode::PROPOSAL_INVALID,
                              "Automatic completion is suspended while proposals are being edited.",
                              Json{{"reasonCode", "PROPOSAL_EDITING"}}),
                    "WRITE");
            // The search ran with no transaction open, so the event may have changed meanwhile. If
            // 41 was read and 42 is found, the games were chosen for an outdated state and are
            // dropped, with both numbers in the error.
            if (current->revision != readRevision)
                return refuse(Error::of(ErrorCode::STALE_REVISION,
                                        "The Event changed while completing the round.",
                                        Json{{"expectedRevision", readRevision},
                                             {"actualRevision", current->revision}}),
                              "WRITE");
            if (!isDurableClubNight(*current) || !hasUpcomingRound(*current))
                return refuse(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                        "The Event is no longer eligible for completion."),
                              "WRITE");
            const auto& pending = current->pendingProposal;
            // Outside READY the next pick key must also be the one that was read; in READY the
            // proposal's id and generation key are enough.
            const bool outsideReady = current->runtime->phase != RuntimePhase::READY;
            if (!pending || !pending->round() || pending->id != stored.id
                || pending->generationKey != stored.generationKey
                || (outsideReady
                    && current->runtime->nextPickGenerationKey
                           != state.runtime->nextPickGenerationKey))
                return refuse(
                    Error::of(ErrorCode::PROPOSAL_STALE,
                              "The upcoming proposal changed while completing the round."),
                    "WRITE");
            if (!m_control.stillControls(call.eventId))
                return refuse(Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                        "Event control was lost while completing the round."),
                              "WRITE");
            // An approved draft had no search, so its existing number of games is checked against
            // the requirement here before it can be reported as full.
            if (read->approved) {
                if (auto counted = checkRequiredMatchCount(*current, round.assignments.size());
                    !counted)
                    return refuse(counted.error(), "REQUIRED_MATCH_COUNT");
            }
            // Runs even when no game was added, so the advice returned describes the draft in its
            // present state. The facts it fills in supply the warning codes logged after the
            // transaction.
            auto advice = RoundDraftValidation(env, m_executor)
                              .validate(*current, merged, log.operation(), &validationFacts);
            if (!advice)
                return refuse(advice.error(), "VALIDATION");
            if (!m_control.stillControls(call.eventId))
                return refuse(Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                        "Event control was lost during validation."),
                              "VALIDATION");

            CompletionOutcome outcome;
            outcome.revision = readRevision;
            outcome.advice = std::move(*advice);
            outcome.assignmentCount = static_cast<std::int64_t>(mergedRound.assignments.size());
            outcome.addedCount = static_cast<std::int64_t>(added.size());
            // Reports the stored round as it was, with the revision that was read, and writes
            // nothing.
            if (read->approved || read->remainingCourts.empty()) {
                outcome.reason = domain::CompletenessOutcome::ALREADY_FULL;
                outcome.addedCount = 0;
                outcome.assignmentCount = static_cast<std::int64_t>(round.assignments.size());
                return outcome;
            }
            if (added.empty()) {
                outcome.reason = domain::CompletenessOutcome::PARTIAL;
                outcome.detail = domain::PartialCompletenessReason::NO_ADDITIONAL_MATCH_FOUND;
                return outcome;
            }
            // The draft and the new revision are written through the same transaction, advancing
            // from the revision checked above. Errors from these two calls do not pass through
            // refuse(), so they are logged as PERSISTENCE_EXCEPTION.
            if (auto saved = store.pendingProposals.save(merged, tx); !saved)
                return saved.error();
            auto next = advanceRevision(env, call.eventId, readRevision, tx);
            if (!next)
                return next.error();
            outcome.revision = *next;
            outcome.changed = true;
            // Judged by the courts left over and not by the number of games added: filling one of
            // two free courts is stored, but still reported as PARTIAL.
            if (mergedRound.unassignedCourtIds.empty()) {
                outcome.reason = domain::CompletenessOutcome::COMPLETED;
            } else {
                outcome.reason = domain::CompletenessOutcome::PARTIAL;
                outcome.detail = domain::PartialCompletenessReason::NO_ADDITIONAL_MATCH_FOUND;
            }
            return outcome;
        },
        log.operation());
    if (!written)
        return fail(writeFailure ? *writeFailure : at(written.error(), "PERSISTENCE_EXCEPTION"));

    Json record = facts;
    record["outcome"] = std::string(domain::enumName(written->reason));
    if (written->detail)
        record["detail"] = std::string(domain::enumName(*written->detail));
    // Replaces the revision that was read with the resulting one, which differs only when games
    // were stored.
    record["revision"] = written->revision;
    record["assignmentCount"] = written->assignmentCount;
    record["newAssignmentCount"] = written->addedCount;
    record["resultUnassignedCourtCount"] = mergedRound.unassignedCourtIds.size();
    record["fixedAssignmentsPreserved"] = true;
    record["durationMs"] = log.durationMs();
    const bool partial = written->reason == domain::CompletenessOutcome::PARTIAL;
    log.log(LogLevel::INFO,
            partial ? "proposal.completion_partial" : "proposal.completion_completed",
            std::move(record));
    // Warnings do not stop the completion; by this point the result is already decided. They are
    // logged separately, with at most 16 codes.
    if (!validationFacts.warningCodes.empty()) {
        std::vector<std::string> codes = validationFacts.warningCodes;
        if (codes.size() > 16)
            codes.resize(16);
        log.log(LogLevel::WARN,
                "proposal.advisory_warning",
                {{"eventId", call.eventId},
                 {"proposalId", stored.id},
                 {"warningCodes", stringList(codes)},
                 {"policy", "OPERATOR_OVERRIDE"}});
    }
    return written;
}

// Returns the event revision after the follow-up, which is the caller's own revision when there
// was nothing to do.
Result<std::int64_t> ProposalFollowUp::run(const FollowUpRequest& request) const
{
    auto& store = m_environment.persistence;
    // Only while the next round is prepared and can still change.
    auto prepared =
        store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<bool> {
            auto runtime = store.runtimeCheckpoints.findByEvent(request.eventId, tx);
            if (!runtime)
                return runtime.error();
            const auto& clock = *runtime;
            // The next pick must be finished, and the round must be neither recorded as locked nor
            // past its lock point by the clock. Testing both covers the time between reaching the
            // lock point and recording the lock.
            if (!clock || clock->phase != RuntimePhase::ROUND_PLAYING || !clock->nextPickCompletedAt
                || clock->nextRoundLockedAt || isPastLockPoint(*clock, m_environment.now()))
                return false;
            // A newly arrived player can only help where a court is empty, so a full draft needs
            // no work. The other triggers continue even with a full draft, since the change may
            // affect what validation says about it. With no draft at all, a check-in also
            // continues and leads to generation below.
            if (request.trigger == FollowUpTrigger::CHECK_IN) {
                auto pending = store.pendingProposals.findRound(request.eventId, tx);
                if (!pending)
                    return pending.error();
                if (pending->has_value() && (*pending)->round()->unassignedCourtIds.empty())
                    return false;
            }
            return true;
        });
    if (!prepared)
        return prepared.error();
    if (!*prepared)
        return request.revision;

    SystemCompletionOptions options;
    options.trigger = completionTriggerOf(request.trigger);
    auto completed = RoundCompletion(m_environment, m_executor, m_control)
                         .completeForSystem(request.eventId, options);
    if (completed)
        return completed->revision;
    // Only a missing draft leads to generation; any other failure goes back to the caller. That
    // refusal comes from the read phase, before any write, so completion has not moved the
    // revision that generation is told to expect.
    if (completed.error().code != ErrorCode::PENDING_PROPOSAL_NOT_FOUND)
        return completed.error();
    GenerationRequest generation;
    generation.actorUserId = request.actorUserId;
    generation.eventId = request.eventId;
    generation.expectedRevision = request.revision;
    auto generated =
        ProposalGeneration(m_environment, m_executor, m_control).generateRound(generation);
    if (!generated)
        return generated.error();
    return generated->revision;
}

// The returned function keeps a pointer to this object, so the object must outlive each use of it.
FollowUpCompletion ProposalFollowUp::completion() const
{
    return [this](const FollowUpRequest& request) { return run(request); };
}

} // namespace qv::runtime
