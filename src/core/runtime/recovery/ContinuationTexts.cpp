/*
 * Turns a continuation assessment, a result status or a recovery action into the English wording
 * the operator reads, without changing the event state. The view functions (now, next, guidance)
 * each read the same ContinuationView and pick one sentence by testing cases in a fixed order, so
 * the first match hides later ones. Inspection and assignment wording is shared between the
 * guidance for the panel and the result text of a continuation. Two constant tables hold the
 * reason explanations and the recovery actions; the lookup functions near the end read from them.
 * Most functions build a new string, while the table lookups return views of static text.
 */
#include "ContinuationTexts.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace qv::runtime {
namespace {

using domain::Instant;

// Shortens the many sentence concatenations below, where a number has to become a string before it
// can be appended.
std::string n(std::int64_t value)
{
    return std::to_string(value);
}

// Uses the view's own formatter when one is set; without one the raw instant is printed as a
// number, so callers still get a complete sentence. A missing instant reads as "an unknown time".
std::string timeText(const ContinuationView& view, const std::optional<Instant>& at)
{
    if (!at)
        return "an unknown time";
    return view.formatTime ? view.formatTime(*at) : std::to_string(*at);
}

// The pointer refers into the optional held by the view's state, so it is valid only as long as
// that state keeps its runtime. It is null both without a state and without a runtime.
const domain::RuntimeCheckpoint* runtimeOf(const ContinuationView& view)
{
    return view.state && view.state->runtime ? &*view.state->runtime : nullptr;
}

// Any status other than LEFT counts as checked in. An empty attendance list therefore gives true,
// while a missing state gives false, so callers do not ask for check-ins on a night they know
// nothing about.
bool nobodyCheckedIn(const ContinuationView& view)
{
    if (view.state == nullptr)
        return false;
    const auto& attendance = view.state->attendance;
    return std::none_of(attendance.begin(), attendance.end(), [](const auto& entry) {
        return entry.status != domain::AttendanceStatus::LEFT;
    });
}

// Exact, case-sensitive match, regardless of where the code stands in the list.
bool hasReason(const std::vector<std::string>& reasons, std::string_view code)
{
    return std::find(reasons.begin(), reasons.end(), code) != reasons.end();
}

// The list mixes reason codes with stored block texts. The first entry that isReasonCode rejects
// is taken as the block text; further ones are ignored.
std::optional<std::string> freeTextBlock(const std::vector<std::string>& reasons)
{
    for (const auto& reason : reasons) {
        if (!isReasonCode(reason))
            return reason;
    }
    return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += ", ";
        text += part;
    }
    return text;
}

// Proposed players who cannot play the next round, by name ("Unknown player" for a missing record).
std::vector<std::string> unavailablePlayers(const EventState& state,
                                            const domain::ProposedRound& round)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& assignment : round.assignments) {
        for (const auto& team : assignment.teams) {
            for (const auto& id : team.playerIds) {
                // A player proposed more than once is examined and named once, at the first
                // position in the proposal.
                if (!seen.insert(id).second)
                    continue;
                const auto* player = state.findPlayer(id);
                const auto* attendance = state.findAttendance(id);
                // Any recorded disposition other than RETURN_TO_WAITING rules the player out, even
                // if the attendance still says AVAILABLE.
                const bool deferred =
                    std::any_of(state.eventPlayerDispositions.begin(),
                                state.eventPlayerDispositions.end(),
                                [&](const auto& entry) {
                                    return entry.playerId == id
                                           && entry.futureDisposition
                                                  != domain::FutureDisposition::RETURN_TO_WAITING;
                                });
                // The null tests must stay ahead of the dereferences in this condition. A player
                // without an attendance record counts as unavailable, just like an inactive one.
                const bool unavailable =
                    player == nullptr || !player->active || attendance == nullptr
                    || attendance->status != domain::AttendanceStatus::AVAILABLE || deferred;
                if (unavailable)
                    names.push_back(player ? player->displayName() : "Unknown player");
            }
        }
    }
    return names;
}

// Names the courts of a proposal that cannot be used, in assignment order. A court has to be
// known, active and enabled for this event; a record that cannot be found is listed as "Unknown
// court".
std::vector<std::string> unavailableCourts(const EventState& state,
                                           const domain::ProposedRound& round)
{
    std::vector<std::string> names;
    for (const auto& assignment : round.assignments) {
        const auto* court = state.findCourt(assignment.courtId);
        // A court with no entry in eventCourts counts as not enabled, so being active in general
        // is not enough.
        const bool enabled =
            std::any_of(state.eventCourts.begin(), state.eventCourts.end(), [&](const auto& entry) {
                return entry.courtId == assignment.courtId && entry.enabled;
            });
        if (court == nullptr || !court->active || !enabled)
            names.push_back(court ? court->name : "Unknown court");
    }
    return names;
}

// Advice per reason code, searched by exact text in reasonExplanation. A code without an entry is
// not an error: reasonWithExplanation then shows the bare code. The keys must match the emitted
// codes letter for letter.
constexpr std::array kExplanations{
    std::pair{std::string_view{"MISSING_PROPOSAL"},
              std::string_view{"Retry Preparation to generate the next assignments."}},
    std::pair{std::string_view{"ROUND_END_DUE"},
              std::string_view{"The playing deadline has passed; the timer finishes this round."}},
    std::pair{std::string_view{"NO_ACTIVE_ROUND"}, std::string_view{"No round is playing."}},
    std::pair{std::string_view{"STALE_PROPOSAL"},
              std::string_view{
                  "Repair the timer if held, then edit or rebuild the saved next-round draft."}},
    std::pair{std::string_view{"INVALID_PROPOSAL"},
              std::string_view{"Edit the next round and correct its assignments before approval."}},
    std::pair{std::string_view{"NEXT_ROUND_PLAYER_UNAVAILABLE"},
              std::string_view{"Replace Away/Leaving or unavailable players, or return them to "
                               "Waiting before approval."}},
    std::pair{std::string_view{"ROUND_START_IDENTITY_MISMATCH"},
              std::string_view{
                  "Repair Timer State can reconcile the checkpoint with unambiguous saved games."}},
    std::pair{
        std::string_view{"ROUND_FINISH_CONFIRMATION_REQUIRED"},
        std::string_view{"Confirm Round Finished only after physical play has already ended."}},
    std::pair{std::string_view{"NEXT_ROUND_START_CONFIRMATION_REQUIRED"},
              std::string_view{"Confirm Next Round Not Started after checking the court."}},
    std::pair{std::string_view{"AMBIGUOUS_ACTIVE_ROUND"},
              std::string_view{"Inspect game records in diagnostics or a backup; automatic repair "
                               "cannot choose a round."}},
    std::pair{
        std::string_view{"ACTIVE_ROUND_IDENTITY_UNRESOLVED"},
        std::string_view{
            "Inspect the saved records before retrying; no active round can be safely inferred."}},
    std::pair{std::string_view{"MISSING_TIMER_CHECKPOINT"},
              std::string_view{"Inspect diagnostics or restore a known good backup; a missing "
                               "timer cannot be guessed."}},
    std::pair{std::string_view{"ROUND_END_DEADLINE_UNRESOLVED"},
              std::string_view{
                  "Inspect diagnostics or a known good backup to establish the round deadline."}},
    std::pair{std::string_view{"INVALID_RECORD_REFERENCES"},
              std::string_view{
                  "Inspect diagnostics or a backup for missing players/courts before retrying."}},
    std::pair{std::string_view{"PROPOSAL_EDITING"},
              std::string_view{"Return to the board and approve the saved proposal; an overdue "
                               "approval requires a timing choice."}},
    std::pair{
        std::string_view{"REPAIR_TIMER_STATE_REQUIRED"},
        std::string_view{
            "Retry Recovery or Repair Timer State first, then address the remaining blocker."}},
    std::pair{
        std::string_view{"PREPARATION_CHECK_REQUIRED"},
        std::string_view{"Retry Preparation to validate and durably check the saved proposal."}},
    std::pair{std::string_view{"PROPOSAL_APPROVAL_REQUIRED"},
              std::string_view{"Edit and approve the next round before starting it manually."}},
};

// One row of wording for a recovery action. The views point at string literals, so they can be
// handed out without copying.
struct ActionText
{
    RecoveryAction action;
    std::string_view label;
    std::string_view effect;
    // Whether the action has to be confirmed by the operator; returned by
    // recoveryActionNeedsConfirmation.
    bool confirm;
};

// The order of the rows is also the display order, because recoveryActionsInDisplayOrder copies
// it. Moving a row moves the action on screen, and each action should have one row, since a lookup
// stops at the first match.
constexpr std::array kActionTexts{
    ActionText{RecoveryAction::RETRY_RECOVERY,
               "Retry Recovery",
               "Reassess saved records and repair a coherent timer. Missed play boundaries still "
               "require confirmation.",
               false},
    ActionText{
        RecoveryAction::RETRY_PREPARATION,
        "Retry Preparation",
        "Generate a missing next proposal or recheck the saved draft, preserving current games.",
        false},
    ActionText{
        RecoveryAction::EDIT_NEXT_ROUND,
        "Edit Next Round",
        "Suspend next-round automation and return to the visible board to edit the saved draft.",
        false},
    ActionText{RecoveryAction::REBUILD_NEXT_ROUND,
               "Rebuild Next Round",
               "Enter editing and replace the next draft only after matching succeeds. Current "
               "games remain unchanged.",
               false},
    ActionText{RecoveryAction::FINISH_ROUND_NOW,
               "Finish Round Now",
               "End the playing round now: finish active games at the current time, apply deferred "
               "Away/Leaving "
               "choices, and edit the next round. It starts as soon as you approve it.",
               true},
    ActionText{RecoveryAction::START_NEXT_ROUND_NOW,
               "Start Next Round Now",
               "Start the approved assignments now, skipping the remaining changeover after "
               "previous games finish.",
               true},
    ActionText{RecoveryAction::RESUME_EVENT,
               "Resume Event",
               "Resume the intentionally paused timer, preserving actual game start times.",
               false},
    ActionText{RecoveryAction::CONFIRM_ROUND_FINISHED,
               "Confirm Round Finished",
               "Confirm that physical play has already finished. Finish the recorded active games "
               "at the saved playing "
               "deadline, apply deferred Away/Leaving choices, preserve the draft, and move to "
               "changeover with "
               "automatic start paused.",
               true},
    ActionText{RecoveryAction::CONFIRM_NEXT_ROUND_NOT_STARTED,
               "Confirm Next Round Not Started",
               "Confirm that the scheduled next round never physically started. Keep saved games "
               "and draft, and begin "
               "a fresh changeover with automatic start paused.",
               true},
    ActionText{RecoveryAction::REPAIR_TIMER_STATE,
               "Repair Timer State",
               "Reconcile timer identity only when saved games identify one unambiguous round. "
               "Preserve actual game "
               "timestamps, attendance, payments and edits. Missed boundaries remain held for "
               "confirmation.",
               true},
};

// Precondition: the action has a row in kActionTexts, because the search result is dereferenced
// directly. A new RecoveryAction therefore needs its row before any label, effect or confirmation
// lookup is made for it. The reference points to static data and stays valid.
const ActionText& actionText(RecoveryAction action)
{
    const auto found = std::find_if(kActionTexts.begin(),
                                    kActionTexts.end(),
                                    [action](const auto& entry) { return entry.action == action; });
    return *found;
}

} // namespace

// Rounds up, so a countdown shows 0 only once the instant is reached. With 1 left the result is (1
// + 999) / 1000 = 1, with 1000 left it is 1, and with 1001 left it is 2. Instants at or before now
// give 0, never a negative number.
std::int64_t secondsUntil(Instant at, Instant now)
{
    if (at <= now)
        return 0;
    return (at - now + 999) / 1000;
}

// A view without a state is not a first start, which also keeps the dereference valid.
bool isFirstStart(const ContinuationView& view)
{
    return view.state != nullptr && isFirstRoundState(*view.state, view.assessment);
}

// Tests the confirmation step first, then the play state, then the first start. The last return
// covers UNRESOLVED.
std::string continuationNowText(const ContinuationView& view)
{
    const auto& a = view.assessment;
    const auto* runtime = runtimeOf(view);
    const std::optional<Instant> playingEndsAt = runtime ? runtime->playingEndsAt : std::nullopt;
    // Must come before the play state: a round whose deadline has passed could otherwise be
    // reported as "ends in 0 seconds" while the operator is being asked whether it finished.
    if (a.step == ContinuationStep::CONFIRM_FINISHED)
        return "Round " + n(a.roundNumber) + " was due to finish at "
               + timeText(view, playingEndsAt) + ".";
    switch (a.play) {
    case ContinuationPlay::PLAYING:
        return "Round " + n(a.roundNumber) + " ends in "
               + n(playingEndsAt ? secondsUntil(*playingEndsAt, view.now) : 0) + " seconds.";
    case ContinuationPlay::PAUSED:
        return "The Event timer is paused.";
    case ContinuationPlay::CHANGEOVER:
        return "Round " + n(a.roundNumber) + " finished.";
    // These states leave the switch because a first start takes precedence over their own
    // sentences. Listing them instead of using a default lets a compiler warn when a new play
    // state is added.
    case ContinuationPlay::ENDED:
    case ContinuationPlay::READY:
    case ContinuationPlay::UNRESOLVED:
        break;
    }
    // Checked before READY, since a first start is itself a READY night and would otherwise get
    // the more general sentence.
    if (isFirstStart(view))
        return "The Event is ready for its first round.";
    if (a.play == ContinuationPlay::READY)
        return "The first round is ready to prepare.";
    if (a.play == ContinuationPlay::ENDED)
        return "This Event has ended.";
    return "The saved round needs inspection.";
}

// Describes the round after the current one, so the number shown is roundNumber + 1: with round 3
// in play the text begins "Round 4 assignments". The first start and an ended night are answered
// earlier, because neither fits that wording.
std::string continuationNextText(const ContinuationView& view)
{
    const auto& a = view.assessment;
    if (isFirstStart(view))
        return nobodyCheckedIn(view) ? "Check in players to prepare Round 1."
                                     : "Prepare Round 1 assignments when the players are ready.";
    if (a.play == ContinuationPlay::ENDED)
        return "No further round is scheduled.";
    const std::string next = "Round " + n(a.roundNumber + 1) + " assignments ";
    switch (a.assignments) {
    // The braces give the runtime pointer its own scope inside the switch. Without a runtime or a
    // planned pick time the sentence ends in "an unknown time".
    case ContinuationAssignments::NOT_DUE: {
        const auto* runtime = runtimeOf(view);
        return next + "will be prepared at "
               + timeText(view, runtime ? runtime->nextPickAt : std::nullopt) + ".";
    }
    case ContinuationAssignments::MISSING:
        return next + "are missing.";
    case ContinuationAssignments::READY:
        return next + "are ready.";
    case ContinuationAssignments::EDITING:
        return next + "are being edited.";
    // Shares the closing sentence with any value not handled above; the details of what to correct
    // come from continuationGuidanceText.
    case ContinuationAssignments::NEEDS_CORRECTION:
        break;
    }
    return next + "need attention.";
}

// Chooses the advice in three stages: details mode overrides everything, then steps with fixed
// wording return from the switch, and the remaining steps are decided together with the first
// start and the play state.
std::string continuationGuidanceText(const ContinuationView& view)
{
    const auto& a = view.assessment;
    // Comes before the step, so in this mode no advice to confirm, resume or start is given
    // whatever the assessment suggests.
    if (view.detailsMode)
        return "Automation remains stopped. Establish the actual assignments and start time from "
               "the courts and saved "
               "records before continuing. This view cannot record an already-started round.";
    switch (a.step) {
    case ContinuationStep::CONFIRM_FINISHED:
        return "Check whether every game in Round " + n(a.roundNumber) + " has finished on court.";
    case ContinuationStep::CONFIRM_NOT_STARTED:
        return "Check whether Round " + n(a.roundNumber + 1) + " started on court.";
    case ContinuationStep::INSPECT_RECORDS:
        return inspectionText(a.reasonCodes);
    case ContinuationStep::RESUME:
        return "Continue Event resumes the timer and configured automatic start after checking "
               "assignments.";
    case ContinuationStep::START_MANUALLY:
        // The conversion to std::string is needed because the conditional yields a plain character
        // pointer, which cannot be joined to the literal that follows. The prefix is left out when
        // automatic start is configured but held.
        return std::string(a.automaticStart == AutomaticStart::CONFIGURED_OFF
                               ? "Automatic start is off. "
                               : "")
               + "Start Round " + n(a.roundNumber + 1) + " when the courts are ready.";
    // These steps wait for the first-start test below: before Round 1, unprepared assignments are
    // the normal situation and get a friendlier sentence than the later ones.
    case ContinuationStep::NONE:
    case ContinuationStep::REVIEW_ASSIGNMENTS:
    case ContinuationStep::PREPARE_ASSIGNMENTS:
        break;
    }
    if (isFirstStart(view))
        return nobodyCheckedIn(view)
                   ? "Check in players to prepare Round 1."
                   : "Prepare the assignments for Round 1 when the players are ready.";
    if (a.step == ContinuationStep::PREPARE_ASSIGNMENTS)
        return "Prepare the next assignments to continue. Current games remain unchanged.";
    if (a.step == ContinuationStep::REVIEW_ASSIGNMENTS)
        return assignmentText(a, view.state);
    // From here on the step is NONE, so the play state alone decides. During a changeover without
    // a known start time the countdown reads 0 seconds.
    if (a.play == ContinuationPlay::ENDED)
        return "This Event is finished.";
    if (a.play == ContinuationPlay::CHANGEOVER)
        return "Round " + n(a.roundNumber + 1) + " starts in "
               + n(a.nextStartAt ? secondsUntil(*a.nextStartAt, view.now) : 0) + " seconds.";
    return "The timer is running. No action is needed.";
}

// Decides whether the guidance is styled as a warning. Details mode wins over the first start, and
// the first start wins over the step, so a fresh night with assignments still to prepare is not
// flagged. START_MANUALLY is an ordinary instruction and is excluded too.
bool isGuidanceWarning(const ContinuationView& view)
{
    if (view.detailsMode)
        return true;
    if (isFirstStart(view))
        return false;
    return view.assessment.step != ContinuationStep::NONE
           && view.assessment.step != ContinuationStep::START_MANUALLY;
}

// The order of the tests sets the priority, not the order of the list. With
// MISSING_TIMER_CHECKPOINT followed by INVALID_RECORD_REFERENCES, the text speaks of missing
// players or courts. An empty list or other codes give the closing sentence about no clear round.
std::string inspectionText(const std::vector<std::string>& reasons)
{
    if (hasReason(reasons, "ROUND_START_IDENTITY_MISMATCH"))
        return "The timer and saved games disagree about the current round. Review the saved start "
               "times before "
               "repairing the timer.";
    if (hasReason(reasons, "INVALID_RECORD_REFERENCES"))
        return "Saved games refer to missing players or courts. Inspect the saved records before "
               "continuing.";
    if (hasReason(reasons, "MISSING_TIMER_CHECKPOINT"))
        return "The saved timer is missing. Inspect diagnostics or a known good backup before "
               "continuing.";
    if (hasReason(reasons, "ROUND_END_DEADLINE_UNRESOLVED"))
        return "The saved round has no reliable finish time. Inspect its records before "
               "continuing.";
    return "Saved games do not identify one clear round. Inspect the records before continuing.";
}

// Goes from the most specific cause to the least: named players, the player code, named courts, a
// stale proposal, a stored block text, then a general sentence. Only the first cause found is
// reported, so fixing it may bring up the next. The state may be null; the text then rests on the
// reason codes alone.
std::string assignmentText(const ContinuationAssessment& assessment, const EventState* state)
{
    const auto& reasons = assessment.reasonCodes;
    const auto block = freeTextBlock(reasons);
    // While the operator is editing, faults in the saved draft are not listed, since the draft may
    // still change. A block text is added to the sentence instead of replacing it.
    if (assessment.assignments == ContinuationAssignments::EDITING) {
        std::string text = "Review your saved changes and approve the assignments. ";
        text += assessment.play == ContinuationPlay::PAUSED ? "The timer is paused."
                                                            : "Current play continues.";
        if (block)
            text += " Preparation is blocked: " + *block + ".";
        return text;
    }
    // A non-null round implies a non-null state, which is what allows *state to be dereferenced in
    // the two blocks below.
    const domain::ProposedRound* round =
        state && state->pendingProposal ? state->pendingProposal->round() : nullptr;
    if (round != nullptr) {
        const auto players = unavailablePlayers(*state, *round);
        if (!players.empty())
            return "Selected players are unavailable: " + joined(players)
                   + ". Replace them or return them to Waiting.";
    }
    // Reached when no names could be found, either because there is no proposal to look at or
    // because its players now pass the checks while the code is still in the list.
    if (hasReason(reasons, "NEXT_ROUND_PLAYER_UNAVAILABLE"))
        return "Selected players are unavailable. Replace them or return them to Waiting.";
    if (round != nullptr) {
        const auto courts = unavailableCourts(*state, *round);
        if (!courts.empty())
            return "Selected courts are unavailable: " + joined(courts)
                   + ". Move these matches to enabled courts.";
    }
    if (hasReason(reasons, "STALE_PROPOSAL"))
        return "The saved assignments belong to an earlier round. Review or rebuild them.";
    if (block)
        return "Preparation is blocked: " + *block + ". Continue Event retries preparation.";
    return "Next assignments need correction. Check available players, enabled courts and complete "
           "teams.";
}

// Words the outcome of a continuation. The numbers differ by case: for an assessment at round 3,
// COUNTDOWN and MANUAL_START_READY speak of Round 4, while RUNNING speaks of Round 3.
std::string continuationResultText(ContinuationStatus status,
                                   const ContinuationAssessment& assessment,
                                   domain::Instant now)
{
    switch (status) {
    case ContinuationStatus::COUNTDOWN:
        return "Round " + n(assessment.roundNumber + 1) + " starts in "
               + n(assessment.nextStartAt ? secondsUntil(*assessment.nextStartAt, now) : 0)
               + " seconds.";
    case ContinuationStatus::RUNNING:
        return "Round " + n(assessment.roundNumber) + " is playing.";
    case ContinuationStatus::MANUAL_START_READY:
        return "Round " + n(assessment.roundNumber + 1)
               + " is ready. Start it manually when the courts are ready.";
    case ContinuationStatus::NEEDS_CONFIRMATION:
        return "Check what happened on court before continuing.";
    case ContinuationStatus::NEEDS_INSPECTION:
        return inspectionText(assessment.reasonCodes);
    case ContinuationStatus::NEEDS_ASSIGNMENTS:
        // Handled here because assignmentText has no wording for missing assignments and would ask
        // for a correction instead.
        if (assessment.assignments == ContinuationAssignments::MISSING)
            return "Next assignments are missing. Prepare assignments to continue; automatic start "
                   "remains suspended.";
        // No state is available here, so players and courts are not named; the codes and a block
        // text still select the sentence.
        return assignmentText(assessment, nullptr);
    }
    // A status value without a case above gives an empty text.
    return {};
}

// Matches the three results that leave something for the operator to settle; a manual start that
// is ready is not a warning.
bool isResultWarning(ContinuationStatus status)
{
    return status == ContinuationStatus::NEEDS_CONFIRMATION
           || status == ContinuationStatus::NEEDS_INSPECTION
           || status == ContinuationStatus::NEEDS_ASSIGNMENTS;
}

// Separates codes from free text by form alone, not by looking them up. "STALE_PROPOSAL" passes,
// while "Court 2 closed" fails at its first small letter. A block text written entirely in
// capitals without spaces would be taken for a code, and an empty string is not one.
bool isReasonCode(std::string_view reason)
{
    if (reason.empty() || reason.front() < 'A' || reason.front() > 'Z')
        return false;
    return std::all_of(reason.begin(), reason.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The returned view points into the static table, so it outlives the argument. No value means the
// code has no advice, which callers have to allow for.
std::optional<std::string_view> reasonExplanation(std::string_view code)
{
    for (const auto& [known, explanation] : kExplanations) {
        if (known == code)
            return explanation;
    }
    return std::nullopt;
}

std::string reasonWithExplanation(std::string_view code)
{
    auto explanation = reasonExplanation(code);
    if (!explanation)
        return std::string(code);
    return std::string(code) + " \u2014 " + std::string(*explanation);
}

// The list is built on the first call and kept for the rest of the program, so the reference may
// be stored. Taking it from kActionTexts keeps the order and the wording in one place.
const std::vector<RecoveryAction>& recoveryActionsInDisplayOrder()
{
    static const std::vector<RecoveryAction> order = [] {
        std::vector<RecoveryAction> actions;
        for (const auto& entry : kActionTexts)
            actions.push_back(entry.action);
        return actions;
    }();
    return order;
}

std::string_view recoveryActionLabel(RecoveryAction action)
{
    return actionText(action).label;
}

std::string_view recoveryActionEffect(RecoveryAction action)
{
    return actionText(action).effect;
}

bool recoveryActionNeedsConfirmation(RecoveryAction action)
{
    return actionText(action).confirm;
}

// The two questions expect opposite answers before continuing: "yes, finished" for ROUND_FINISHED,
// but "no, not started" for the other. confirmationButtonLabel spells out the matching answer, so
// both have to be changed together. The number is that of the current round; the second question
// adds one, turning 3 into "Did Round 4 start on court?".
std::string confirmationQuestion(Confirmation confirmation, std::int64_t roundNumber)
{
    if (confirmation == Confirmation::ROUND_FINISHED)
        return "Has every game in Round " + n(roundNumber) + " finished on court?";
    return "Did Round " + n(roundNumber + 1) + " start on court?";
}

// Joins a part for the kind of confirmation with the changeover length, the automatic start and a
// closing condition. The appended parts carry their own spaces, which must be kept when the
// wording is edited.
std::string confirmationExplanation(Confirmation confirmation,
                                    std::int64_t changeoverSeconds,
                                    AutomaticStart automaticStart)
{
    std::string text = confirmation == Confirmation::ROUND_FINISHED
                           ? "Confirm only after physical play has ended. Recorded games finish at "
                             "the saved playing "
                             "deadline and deferred Away/Leaving choices apply together."
                           : "Confirm only after checking the courts. Saved games and next "
                             "assignments are preserved.";
    text += " Ready assignments receive a fresh " + n(changeoverSeconds) + "-second changeover. ";
    // PAUSED and ENABLED share the second sentence: a hold on the automatic start is described as
    // resuming, and only a night configured without it is told to start manually.
    text += automaticStart == AutomaticStart::CONFIGURED_OFF
                ? "Automatic start is off; start the next round manually."
                : "Configured automatic start resumes.";
    text += " If assignments need correction, start remains suspended.";
    return text;
}

std::string confirmationButtonLabel(Confirmation confirmation, std::int64_t changeoverSeconds)
{
    if (confirmation == Confirmation::ROUND_FINISHED)
        return "Round finished \u2014 continue";
    return "No \u2014 continue after a " + n(changeoverSeconds) + "-second changeover";
}

} // namespace qv::runtime
