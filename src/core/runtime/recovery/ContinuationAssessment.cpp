/*
 * Turns an event's state and its recovery findings into one recommended next step, together with
 * the status of play, assignments and automatic start. Small classifiers each derive one status,
 * and continuationFrom combines them: ended and draft events return early, while a running event
 * goes through an ordered chain of conditions where the first match decides. assessContinuation
 * computes the recovery findings first and then runs that chain. The two predicates near the end
 * interpret a completed assessment and must be given the same state it was made from.
 */
#include "ContinuationAssessment.h"

#include <algorithm>

namespace qv::runtime {
namespace {

using domain::RuntimePhase;

// Configuration outranks pausing: an event with automatic start switched off answers
// CONFIGURED_OFF even while its phase is PAUSED.
AutomaticStart automaticStartOf(const EventState& state)
{
    const auto& timer = state.event.configuration.timer;
    if (state.event.mode != domain::EventMode::TIMER_BASED || !timer || !timer->autoStart)
        return AutomaticStart::CONFIGURED_OFF;
    const auto& runtime = state.runtime;
    if (runtime && (runtime->autoStartPaused || runtime->phase == RuntimePhase::PAUSED))
        return AutomaticStart::PAUSED;
    return AutomaticStart::ENABLED;
}

ContinuationAssignments assignmentsOf(const EventState& state, const RecoveryAssessment& records)
{
    // Open editing hides any problem with the stored proposal, because the draft is still
    // changing.
    if (state.runtime && state.runtime->proposalEditing)
        return ContinuationAssignments::EDITING;
    const auto& reason = records.proposalReason;
    // An absent reason compares unequal to the text, so it needs no test of its own. NOT_DUE
    // matches no condition in continuationFrom, so an event whose preparation can wait falls
    // through to the later steps.
    if (reason == "MISSING_PROPOSAL")
        return records.preparationNotDue ? ContinuationAssignments::NOT_DUE
                                         : ContinuationAssignments::MISSING;
    // A recorded block counts only for the generation that is next. If it was stored under key A
    // and the next pick has key B, it is out of date and ignored.
    const bool storedBlock =
        state.runtime && state.runtime->completeness && state.runtime->nextPickGenerationKey
        && state.runtime->completeness->generationKey == *state.runtime->nextPickGenerationKey
        && state.runtime->completeness->blockedReason;
    if (reason || storedBlock)
        return ContinuationAssignments::NEEDS_CORRECTION;
    return ContinuationAssignments::READY;
}

ContinuationPlay playOf(const EventState& state, const RecoveryAssessment& records)
{
    // The stored pause wins over the inferred phase, so a round paused in the middle of play
    // reports PAUSED and not PLAYING.
    if (state.runtime && state.runtime->phase == RuntimePhase::PAUSED)
        return ContinuationPlay::PAUSED;
    if (!records.inferredPhase)
        return ContinuationPlay::UNRESOLVED;
    switch (*records.inferredPhase) {
    case InferredPhase::ROUND_PLAYING:
        return ContinuationPlay::PLAYING;
    case InferredPhase::CHANGEOVER:
        return ContinuationPlay::CHANGEOVER;
    case InferredPhase::READY:
        return ContinuationPlay::READY;
    }
    return ContinuationPlay::UNRESOLVED;
}

} // namespace

ContinuationAssessment continuationFrom(const EventState& state, const RecoveryAssessment& records)
{
    ContinuationAssessment assessment;
    const auto& runtime = state.runtime;
    assessment.roundNumber = runtime ? runtime->roundNumber : 0;
    assessment.automaticStart = automaticStartOf(state);
    if (runtime)
        assessment.nextStartAt = runtime->nextRoundStartsAt;
    // These early returns leave the assignments, step and reason codes at their defaults; only the
    // round number, automatic start, next start and play are filled in.
    switch (state.event.status) {
    case domain::EventStatus::FINISHED:
    case domain::EventStatus::CANCELLED:
        assessment.play = ContinuationPlay::ENDED;
        return assessment;
    case domain::EventStatus::DRAFT:
        assessment.play = ContinuationPlay::READY;
        return assessment;
    case domain::EventStatus::RUNNING:
        break;
    }

    // The recovery blockers go in first, so the helpers below can either extend them or replace
    // them.
    assessment.reasonCodes = records.blockers;
    assessment.assignments = assignmentsOf(state, records);
    assessment.play = playOf(state, records);
    auto& reasons = assessment.reasonCodes;
    const auto step = [&](ContinuationStep chosen,
                          std::optional<std::string_view> added = std::nullopt) {
        assessment.step = chosen;
        // A code already among the blockers is not added twice: [EVENT_PAUSED] stays a single
        // entry when the pause branch adds it again.
        if (added && std::find(reasons.begin(), reasons.end(), *added) == reasons.end())
            reasons.emplace_back(*added);
        return assessment;
    };
    // Drops the blockers gathered so far: [A, B] becomes just the given code, so the one cause
    // that resuming addresses stands alone.
    const auto only = [&](ContinuationStep chosen, std::string_view code) {
        assessment.step = chosen;
        reasons = {std::string(code)};
        return assessment;
    };

    if (state.event.mode != domain::EventMode::TIMER_BASED)
        return step(ContinuationStep::INSPECT_RECORDS, "TIMER_EVENT_REQUIRED");
    if (records.structuralBlocker || records.hasBlocker("ROUND_START_IDENTITY_MISMATCH"))
        return step(ContinuationStep::INSPECT_RECORDS);
    // The order matters from here on. A missed end is settled before a missed start, and both
    // before a pause, so a paused event with a missed round end is first asked to confirm the
    // finish.
    if (records.missedRoundEnd)
        return step(ContinuationStep::CONFIRM_FINISHED);
    if (records.missedRoundStart)
        return step(ContinuationStep::CONFIRM_NOT_STARTED);
    if (assessment.play == ContinuationPlay::PAUSED)
        return step(ContinuationStep::RESUME, "EVENT_PAUSED");
    if (assessment.assignments == ContinuationAssignments::EDITING)
        return step(ContinuationStep::REVIEW_ASSIGNMENTS, "PROPOSAL_EDITING");
    if (assessment.assignments == ContinuationAssignments::MISSING)
        return step(ContinuationStep::PREPARE_ASSIGNMENTS);
    if (assessment.assignments == ContinuationAssignments::NEEDS_CORRECTION)
        return step(ContinuationStep::REVIEW_ASSIGNMENTS);
    const auto& timer = state.event.configuration.timer;
    // The pause flag matters only when automatic start is configured; otherwise a leftover flag is
    // passed over and the manual rule below decides.
    const bool configuredOn = timer && timer->autoStart;
    if (configuredOn && runtime && runtime->autoStartPaused)
        return only(ContinuationStep::RESUME, "AUTO_START_PAUSED");
    if (runtime && runtime->phase == RuntimePhase::HOLD)
        return only(ContinuationStep::RESUME, "REPAIR_TIMER_STATE_REQUIRED");
    // READY calls for a manual start even with automatic start on, while CHANGEOVER does so only
    // with it off. PLAYING, UNRESOLVED and a changeover with automatic start on end with NONE.
    const bool manual = assessment.play == ContinuationPlay::READY
                        || (assessment.play == ContinuationPlay::CHANGEOVER && !configuredOn);
    return step(manual ? ContinuationStep::START_MANUALLY : ContinuationStep::NONE);
}

ContinuationAssessment
assessContinuation(const EventState& state, domain::Instant now, DeadlineAssessment mode)
{
    return continuationFrom(state, assessRecovery(state, now, mode));
}

// Recognises an event that has played nothing and lacks only its first proposal. A second reason
// code makes it false, and the size test must come before front(), which is undefined on an empty
// list.
bool isFirstRoundState(const EventState& state, const ContinuationAssessment& assessment)
{
    return state.runtime && state.runtime->phase == domain::RuntimePhase::READY
           && assessment.roundNumber == 0 && state.games.empty()
           && assessment.play == ContinuationPlay::READY
           && assessment.step == ContinuationStep::PREPARE_ASSIGNMENTS
           && assessment.reasonCodes.size() == 1
           && assessment.reasonCodes.front() == "MISSING_PROPOSAL";
}

// A missing first proposal is a normal beginning and raises no attention, while the same step in
// round 3 does. Events without a timer are left out although continuationFrom gives them
// INSPECT_RECORDS while running.
bool needsAttention(const EventState& state, const ContinuationAssessment& assessment)
{
    const bool runningTimed = state.event.status == domain::EventStatus::RUNNING
                              && state.event.mode == domain::EventMode::TIMER_BASED;
    return runningTimed && assessment.step != ContinuationStep::NONE
           && assessment.step != ContinuationStep::START_MANUALLY
           && !isFirstRoundState(state, assessment);
}

} // namespace qv::runtime

namespace qv::runtime {

// The next start is written as an explicit null when absent, so the key is present in every
// result.
Json continuationAssessmentToJson(const ContinuationAssessment& assessment)
{
    return Json{
        {"roundNumber", assessment.roundNumber},
        {"automaticStart", domain::enumName(assessment.automaticStart)},
        {"play", domain::enumName(assessment.play)},
        {"assignments", domain::enumName(assessment.assignments)},
        {"step", domain::enumName(assessment.step)},
        {"reasonCodes", assessment.reasonCodes},
        {"nextStartAt", assessment.nextStartAt ? Json(*assessment.nextStartAt) : Json(nullptr)}};
}

} // namespace qv::runtime
