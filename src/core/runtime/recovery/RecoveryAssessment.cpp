/*
 * Judges from the saved games what a timer Event is really doing, whatever phase its checkpoint
 * claims, and derives from that which recovery actions are open. `assessRecords` collects
 * blockers, the inferred phase and missed deadlines; `assessRecovery` adds a reason for each
 * refused action. `repairTimer` takes that finished assessment and builds a corrected checkpoint,
 * or nothing if the records do not support one. `isConsistentForReopen` is a separate yes-or-no
 * check that shares the same helpers. Nothing here stores anything.
 */
#include "RecoveryAssessment.h"

#include "domain/ProposalCheck.h"
#include "foundation/Assert.h"
#include "foundation/SafeInteger.h"
#include "runtime/TimerRuntime.h"

#include <algorithm>
#include <set>

namespace qv::runtime {
namespace {

using domain::GameStatus;
using domain::RuntimeCheckpoint;
using domain::RuntimePhase;

// These codes are both what the caller sees and what the code below searches for in the blockers,
// so a changed text changes both.
constexpr std::string_view kInvalidReferences = "INVALID_RECORD_REFERENCES";
constexpr std::string_view kMissingRuntime = "MISSING_TIMER_CHECKPOINT";
constexpr std::string_view kAmbiguousRound = "AMBIGUOUS_ACTIVE_ROUND";
constexpr std::string_view kIdentityUnresolved = "ACTIVE_ROUND_IDENTITY_UNRESOLVED";
constexpr std::string_view kStartMismatch = "ROUND_START_IDENTITY_MISMATCH";
constexpr std::string_view kEndUnresolved = "ROUND_END_DEADLINE_UNRESOLVED";
constexpr std::string_view kFinishConfirmation = "ROUND_FINISH_CONFIRMATION_REQUIRED";
constexpr std::string_view kStartConfirmation = "NEXT_ROUND_START_CONFIRMATION_REQUIRED";

// A named function so that it can also be passed as a predicate to the standard algorithms.
bool playing(const domain::Game& game)
{
    return game.status == GameStatus::PLAYING;
}

// The pointers lead into `state.games`, so they hold only while the state is alive and its games
// are not changed.
std::vector<const domain::Game*> playingGames(const EventState& state)
{
    std::vector<const domain::Game*> games;
    for (const auto& game : state.games) {
        if (playing(game))
            games.push_back(&game);
    }
    return games;
}

// Looks for records that belong to another Event or name a player or court that is not there. The
// rest of the assessment reads these links, so one bad record is enough to stop it.
bool hasBadReferences(const EventState& state)
{
    const auto& eventId = state.event.id;
    const auto playerExists = [&](const std::string& id) {
        return state.findPlayer(id) != nullptr;
    };
    const auto courtExists = [&](const std::string& id) { return state.findCourt(id) != nullptr; };
    for (const auto& game : state.games) {
        if (game.eventId != eventId || !courtExists(game.courtId))
            return true;
        for (const auto& team : game.teams) {
            if (!std::all_of(team.playerIds.begin(), team.playerIds.end(), playerExists))
                return true;
        }
    }
    // A missing runtime is no bad reference; it gets a blocker of its own.
    if (state.runtime && state.runtime->eventId != eventId)
        return true;
    for (const auto& attendance : state.attendance) {
        if (attendance.eventId != eventId || !playerExists(attendance.playerId))
            return true;
    }
    for (const auto& eventCourt : state.eventCourts) {
        if (eventCourt.eventId != eventId || !courtExists(eventCourt.courtId))
            return true;
    }
    for (const auto& payment : state.payments) {
        // Amounts must lie between zero and the largest safe integer, both included.
        if (payment.eventId != eventId || !playerExists(payment.playerId) || payment.amountMinor < 0
            || payment.amountMinor > kMaxSafeInteger)
            return true;
    }
    return false;
}

// Playing games that do not make one round: no runtime round, several or missing start
// instants, a court or a player twice, or a game started after them.
bool isAmbiguousActiveRound(const EventState& state, const std::vector<const domain::Game*>& games)
{
    // No game in play is a clear answer, not an ambiguous one.
    if (games.empty())
        return false;
    // A playing game needs a round it can belong to, and round numbers start at 1.
    if (!state.runtime || state.runtime->roundNumber <= 0)
        return true;
    std::set<domain::Instant> starts;
    std::set<std::string> courts;
    std::set<std::string> players;
    for (const auto* game : games) {
        if (!game->startedAt)
            return true;
        starts.insert(*game->startedAt);
        // `insert` answers false in `second` for a value already in the set, so a court used by
        // two playing games is caught here. Players are caught the same way below.
        if (!courts.insert(game->courtId).second)
            return true;
        for (const auto& team : game->teams) {
            for (const auto& player : team.playerIds) {
                if (!players.insert(player).second)
                    return true;
            }
        }
    }
    // One round has one start instant. Games started at 19:00 and 19:05 give two entries, which
    // means they are not the same round.
    if (starts.size() != 1)
        return true;
    // Looks at all games, finished ones too: a game that started later means the playing ones are
    // left over from an earlier round.
    const auto start = *starts.begin();
    return std::any_of(state.games.begin(), state.games.end(), [start](const auto& game) {
        return game.startedAt && *game.startedAt > start;
    });
}

// Answers nothing when the records fit none of the three phases, so a caller must not take a
// missing answer for READY.
std::optional<InferredPhase> inferPhase(const EventState& state,
                                        const RuntimeCheckpoint& runtime,
                                        const std::optional<domain::Instant>& activeStart)
{
    // Games in play outweigh whatever the checkpoint says.
    if (activeStart)
        return InferredPhase::ROUND_PLAYING;
    // Both must hold; a round number of 0 beside existing games is a contradiction and not the
    // start of the night.
    if (runtime.roundNumber == 0 && state.games.empty())
        return InferredPhase::READY;
    if (runtime.roundStartedAt) {
        const auto start = *runtime.roundStartedAt;
        const bool finishedThen =
            std::any_of(state.games.begin(), state.games.end(), [&](const auto& game) {
                // Compares an optional with an instant, so a game without a start does not match.
                return game.status == GameStatus::FINISHED && game.startedAt == start;
            });
        const bool laterStart =
            std::any_of(state.games.begin(), state.games.end(), [&](const auto& game) {
                return game.startedAt && *game.startedAt > start;
            });
        // The checkpoint's round must have a finished game and be the latest one. With the
        // checkpoint at 19:00, a finished 19:00 game gives CHANGEOVER, but a further game started
        // at 19:20 leaves the phase open.
        if (finishedThen && !laterStart)
            return InferredPhase::CHANGEOVER;
    }
    return std::nullopt;
}

bool isUnavailablePlayer(const EventState& state, const std::string& playerId)
{
    const auto* player = state.findPlayer(playerId);
    // A player who cannot be found counts as unavailable, just like an inactive one.
    if (player == nullptr || !player->active)
        return true;
    return std::any_of(
        state.eventPlayerDispositions.begin(),
        state.eventPlayerDispositions.end(),
        [&](const auto& disposition) {
            // Just these two dispositions take a player out of the next round; any other leaves
            // the player available.
            return disposition.playerId == playerId
                   && (disposition.futureDisposition == domain::FutureDisposition::GO_AWAY
                       || disposition.futureDisposition == domain::FutureDisposition::LEAVE_EVENT);
        });
}

// The domain check answers the problem it found, so an empty answer is a pass. The last part of
// the context is left empty.
bool passesValidation(const EventState& state, const domain::ProposedRound& round)
{
    const domain::ProposalCheckContext context{
        state.event, state.players, state.courts, state.eventCourts, state.attendance, {}};
    return !domain::checkProposedRound(context, round).has_value();
}

// Why the next round's proposal cannot be used as it is, if it cannot.
std::optional<std::string> proposalReason(const EventState& state,
                                          const RuntimeCheckpoint& runtime,
                                          std::optional<InferredPhase> inferred)
{
    const auto& pending = state.pendingProposal;
    // Tested first, because everything below reads the draft.
    if (!pending)
        return "MISSING_PROPOSAL";
    const auto* round = pending->round();
    // The key is ignored when READY was inferred. In any other case a runtime without a key
    // matches no draft.
    const bool otherKey = inferred != InferredPhase::READY
                          && (!runtime.nextPickGenerationKey
                              || pending->generationKey != *runtime.nextPickGenerationKey);
    // The draft must be older than the Event's revision. Based on 20 with the Event at 21, 21 is
    // not above 21 and it passes; based on 21 with the Event at 21, 22 is above 21 and it is
    // stale.
    if (round == nullptr || pending->eventId != state.event.id
        || pending->baseRevision + 1 > state.revision || otherKey)
        return "STALE_PROPOSAL";
    // Looked at before the general validation, so that a player who has left is named as the
    // reason instead of a plain invalid proposal.
    for (const auto& assignment : round->assignments) {
        for (const auto& team : assignment.teams) {
            for (const auto& player : team.playerIds) {
                if (isUnavailablePlayer(state, player))
                    return "NEXT_ROUND_PLAYER_UNAVAILABLE";
            }
        }
    }
    // A round without assignments is refused here, as the loop above finds nothing wrong with it.
    if (round->assignments.empty() || !passesValidation(state, *round))
        return "INVALID_PROPOSAL";
    return std::nullopt;
}

// The text belongs to one generation key. A block recorded for an earlier round is not reported
// for the current one.
std::optional<std::string> storedBlockText(const RuntimeCheckpoint& runtime)
{
    if (runtime.completeness && runtime.nextPickGenerationKey
        && runtime.completeness->generationKey == *runtime.nextPickGenerationKey)
        return runtime.completeness->blockedReason;
    return std::nullopt;
}

// Keeps the order of discovery and drops repeats, since a block text from the completeness can
// equal a code that was already added.
void addBlocker(RecoveryAssessment& assessment, std::string_view code)
{
    if (!assessment.hasBlocker(code))
        assessment.blockers.emplace_back(code);
}

// The records as they are, without the actions.
RecoveryAssessment assessRecords(const EventState& state, Instant now, DeadlineAssessment mode)
{
    // The phase stays empty without a runtime, which later makes the actions that need a phase
    // unavailable.
    RecoveryAssessment assessment;
    if (state.runtime)
        assessment.phase = state.runtime->phase;
    const bool badReferences = hasBadReferences(state);
    if (badReferences)
        addBlocker(assessment, kInvalidReferences);
    if (!state.runtime)
        addBlocker(assessment, kMissingRuntime);
    const auto games = playingGames(state);
    // Not judged when references are bad, because the teams and courts it compares could not be
    // relied on.
    const bool ambiguous = !badReferences && isAmbiguousActiveRound(state, games);
    if (ambiguous)
        addBlocker(assessment, kAmbiguousRound);
    // The first game speaks for all: with no ambiguity, the playing games share one start instant.
    if (!badReferences && !ambiguous && !games.empty())
        assessment.activeRoundStartedAt = games.front()->startedAt;

    // Everything inside depends on a clear round. Otherwise the inferred phase stays empty and the
    // deadline flags keep their defaults.
    if (state.runtime && !badReferences && !ambiguous) {
        const auto& runtime = *state.runtime;
        assessment.inferredPhase = inferPhase(state, runtime, assessment.activeRoundStartedAt);
        // Not being able to name the phase is a blocker only in HOLD, where the stored phase gives
        // no hint of its own.
        if (!assessment.inferredPhase && runtime.phase == RuntimePhase::HOLD)
            addBlocker(assessment, kIdentityUnresolved);

        if (assessment.activeRoundStartedAt) {
            const auto start = *assessment.activeRoundStartedAt;
            // A runtime with no start at all differs from the games' start too and gets the same
            // blocker. It does not block the repair, which copies the start from the games.
            if (runtime.roundStartedAt != start)
                addBlocker(assessment, kStartMismatch);
            // The end must lie after the start; equal instants make no valid round.
            assessment.validRoundEnd = runtime.playingEndsAt && *runtime.playingEndsAt > start;
            if (!assessment.validRoundEnd)
                addBlocker(assessment, kEndUnresolved);
        }
        // Without a valid end there is no deadline to miss, so the two blockers do not appear
        // together.
        assessment.missedRoundEnd =
            assessment.validRoundEnd && isMissedRoundEnd(runtime, now, mode);
        if (assessment.missedRoundEnd)
            addBlocker(assessment, kFinishConfirmation);
        // Requires the inferred phase to be CHANGEOVER, so a start time left in the checkpoint of
        // a round in play is not taken for a missed start.
        assessment.missedRoundStart =
            assessment.inferredPhase == InferredPhase::CHANGEOVER
            && isMissedRoundStart(runtime, state.event.configuration, now, mode);
        if (assessment.missedRoundStart)
            addBlocker(assessment, kStartConfirmation);

        const auto& timer = state.event.configuration.timer;
        // True while the automatic pick still lies ahead: a round in play, autoPick on, the pick
        // time not reached, nothing completed and no block. With a pick at 20:10 it holds at 20:09
        // and ends at 20:10.
        assessment.preparationNotDue = assessment.inferredPhase == InferredPhase::ROUND_PLAYING
                                       && timer && timer->autoPick && runtime.nextPickAt
                                       && now < *runtime.nextPickAt && !runtime.nextPickCompletedAt
                                       && !isCompletenessBlocked(runtime);
        assessment.proposalReason = proposalReason(state, runtime, assessment.inferredPhase);
        // Having no draft is normal until the pick is due, so that one reason is kept in
        // `proposalReason` but not raised as a blocker.
        if (assessment.proposalReason
            && !(*assessment.proposalReason == "MISSING_PROPOSAL" && assessment.preparationNotDue))
            addBlocker(assessment, *assessment.proposalReason);
        if (auto block = storedBlockText(runtime))
            addBlocker(assessment, *block);
    }

    // The structural blocker goes first.
    const bool identityUnresolved = assessment.hasBlocker(kIdentityUnresolved);
    // Taken from the facts and not from the blocker list, where a stored block text could happen
    // to equal the code.
    const bool endUnresolved = assessment.activeRoundStartedAt && !assessment.validRoundEnd;
    // The order is the priority: the first code that applies becomes the structural blocker and
    // the loop ends.
    for (const auto code : {kInvalidReferences,
                            kAmbiguousRound,
                            kMissingRuntime,
                            kIdentityUnresolved,
                            kEndUnresolved}) {
        const bool applies = code == kIdentityUnresolved ? identityUnresolved
                             : code == kEndUnresolved    ? endUnresolved
                                                         : assessment.hasBlocker(code);
        if (!applies)
            continue;
        assessment.structuralBlocker = std::string(code);
        auto& blockers = assessment.blockers;
        // `erase` needs a found position. Each code that applies here was added above, so the
        // search cannot come back empty.
        blockers.erase(std::find(blockers.begin(), blockers.end(), code));
        // For example, a start mismatch followed by an unresolved end is turned round: the
        // unresolved end comes first and the mismatch second.
        blockers.insert(blockers.begin(), std::string(code));
        break;
    }
    return assessment;
}

// The completeness must be for the current key and for exactly this revision; any later store
// makes the check count as out of date.
bool checkedAtCurrentRevision(const EventState& state, const RuntimeCheckpoint& runtime)
{
    return runtime.completeness && runtime.nextPickGenerationKey
           && runtime.completeness->generationKey == *runtime.nextPickGenerationKey
           && runtime.completeness->checkedRevision == state.revision;
}

// Comparing ids keeps an approval from passing to a draft that replaced the approved one.
bool isApprovedPending(const EventState& state, const RuntimeCheckpoint& runtime)
{
    return state.pendingProposal && hasApprovedFullRound(runtime)
           && runtime.completeness->approvedProposalId == state.pendingProposal->id;
}

// The first reason that applies, or nothing.
template <typename... Reasons>
std::optional<std::string> firstOf(Reasons... reasons)
{
    // The arguments are all worked out before the call, so a later reason must not rely on an
    // earlier one having stopped the evaluation. The fold then visits them from left to right, and
    // the first filled one stays.
    std::optional<std::string> found;
    (
        [&] {
            if (!found && reasons)
                found = *reasons;
        }(),
        ...);
    return found;
}

std::optional<std::string> when(bool condition, std::string_view code)
{
    // Lets a condition stand in the list of `firstOf` beside reasons that are already optional.
    return condition ? std::optional<std::string>(code) : std::nullopt;
}

// No reason means the action is available. The order of reasons in each case decides what the
// operator reads when several apply.
std::optional<std::string> unavailableReason(RecoveryAction action,
                                             const EventState& state,
                                             const RecoveryAssessment& records,
                                             Instant now)
{
    // These two tests come before the switch, so they refuse even RETRY_RECOVERY.
    if (state.event.status != domain::EventStatus::RUNNING)
        return "EVENT_NOT_RUNNING";
    if (state.event.mode != domain::EventMode::TIMER_BASED)
        return "TIMER_EVENT_REQUIRED";
    const auto structural = records.structuralBlocker;
    // Null without a runtime, so each use below tests it first.
    const RuntimeCheckpoint* runtime = state.runtime ? &*state.runtime : nullptr;
    const auto phase = records.phase;
    const bool held = phase == RuntimePhase::HOLD;
    const bool paused = phase == RuntimePhase::PAUSED;
    const bool editing = runtime != nullptr && runtime->proposalEditing.has_value();
    switch (action) {
    case RecoveryAction::RETRY_RECOVERY:
        // Open in every state of a running timer Event, so there is one action to take even when
        // the records cannot be repaired.
        return std::nullopt;
    case RecoveryAction::REPAIR_TIMER_STATE:
        // Anything short of a structural blocker can be repaired, and a timer with no fault at all
        // may be repaired too.
        return structural;
    case RecoveryAction::CONFIRM_ROUND_FINISHED:
        // Goes from the general to the particular: is there a round, does it have an end, has that
        // end passed.
        return firstOf(structural,
                       when(!records.activeRoundStartedAt, "NO_ACTIVE_ROUND"),
                       when(!records.validRoundEnd, "ROUND_END_DEADLINE_UNRESOLVED"),
                       when(!records.missedRoundEnd, "ROUND_STILL_PLAYING"));
    case RecoveryAction::CONFIRM_NEXT_ROUND_NOT_STARTED:
        return firstOf(structural, when(!records.missedRoundStart, "NO_MISSED_ROUND_START"));
    case RecoveryAction::RETRY_PREPARATION:
        // Hold is reported before editing and pause, since the timer has to be repaired before the
        // others matter.
        return firstOf(structural,
                       when(held, "REPAIR_TIMER_STATE_REQUIRED"),
                       when(editing, "PROPOSAL_EDITING"),
                       when(paused, "EVENT_PAUSED"));
    case RecoveryAction::EDIT_NEXT_ROUND:
    case RecoveryAction::REBUILD_NEXT_ROUND:
        return firstOf(structural,
                       when(!state.pendingProposal, "MISSING_PROPOSAL"),
                       when(held, "REPAIR_TIMER_STATE_REQUIRED"));
    case RecoveryAction::START_NEXT_ROUND_NOW: {
        const bool ready = phase == RuntimePhase::CHANGEOVER || phase == RuntimePhase::READY;
        const auto& timer = state.event.configuration.timer;
        // Club nights with autoPick owe a preparation check during changeover, and it must be for
        // the current revision. A check made at 30 no longer counts at 31.
        const bool checkOwed = state.isClubNight() && phase == RuntimePhase::CHANGEOVER && timer
                               && timer->autoPick && runtime != nullptr
                               && !checkedAtCurrentRevision(state, *runtime);
        // The approval comes last, so the operator is not sent to approve a draft that is stale or
        // still being edited.
        return firstOf(structural,
                       when(!ready, "ROUND_NOT_READY"),
                       when(editing, "PROPOSAL_EDITING"),
                       records.proposalReason,
                       when(checkOwed, "PREPARATION_CHECK_REQUIRED"),
                       when(runtime == nullptr || !isApprovedPending(state, *runtime),
                            "PROPOSAL_APPROVAL_REQUIRED"));
    }
    case RecoveryAction::RESUME_EVENT:
        return when(!paused, "EVENT_NOT_PAUSED");
    case RecoveryAction::FINISH_ROUND_NOW: {
        // A missing end counts as due. With an end at 20:15 the action is open at 20:14 and
        // refused from 20:15 on, where confirming the end takes its place.
        const bool endDue =
            runtime == nullptr || !runtime->playingEndsAt || now >= *runtime->playingEndsAt;
        // Both the stored phase and the games must say that a round is in play.
        return firstOf(structural,
                       when(paused, "EVENT_PAUSED"),
                       when(held, "REPAIR_TIMER_STATE_REQUIRED"),
                       when(phase != RuntimePhase::ROUND_PLAYING || !records.activeRoundStartedAt,
                            "NO_ACTIVE_ROUND"),
                       when(endDue, "ROUND_END_DUE"));
    }
    }
    // Each listed action has returned above.
    return std::nullopt;
}

} // namespace

// These names go into the log entries of the recovery command; a new action needs its own case, or
// it appears under the fallback name.
std::string_view recoveryActionName(RecoveryAction action)
{
    switch (action) {
    case RecoveryAction::RETRY_RECOVERY:
        return "RETRY_RECOVERY";
    case RecoveryAction::REPAIR_TIMER_STATE:
        return "REPAIR_TIMER_STATE";
    case RecoveryAction::CONFIRM_ROUND_FINISHED:
        return "CONFIRM_ROUND_FINISHED";
    case RecoveryAction::CONFIRM_NEXT_ROUND_NOT_STARTED:
        return "CONFIRM_NEXT_ROUND_NOT_STARTED";
    case RecoveryAction::RETRY_PREPARATION:
        return "RETRY_PREPARATION";
    case RecoveryAction::EDIT_NEXT_ROUND:
        return "EDIT_NEXT_ROUND";
    case RecoveryAction::REBUILD_NEXT_ROUND:
        return "REBUILD_NEXT_ROUND";
    case RecoveryAction::START_NEXT_ROUND_NOW:
        return "START_NEXT_ROUND_NOW";
    case RecoveryAction::RESUME_EVENT:
        return "RESUME_EVENT";
    case RecoveryAction::FINISH_ROUND_NOW:
        return "FINISH_ROUND_NOW";
    }
    // Reached only with a value outside the listed ones.
    return "RETRY_RECOVERY";
}

// Kept apart from the stored phase names, because inference knows three phases and no hold or
// pause.
std::string_view inferredPhaseName(InferredPhase phase)
{
    switch (phase) {
    case InferredPhase::READY:
        return "READY";
    case InferredPhase::ROUND_PLAYING:
        return "ROUND_PLAYING";
    case InferredPhase::CHANGEOVER:
        return "CHANGEOVER";
    }
    return "READY";
}

bool RecoveryAssessment::hasBlocker(std::string_view code) const
{
    // Compares the text, so codes from the constants and block texts from the completeness are
    // treated alike.
    return std::find(blockers.begin(), blockers.end(), code) != blockers.end();
}

// Works on an assessment that `assessRecovery` has filled; one without entries for the action
// trips the assertion. The reference lives as long as the assessment does.
const ActionAvailability& RecoveryAssessment::action(RecoveryAction wanted) const
{
    const auto found = std::find_if(actions.begin(), actions.end(), [wanted](const auto& entry) {
        return entry.action == wanted;
    });
    QV_ASSERT(found != actions.end());
    return *found;
}

RecoveryAssessment assessRecovery(const EventState& state, Instant now, DeadlineAssessment mode)
{
    auto assessment = assessRecords(state, now, mode);
    // The actions are judged with the operator's deadlines whatever mode was asked for, so in
    // another mode the flags returned and the actions offered can rest on different deadline
    // rules.
    const auto operatorView = mode == DeadlineAssessment::OPERATOR
                                  ? assessment
                                  : assessRecords(state, now, DeadlineAssessment::OPERATOR);
    for (const auto action : kRecoveryActions) {
        auto reason = unavailableReason(action, state, operatorView, now);
        // Values in braces are evaluated from left to right, so `has_value` is read before the
        // reason is moved away. Swapping the two would break this.
        assessment.actions.push_back({action, !reason.has_value(), std::move(reason)});
    }
    return assessment;
}

// Changes a copy of the stored checkpoint to fit the inferred phase and fills in only deadlines
// that are missing. An empty answer means the records do not allow a repair, and the caller stores
// nothing.
std::optional<RuntimeCheckpoint>
repairTimer(const EventState& state, const RecoveryAssessment& assessment, Instant now)
{
    // Availability rules out structural blockers, so from here on the references are good and the
    // round in play, if any, is clear.
    if (!state.runtime || !assessment.action(RecoveryAction::REPAIR_TIMER_STATE).available)
        return std::nullopt;
    const auto& stored = *state.runtime;
    // Remembered now, because `settle` overwrites the phase.
    const bool wasPaused = stored.phase == RuntimePhase::PAUSED;
    RuntimeCheckpoint repaired = stored;
    repaired.holdReason.reset();
    // Without a draft the preparation cannot count as completed, or the pick would look done with
    // nothing to start.
    if (!state.pendingProposal)
        repaired.nextPickCompletedAt.reset();
    // Before the first round there is no key to derive, so round 0 is left without one.
    if (!repaired.nextPickGenerationKey && repaired.roundNumber > 0)
        repaired.nextPickGenerationKey =
            nextPickGenerationKey(state.event.id, repaired.roundNumber);

    // Settles the phase: a hold never carries pause data, a pause keeps where it stopped.
    const auto settle = [&](RuntimePhase phase, std::optional<domain::HoldReason> hold) {
        // A hold outranks a pause: a paused Event whose deadline was missed ends up in HOLD and
        // loses its pause.
        if (hold) {
            repaired.phase = RuntimePhase::HOLD;
            repaired.holdReason = hold;
            repaired.pausedAt.reset();
            repaired.pausedFromPhase.reset();
        } else if (wasPaused) {
            repaired.phase = RuntimePhase::PAUSED;
            repaired.pausedFromPhase = phase;
            // The original instant of the pause is kept, so a repair does not shorten it; now is
            // the fallback if none was saved.
            repaired.pausedAt = stored.pausedAt.value_or(now);
        } else {
            repaired.phase = phase;
            repaired.pausedAt.reset();
            repaired.pausedFromPhase.reset();
        }
    };

    const auto& timer = state.event.configuration.timer;
    if (assessment.inferredPhase == InferredPhase::ROUND_PLAYING) {
        // The missing deadlines below are counted from the end of play, so without it or without a
        // timer setup there is nothing to build on.
        if (assessment.hasBlocker(kEndUnresolved) || !timer || !stored.playingEndsAt)
            return std::nullopt;
        // The games are the authority for the start, which clears a start mismatch.
        repaired.roundStartedAt = assessment.activeRoundStartedAt;
        if (!repaired.nextPickAt) {
            auto pick = deadlineBefore(*stored.playingEndsAt, timer->nextPickLeadTimeSeconds);
            if (!pick)
                return std::nullopt;
            // The pick may not fall before the round began. With an end at 20:15 and a lead of 300
            // seconds it is 20:10, but for a round started at 20:12 it becomes 20:12.
            repaired.nextPickAt = std::max(*pick, *repaired.roundStartedAt);
        }
        // An end at 20:15 and a changeover of 120 seconds give 20:17. A saved start is kept as it
        // is.
        if (!repaired.nextRoundStartsAt) {
            auto start = deadlineAfter(*stored.playingEndsAt, timer->changeoverDurationSeconds);
            if (!start)
                return std::nullopt;
            repaired.nextRoundStartsAt = *start;
        }
        // A passed end leads to a hold and not to finished games; finishing them takes the
        // operator's confirmation.
        settle(RuntimePhase::ROUND_PLAYING,
               assessment.hasBlocker(kFinishConfirmation)
                   ? std::optional(domain::HoldReason::MISSED_ROUND_END)
                   : std::nullopt);
    } else if (assessment.inferredPhase == InferredPhase::CHANGEOVER) {
        if (!repaired.nextRoundStartsAt)
            repaired.nextRoundStartsAt = now;
        // After a repair the operator decides when the next round starts.
        repaired.autoStartPaused = true;
        // A start that was missed is held in the same way until the operator confirms it.
        settle(RuntimePhase::CHANGEOVER,
               assessment.hasBlocker(kStartConfirmation)
                   ? std::optional(domain::HoldReason::MISSED_ROUND_START)
                   : std::nullopt);
    } else {
        // Taken for an inferred READY and also when no phase could be inferred.
        settle(RuntimePhase::READY, std::nullopt);
        // True for a paused Event as well, since the pause then returns to READY.
        if (repaired.phase == RuntimePhase::READY
            || repaired.pausedFromPhase == RuntimePhase::READY) {
            // Nothing of a round survives before the first one.
            repaired.nextPickCompletedAt.reset();
            repaired.completeness.reset();
            repaired.nextRoundLockAt.reset();
            repaired.nextRoundLockedAt.reset();
        }
    }
    // A repair the stored rules would refuse is no repair.
    if (!domain::checkStoredRuntimeCheckpoint(repaired))
        return std::nullopt;
    return repaired;
}

// Answers whether the saved records fit together well enough to be opened again. It is stricter
// than the reference check and looks at results, entries, the phase and the draft too.
bool isConsistentForReopen(const EventState& state, const std::vector<std::string>& organisationIds)
{
    const auto& eventId = state.event.id;
    if (state.runtime && state.runtime->eventId != eventId)
        return false;
    if (hasBadReferences(state))
        return false;
    // Only a finished game may carry a result.
    for (const auto& game : state.games) {
        if (game.status != GameStatus::FINISHED && game.result)
            return false;
    }
    for (const auto& entry : state.eventPlayerEntries) {
        if (entry.eventId != eventId || state.findPlayer(entry.playerId) == nullptr)
            return false;
        // An entry without an organisation is fine; one that is named must be in the given list.
        if (entry.representingOrganisationId
            && std::find(organisationIds.begin(),
                         organisationIds.end(),
                         *entry.representingOrganisationId)
                   == organisationIds.end())
            return false;
    }

    const bool anyPlaying = std::any_of(state.games.begin(), state.games.end(), playing);
    const RuntimeCheckpoint* runtime = state.runtime ? &*state.runtime : nullptr;
    // Games in play need a checkpoint that is playing, or paused out of play. A HOLD with playing
    // games is therefore refused.
    if (anyPlaying) {
        const bool roundPlays =
            runtime != nullptr
            && (runtime->phase == RuntimePhase::ROUND_PLAYING
                || (runtime->phase == RuntimePhase::PAUSED
                    && runtime->pausedFromPhase == RuntimePhase::ROUND_PLAYING));
        if (!roundPlays)
            return false;
    }

    const bool editing = runtime != nullptr && runtime->proposalEditing.has_value();
    const bool blocked = runtime != nullptr && isCompletenessBlocked(*runtime);
    // The draft is not examined in these cases: it may be half edited, blocked, or not yet due
    // while the round is still on.
    if (editing || blocked || anyPlaying)
        return true;
    const auto& pending = state.pendingProposal;
    if (pending) {
        const auto* round = pending->round();
        // The same age rule as in `proposalReason`: the base plus one may not exceed the Event's
        // revision.
        if (round == nullptr || pending->eventId != eventId
            || pending->baseRevision + 1 > state.revision)
            return false;
        // In READY, or without a runtime, the key is not compared.
        const bool outsideReady = runtime != nullptr && runtime->phase != RuntimePhase::READY;
        if (outsideReady
            && (!runtime->nextPickGenerationKey
                || pending->generationKey != *runtime->nextPickGenerationKey))
            return false;
        if (!passesValidation(state, *round))
            return false;
    } else if (runtime != nullptr && runtime->nextPickCompletedAt) {
        // A pick marked as completed must have left a draft behind; without one the two records
        // contradict each other.
        return false;
    }
    // Also reached with neither a draft nor a completed pick, which is consistent.
    return true;
}

} // namespace qv::runtime
