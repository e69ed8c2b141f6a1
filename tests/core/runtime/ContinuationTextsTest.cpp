/*
 * Checks the sentences the operator reads when a night is continued after an interruption. The
 * assessments are built by hand, so no event, clock or storage is involved. One table pairs a
 * status and an assessment with the full result text, a second test changes a single view step by
 * step and reads its now, next and guidance lines, and the last covers reason codes, action labels
 * and confirmation wording. The tests share no state, but the steps on the view build on each
 * other.
 */
#include "runtime/recovery/ContinuationTexts.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::runtime;

namespace {

// Fixes the values the tests have in common and leaves the rest at their defaults. The round is 3,
// so sentences about the next round must say 4.
ContinuationAssessment assessment(ContinuationStep step,
                                  ContinuationPlay play,
                                  ContinuationAssignments assignments,
                                  std::vector<std::string> reasons = {})
{
    ContinuationAssessment a;
    a.roundNumber = 3;
    a.automaticStart = AutomaticStart::ENABLED;
    a.step = step;
    a.play = play;
    a.assignments = assignments;
    a.reasonCodes = std::move(reasons);
    // Seen from a now of 1'000, the start is 60'500 ms away. That is shown as 61 seconds, not cut
    // down to 60.
    a.nextStartAt = 61'500;
    return a;
}

struct ResultCase
{
    ContinuationStatus status;
    ContinuationAssessment assessment;
    const char* text;
};

TEST(ContinuationTexts, results_tell_the_operator_where_the_night_stands)
{
    using S = ContinuationStep;
    using P = ContinuationPlay;
    using As = ContinuationAssignments;
    // The status alone does not settle the sentence: the four rows with NEEDS_ASSIGNMENTS differ
    // in step, assignments or reasons, and each gives another text. The last row shows a code and
    // a free-text reason combined in one message.
    const std::vector<ResultCase> cases{
        {ContinuationStatus::COUNTDOWN,
         assessment(S::NONE, P::CHANGEOVER, As::READY),
         "Round 4 starts in 61 seconds."},
        {ContinuationStatus::RUNNING,
         assessment(S::NONE, P::PLAYING, As::NOT_DUE),
         "Round 3 is playing."},
        {ContinuationStatus::MANUAL_START_READY,
         assessment(S::START_MANUALLY, P::CHANGEOVER, As::READY),
         "Round 4 is ready. Start it manually when the courts are ready."},
        {ContinuationStatus::NEEDS_CONFIRMATION,
         assessment(S::CONFIRM_FINISHED, P::PLAYING, As::READY),
         "Check what happened on court before continuing."},
        {ContinuationStatus::NEEDS_INSPECTION,
         assessment(S::INSPECT_RECORDS, P::UNRESOLVED, As::READY, {"MISSING_TIMER_CHECKPOINT"}),
         "The saved timer is missing. Inspect diagnostics or a known good backup before "
         "continuing."},
        {ContinuationStatus::NEEDS_ASSIGNMENTS,
         assessment(S::PREPARE_ASSIGNMENTS, P::CHANGEOVER, As::MISSING),
         "Next assignments are missing. Prepare assignments to continue; automatic start remains "
         "suspended."},
        {ContinuationStatus::NEEDS_ASSIGNMENTS,
         assessment(S::REVIEW_ASSIGNMENTS, P::CHANGEOVER, As::NEEDS_CORRECTION, {"STALE_PROPOSAL"}),
         "The saved assignments belong to an earlier round. Review or rebuild them."},
        // A free-text block is quoted, never explained.
        {ContinuationStatus::NEEDS_ASSIGNMENTS,
         assessment(
             S::REVIEW_ASSIGNMENTS, P::CHANGEOVER, As::NEEDS_CORRECTION, {"Court 2 is closed"}),
         "Preparation is blocked: Court 2 is closed. Continue Event retries preparation."},
        {ContinuationStatus::NEEDS_ASSIGNMENTS,
         assessment(S::REVIEW_ASSIGNMENTS,
                    P::PAUSED,
                    As::EDITING,
                    {"PROPOSAL_EDITING", "Court 2 is closed"}),
         "Review your saved changes and approve the assignments. The timer is paused. Preparation "
         "is blocked: "
         "Court 2 is closed."},
    };
    // EXPECT lets the loop go on after a mismatch, so one run shows all the rows that differ.
    for (const auto& c : cases)
        EXPECT_EQ(continuationResultText(c.status, c.assessment, 1'000), c.text);
}

TEST(ContinuationTexts, now_next_and_guidance_follow_the_step)
{
    ContinuationView view;
    view.assessment = assessment(ContinuationStep::CONFIRM_FINISHED,
                                 ContinuationPlay::PLAYING,
                                 ContinuationAssignments::READY,
                                 {"ROUND_FINISH_CONFIRMATION_REQUIRED"});
    view.formatTime = [](domain::Instant at) { return "t" + std::to_string(at); };
    EXPECT_EQ(continuationNowText(view), "Round 3 was due to finish at an unknown time.");
    EXPECT_EQ(continuationNextText(view), "Round 4 assignments are ready.");
    EXPECT_EQ(continuationGuidanceText(view),
              "Check whether every game in Round 3 has finished on court.");
    EXPECT_TRUE(isGuidanceWarning(view));

    view.assessment = assessment(
        ContinuationStep::NONE, ContinuationPlay::CHANGEOVER, ContinuationAssignments::READY);
    // The countdown is measured from this value, so the guidance gives the same 61 seconds as the
    // table above.
    view.now = 1'000;
    EXPECT_EQ(continuationNowText(view), "Round 3 finished.");
    EXPECT_EQ(continuationGuidanceText(view), "Round 4 starts in 61 seconds.");
    EXPECT_FALSE(isGuidanceWarning(view));

    view.detailsMode = true;
    // rfind with position 0 can match only at the beginning, so a result of 0 means the text
    // starts with this sentence. The wording after it is left open.
    EXPECT_EQ(continuationGuidanceText(view).rfind("Automation remains stopped.", 0), 0u);
}

TEST(ContinuationTexts, reason_codes_are_explained_and_free_text_is_not)
{
    EXPECT_EQ(reasonWithExplanation("PROPOSAL_APPROVAL_REQUIRED"),
              "PROPOSAL_APPROVAL_REQUIRED \u2014 Edit and approve the next round before starting "
              "it manually.");
    // A code without an explanation comes back unchanged, with no dash after it.
    EXPECT_EQ(reasonWithExplanation("AUTO_START_PAUSED"), "AUTO_START_PAUSED");
    EXPECT_TRUE(isReasonCode("ROUND_END_DUE"));
    EXPECT_FALSE(isReasonCode("No playable assignments are available."));
    // Capitals and underscores are not enough: a leading underscore rules the text out as a code.
    EXPECT_FALSE(isReasonCode("_LEADING"));
    // Comparing the sizes catches an action that is added to one list and forgotten in the other.
    EXPECT_EQ(recoveryActionsInDisplayOrder().size(), kRecoveryActions.size());
    EXPECT_EQ(recoveryActionLabel(RecoveryAction::FINISH_ROUND_NOW), "Finish Round Now");
    EXPECT_TRUE(recoveryActionNeedsConfirmation(RecoveryAction::REPAIR_TIMER_STATE));
    // The changeover length is passed in seconds and becomes part of the label.
    EXPECT_EQ(confirmationButtonLabel(Confirmation::NEXT_ROUND_NOT_STARTED, 120),
              "No \u2014 continue after a 120-second changeover");
    // The argument is the current round, 3, while the question is about the one after it.
    EXPECT_EQ(confirmationQuestion(Confirmation::NEXT_ROUND_NOT_STARTED, 3),
              "Did Round 4 start on court?");
}

} // namespace
