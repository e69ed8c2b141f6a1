/*
 * Decides who may touch a pending round proposal, folds an operator's edit into the stored one,
 * and judges when a draft may break matching rules or holds the wrong number of matches. The
 * functions keep no state: they read the EventState, proposal or runtime they are given and return
 * a verdict or a new value. The merge records assignment sources and override pairs; the draft
 * overrides are later derived from both, and the violation check uses them to tell warnings from
 * blocking faults. The match count feeds the fill check, and the last two functions translate
 * relaxation priorities to and from the engine's terms.
 */
#include "ProposalRules.h"

#include <algorithm>
#include <set>

namespace qv::runtime {

using domain::ProposalSource;
using domain::RuntimePhase;

// The checks run from the session outwards, so a caller with a foreign session hears
// PROPOSAL_INVALID before its own staleness or the window's control is looked at. With no session
// open and no editing caller, only the control check remains.
Result<void> guardEditing(const std::optional<domain::RuntimeCheckpoint>& runtime,
                          const std::optional<EditingCaller>& caller,
                          const EventControlCheck& control,
                          std::string_view eventId)
{
    // Points into the caller's runtime; null stands for "no session open" in both checks below.
    const domain::ProposalEditingState* open =
        runtime && runtime->proposalEditing ? &*runtime->proposalEditing : nullptr;
    // Session id and generation key must both match: the right session with the key of another
    // round is refused like a stranger.
    if (open
        && (!caller || caller->sessionId != open->sessionId
            || caller->generationKey != open->generationKey)) {
        return Error::of(ErrorCode::PROPOSAL_INVALID,
                         "Use the active proposal editing session to change this draft.",
                         Json{{"reasonCode", "PROPOSAL_EDITING"}});
    }
    // A caller that gets here with a session open has already matched it, so what is left is a
    // session that is gone or one whose status has moved past EDITING.
    if (caller && (!open || open->status != domain::ProposalEditingStatus::EDITING))
        return Error::of(ErrorCode::PROPOSAL_STALE,
                         "The editing session has ended or is awaiting a start choice.");
    if (!control.stillControls(eventId))
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER, "Event control was lost.");
    return success();
}

// Returns the first refusal that applies. The order matters beyond the wording: the phase check
// proves that runtime is set and the proposal check that pendingProposal is, and the last
// comparison dereferences both.
std::optional<std::string>
adjustmentRefusal(const EventState& state, domain::Role role, ControlMode mode)
{
    if (mode != ControlMode::CONTROLLER
        || (role != domain::Role::ADMIN && role != domain::Role::OPERATOR))
        return "Only the controlling operator or administrator can adjust the proposal.";
    if (!state.clubEventSnapshot || state.event.mode != domain::EventMode::TIMER_BASED)
        return "Proposal adjustment is available only for a Club Event.";
    if (state.event.status != domain::EventStatus::RUNNING)
        return "The Event must be running.";
    const auto& runtime = state.runtime;
    const bool editing = runtime && runtime->proposalEditing.has_value();
    // PAUSED counts only while an editing session is open; a night paused without one refuses
    // adjustment.
    const bool phaseAllowed =
        runtime
        && (runtime->phase == RuntimePhase::READY || runtime->phase == RuntimePhase::ROUND_PLAYING
            || runtime->phase == RuntimePhase::CHANGEOVER
            || (runtime->phase == RuntimePhase::PAUSED && editing));
    if (!phaseAllowed)
        return "Proposal adjustment is unavailable in the current Event phase.";
    if (!state.pendingProposal || !state.pendingProposal->round())
        return "Generate an upcoming round proposal before adjusting it.";
    // A paused runtime is judged by the phase it was paused from. One paused from READY therefore
    // skips the key comparison below, while one paused from CHANGEOVER must still pass it.
    const RuntimePhase effective =
        runtime->phase == RuntimePhase::PAUSED && runtime->pausedFromPhase
            ? *runtime->pausedFromPhase
            : runtime->phase;
    // Outside READY the draft must carry the runtime's next-pick key, otherwise an edit could land
    // on a proposal made for another round.
    if (effective != RuntimePhase::READY
        && state.pendingProposal->generationKey
               != runtime->nextPickGenerationKey.value_or(std::string()))
        return "The proposal no longer belongs to the upcoming round.";
    return std::nullopt;
}

namespace {

// The result points into the given round and is valid only as long as that round is neither
// changed nor moved from. Null means that the court has no assignment.
const domain::ProposedGame* assignmentOn(const domain::ProposedRound& round,
                                         std::string_view courtId)
{
    for (const auto& game : round.assignments)
        if (game.courtId == courtId)
            return &game;
    return nullptr;
}

// Opponents in the same game do not count; both ids must be in one team's player list.
bool sameTeam(const domain::ProposedRound& round,
              const std::string& first,
              const std::string& second)
{
    for (const auto& game : round.assignments)
        for (const auto& team : game.teams) {
            const auto& ids = team.playerIds;
            if (std::find(ids.begin(), ids.end(), first) != ids.end()
                && std::find(ids.begin(), ids.end(), second) != ids.end())
                return true;
        }
    return false;
}

// The pair matches in either order, as a pairing may name its players the other way round.
bool isOverride(const std::vector<domain::RelationshipOverride>& overrides,
                const std::string& first,
                const std::string& second)
{
    return std::any_of(overrides.begin(), overrides.end(), [&](const auto& pair) {
        return (pair.firstPlayerId == first && pair.secondPlayerId == second)
               || (pair.firstPlayerId == second && pair.secondPlayerId == first);
    });
}

} // namespace

// Works in three passes that depend on each other: sources are settled first, the policies are
// then filtered by those sources, and the override pass uses the players touched in the first. For
// example, if court A goes from {1,2} v {3,4} to {1,5} v {3,4}, the touched players are 1 to 5,
// the court's policy is dropped, and an active keep-together pair 1 and 2 becomes an override.
domain::PendingProposal mergeEditedRound(const domain::PendingProposal& stored,
                                         domain::ProposedRound edited,
                                         const EventState& state,
                                         std::int64_t baseRevision)
{
    // Stands in when the stored proposal holds no round, so that each edited assignment counts as
    // new. It is static because before is a reference to it.
    static const domain::ProposedRound kEmpty;
    const domain::ProposedRound& before = stored.round() ? *stored.round() : kEmpty;
    std::set<std::string> touched;
    for (auto& game : edited.assignments) {
        const domain::ProposedGame* old = assignmentOn(before, game.courtId);
        // The stored source wins over whatever the edited round claims, and these players stay out
        // of touched.
        if (old && old->teams == game.teams) {
            game.source = old->source;
            continue;
        }
        // An assignment that was already MATCHING_ENGINE_ADJUSTED keeps that source when changed
        // again; a changed one never returns to MATCHING_ENGINE here.
        game.source = !old || old->source == ProposalSource::MANUAL
                          ? ProposalSource::MANUAL
                          : ProposalSource::MATCHING_ENGINE_ADJUSTED;
        for (const auto& id : domain::playersOf(game.teams))
            touched.insert(id);
        // Players who left the court count as touched too; without them, benching one partner of a
        // pair would be noticed only through the partner who stayed.
        if (old)
            for (const auto& id : domain::playersOf(old->teams))
                touched.insert(id);
    }

    // Starts from a copy, so the id, the generation key and other fields not assigned below carry
    // over.
    domain::PendingProposal merged = stored;
    if (stored.assignmentPolicies) {
        std::vector<domain::AssignmentPolicy> kept;
        for (const auto& policy : *stored.assignmentPolicies) {
            const domain::ProposedGame* game = assignmentOn(edited, policy.courtId);
            // Both conditions are needed: the source rules out operator changes, and the team
            // comparison makes sure the policy was given for exactly these players.
            if (game && game->source == ProposalSource::MATCHING_ENGINE
                && game->teams == policy.teams)
                kept.push_back(policy);
        }
        merged.assignmentPolicies = std::move(kept);
    }
    // Stored overrides are carried over and only added to; reuniting a pair does not remove its
    // override.
    std::vector<domain::RelationshipOverride> overrides =
        stored.relationshipOverrides.value_or(std::vector<domain::RelationshipOverride>{});
    for (const auto& pairing : state.eventPlayerPairings) {
        if (!pairing.isActive() || pairing.kind != domain::PairingKind::KEEP_TOGETHER)
            continue;
        // A split pair with neither partner touched was not caused by this edit and gets no
        // override.
        if (!touched.contains(pairing.player1Id) && !touched.contains(pairing.player2Id))
            continue;
        // Checks the growing list, so a pairing that appears twice adds one override.
        if (sameTeam(edited, pairing.player1Id, pairing.player2Id)
            || isOverride(overrides, pairing.player1Id, pairing.player2Id))
            continue;
        overrides.push_back({pairing.player1Id, pairing.player2Id});
    }
    // An absent list stays absent when there is nothing to record, but a stored list, even an
    // empty one, is kept.
    if (!overrides.empty() || stored.relationshipOverrides)
        merged.relationshipOverrides = std::move(overrides);
    // Moved last, because the policy and override passes still read edited.
    merged.proposal = std::move(edited);
    merged.baseRevision = baseRevision;
    return merged;
}

// Counts both MANUAL and MATCHING_ENGINE_ADJUSTED.
bool isOperatorMade(ProposalSource source)
{
    return source != ProposalSource::MATCHING_ENGINE;
}

// The codes that can be overridden concern balance and preference; the refused ones concern
// whether the game can take place at all. A new code must be put in one of the groups.
bool isOverridableViolation(matching::ViolationCode code)
{
    using C = matching::ViolationCode;
    switch (code) {
    case C::SKILL_SPREAD:
    case C::TEAM_SKILL_DIFFERENCE:
    case C::MAX_CONSECUTIVE_GAMES:
    case C::GENDER_RATIO:
    case C::KEEP_TOGETHER:
    case C::REQUIRED_RELATIONSHIP:
    case C::AVOID_RELATIONSHIP:
        return true;
    case C::UNKNOWN_PLAYER:
    case C::PLAYER_UNAVAILABLE:
    case C::DUPLICATE_PLAYER:
    case C::FORMAT_MISMATCH:
    case C::UNKNOWN_COURT:
    case C::COURT_UNAVAILABLE:
        return false;
    }
    // Reached only by a value listed in neither group, which is then treated as not overridable.
    return false;
}

bool isRelationshipViolation(matching::ViolationCode code)
{
    using C = matching::ViolationCode;
    return code == C::KEEP_TOGETHER || code == C::REQUIRED_RELATIONSHIP
           || code == C::AVOID_RELATIONSHIP;
}

// The result may hold a pair twice, once stored and once derived; isWarningViolation only asks
// whether a match exists, so this changes nothing there.
std::vector<PlayerPair> draftRelationshipOverrides(const domain::PendingProposal& proposal,
                                                   const EventState& state)
{
    std::vector<PlayerPair> pairs;
    if (proposal.relationshipOverrides)
        for (const auto& pair : *proposal.relationshipOverrides)
            pairs.emplace_back(pair.firstPlayerId, pair.secondPlayerId);
    const domain::ProposedRound* round = proposal.round();
    if (!round)
        return pairs;
    // One operator-placed partner is enough. If the operator puts A on court 1 while B stays in a
    // generated game on court 2, the pair lets court 2's violation warn as well, though that
    // assignment is not operator-made.
    std::set<std::string> operatorPlaced;
    for (const auto& game : round->assignments)
        if (isOperatorMade(game.source))
            for (const auto& id : domain::playersOf(game.teams))
                operatorPlaced.insert(id);
    for (const auto& pairing : state.eventPlayerPairings) {
        if (!pairing.isActive())
            continue;
        if (!operatorPlaced.contains(pairing.player1Id)
            && !operatorPlaced.contains(pairing.player2Id))
            continue;
        if (!sameTeam(*round, pairing.player1Id, pairing.player2Id))
            pairs.emplace_back(pairing.player1Id, pairing.player2Id);
    }
    return pairs;
}

// The code is tested first, so a violation such as UNKNOWN_PLAYER blocks even when it is marked
// relaxed or sits on an operator-made assignment.
bool isWarningViolation(const matching::Violation& violation,
                        bool operatorMade,
                        const std::vector<PlayerPair>& overrides)
{
    if (!isOverridableViolation(violation.code))
        return false;
    if (violation.relaxed || operatorMade)
        return true;
    // The size test also guards the two index accesses below.
    if (!isRelationshipViolation(violation.code) || violation.players.size() != 2)
        return false;
    const auto& a = violation.players[0];
    const auto& b = violation.players[1];
    return std::any_of(overrides.begin(), overrides.end(), [&](const PlayerPair& pair) {
        return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
    });
}

// One record with a disposition other than RETURN_TO_WAITING is enough; a player without a record
// is not deferred.
bool hasDeferredDisposition(const EventState& state, std::string_view playerId)
{
    return std::any_of(state.eventPlayerDispositions.begin(),
                       state.eventPlayerDispositions.end(),
                       [&](const domain::EventPlayerDisposition& disposition) {
                           return disposition.playerId == playerId
                                  && disposition.futureDisposition
                                         != domain::FutureDisposition::RETURN_TO_WAITING;
                       });
}

// With 3 usable courts and 10 eligible players in a format of two per team, the group size is 4
// and the result min(3, 10 / 4) = 2.
RequiredMatchCount requiredMatchCount(const EventState& state)
{
    RequiredMatchCount count;
    // Used as the divisor below, so playersPerTeam must not yield zero.
    count.groupSize = 2 * domain::playersPerTeam(state.event.format);
    for (const auto& eventCourt : state.eventCourts) {
        const domain::Court* court = state.findCourt(eventCourt.courtId);
        if (eventCourt.enabled && court && court->active)
            ++count.courtCount;
    }
    // Applied to the player and to the partner alike, so both are held to the same conditions.
    auto canPlay = [&](const std::string& playerId) {
        const domain::Player* player = state.findPlayer(playerId);
        const domain::Attendance* attendance = state.findAttendance(playerId);
        return player && player->active && attendance
               && attendance->status == domain::AttendanceStatus::AVAILABLE
               && !hasDeferredDisposition(state, playerId);
    };
    for (const auto& attendance : state.attendance) {
        if (!canPlay(attendance.playerId))
            continue;
        // A player whose partner cannot play is left out as well. With groups of 4 and 8 players
        // able to play, one of them with an absent partner, 7 are eligible and the count falls
        // from 2 matches to 1.
        bool partnerMissing = false;
        for (const auto& pairing : state.eventPlayerPairings) {
            if (!pairing.isActive() || pairing.kind != domain::PairingKind::KEEP_TOGETHER)
                continue;
            if (pairing.player1Id == attendance.playerId && !canPlay(pairing.player2Id))
                partnerMissing = true;
            if (pairing.player2Id == attendance.playerId && !canPlay(pairing.player1Id))
                partnerMissing = true;
        }
        if (!partnerMissing)
            ++count.eligiblePlayerCount;
    }
    // Integer division drops the players who do not fill a whole group.
    count.requiredMatchCount =
        std::min(count.courtCount, count.eligiblePlayerCount / count.groupSize);
    return count;
}

// Shortage of players is reported before shortage of courts, so when both are lacking the message
// asks for players.
Result<void> checkRequiredMatchCount(const EventState& state, std::size_t assignmentCount)
{
    const RequiredMatchCount count = requiredMatchCount(state);
    const auto assignments = static_cast<std::int64_t>(assignmentCount);
    auto refuse = [&](const char* reasonCode, std::string message) -> Result<void> {
        return Error::of(ErrorCode::PROPOSAL_INVALID,
                         std::move(message),
                         Json{{"reasonCode", reasonCode},
                              {"requiredMatchCount", count.requiredMatchCount},
                              {"assignmentCount", assignments},
                              {"eligiblePlayerCount", count.eligiblePlayerCount}});
    };
    const std::string required = "The next round requires "
                                 + std::to_string(count.requiredMatchCount)
                                 + " matches on available Courts.";
    // Too few players or no courts make the required count 0, which an empty draft would meet.
    // These two refusals come first so that the comparisons below work with at least one required
    // match.
    if (count.eligiblePlayerCount < count.groupSize)
        return refuse("INSUFFICIENT_ELIGIBLE_PLAYERS",
                      "Check in or return enough players to waiting: "
                          + std::to_string(count.groupSize) + " eligible players are required.");
    if (count.courtCount == 0)
        return refuse("NO_AVAILABLE_COURTS", required);
    // With 2 matches required, a draft of 1 is underfilled and a draft of 3 overfilled.
    if (assignments < count.requiredMatchCount)
        return refuse("ROUND_UNDERFILLED", required);
    if (assignments > count.requiredMatchCount)
        return refuse("ROUND_OVERFILLED", required);
    return success();
}

// Keeps order and duplicates; an empty list stays empty.
std::vector<matching::RulePriority>
enginePriorities(const std::vector<domain::RelaxationPriority>& priorities)
{
    std::vector<matching::RulePriority> result;
    for (auto priority : priorities) {
        switch (priority) {
        case domain::RelaxationPriority::PREFERENCE:
            result.push_back(matching::RulePriority::PREFERENCE);
            break;
        case domain::RelaxationPriority::NORMAL:
            result.push_back(matching::RulePriority::NORMAL);
            break;
        case domain::RelaxationPriority::HIGH:
            result.push_back(matching::RulePriority::HIGH);
            break;
        }
    }
    return result;
}

std::optional<std::vector<domain::RelaxationPriority>>
relaxationPriorities(const std::vector<matching::RulePriority>& priorities)
{
    std::vector<domain::RelaxationPriority> result;
    for (auto priority : priorities) {
        switch (priority) {
        case matching::RulePriority::PREFERENCE:
            result.push_back(domain::RelaxationPriority::PREFERENCE);
            break;
        case matching::RulePriority::NORMAL:
            result.push_back(domain::RelaxationPriority::NORMAL);
            break;
        case matching::RulePriority::HIGH:
            result.push_back(domain::RelaxationPriority::HIGH);
            break;
        // Gives up the whole list rather than skipping the entry, so the caller can tell this
        // apart from an empty list, which means that nothing was relaxed.
        case matching::RulePriority::ABSOLUTE:
            return std::nullopt;
        }
    }
    return result;
}

} // namespace qv::runtime
