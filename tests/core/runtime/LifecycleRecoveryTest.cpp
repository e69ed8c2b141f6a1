/*
 * Checks which recovery actions are open to an operator in various states of a night, and what
 * several of them do when executed. A parameterised test builds each kind of night, assesses it
 * and compares the answer with a table of unavailable actions and their reason codes. The other
 * tests send requests to execute and then compare stored state, revision and log. Times are
 * seconds after start: play ends at 720 and the changeover lasts 120, so a scenario is placed by
 * setting the clock.
 */
#include "runtime/recovery/LifecycleRecovery.h"

#include "RecoveryNight.h"
#include "runtime/AttendanceService.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/TimerRuntime.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using namespace qv::runtime;
using domain::GameStatus;
using domain::RuntimePhase;
using test::kSecond;

namespace {

// The nights an operator may find in Event Status & Controls.
enum class Night
{
    // Second 300 of 720, with the runtime and the games in agreement.
    MID_ROUND,
    // A minute after the end of play, but with no hold recorded yet.
    PAST_END,
    // The same instant as PAST_END, except that the missed end is already stored as a hold.
    HELD_MISSED_END,
    PAUSED,
    // One game starts a second later than the others, so the active round has no single start.
    AMBIGUOUS,
    CHANGEOVER_CHECKED,
    // Differs from the checked changeover by one late check-in, which moves the event past the
    // revision at which the draft was checked.
    CHANGEOVER_UNCHECKED,
    FINISHED
};

// One row of the availability table. Only exceptions are listed, so an action added to
// kRecoveryActions is expected to be available on each night until a row says otherwise.
struct AvailabilityCase
{
    // Used as the last part of the gtest name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    Night night;
    // Unavailable actions and why; every action not listed must be available.
    std::map<RecoveryAction, std::string> unavailable;
};

class LifecycleRecoveryTest : public test::RecoveryNightTest
{
protected:
    // Every kind of night grows out of the same playing first round; the switch then moves the
    // clock, rewrites the runtime, steps the night on or edits rows.
    std::string night(Night which)
    {
        const std::string e = playingNight();
        switch (which) {
        case Night::MID_ROUND:
            env.clock.setNowMs(start + 300 * kSecond);
            break;
        case Night::PAST_END:
            env.clock.setNowMs(start + 780 * kSecond);
            break;
        case Night::HELD_MISSED_END:
            // The clock is set before the hold is built, because holdRuntime is handed the current
            // instant: 780, a minute after the end of play.
            env.clock.setNowMs(start + 780 * kSecond);
            rewriteRuntime(e, [&](auto& runtime) {
                runtime =
                    holdRuntime(runtime, domain::HoldReason::MISSED_ROUND_END, env.clock.nowMs())
                        ->runtime;
            });
            break;
        case Night::PAUSED:
            // The pause also takes its instant from the clock, so this comes first. At 300 there
            // are 420 seconds of play left.
            env.clock.setNowMs(start + 300 * kSecond);
            rewriteRuntime(e, [&](auto& runtime) {
                runtime = pauseRuntime(runtime, env.clock.nowMs())->runtime;
            });
            break;
        case Night::AMBIGUOUS:
            // Edits one row directly, without a service call. The other games of the round keep
            // their start, and the 1000 ms difference makes the round ambiguous.
            env.sql("UPDATE games SET started_at_ms = started_at_ms + 1000 WHERE id = '" + e
                    + "-r1-g2'");
            break;
        case Night::CHANGEOVER_CHECKED:
        case Night::CHANGEOVER_UNCHECKED:
            // The night is stepped through two minutes before the end, one minute before it and
            // the end itself. After the last step it stands in the changeover with a checked
            // draft.
            for (const auto at : {600, 660, 720})
                EXPECT_TRUE(advanceAt(e, start + at * kSecond));
            if (which == Night::CHANGEOVER_UNCHECKED) {
                CheckInRequest late;
                late.actorUserId = "op";
                late.eventId = e;
                late.playerId = "p-19";
                // Read after the steps above, since they may have moved the revision.
                late.expectedRevision = revision(e);
                EXPECT_TRUE(AttendanceService(services).checkInPlayer(late));
            }
            break;
        case Night::FINISHED:
            // The finish instant is simply copied from the start; the row's expectations rest on
            // the status, which leads to EVENT_NOT_RUNNING.
            env.sql(
                "UPDATE events SET status = 'FINISHED', finished_at_ms = started_at_ms WHERE id = '"
                + e + "'");
            break;
        }
        return e;
    }
};

// WithParamInterface adds GetParam to the existing fixture. A class of its own is needed because
// the plain TEST_F tests on the base class have no parameter.
class RecoveryActionAvailability : public LifecycleRecoveryTest,
                                   public ::testing::WithParamInterface<AvailabilityCase>
{};

using A = RecoveryAction;

// Compare neighbouring rows to see what a change of state does. Passing the end of play opens
// CONFIRM_ROUND_FINISHED and closes FINISH_ROUND_NOW with ROUND_END_DUE. Storing the hold then
// makes FINISH_ROUND_NOW and RETRY_PREPARATION wait for a timer repair. With two start instants,
// RETRY_RECOVERY is the one action left unlisted, so it must stay available. In a changeover, the
// late check-in turns the obstacle to starting from a missing approval into a missing check.
INSTANTIATE_TEST_SUITE_P(
    Nights,
    RecoveryActionAvailability,
    ::testing::Values(
        AvailabilityCase{"mid_round",
                         Night::MID_ROUND,
                         {{A::CONFIRM_ROUND_FINISHED, "ROUND_STILL_PLAYING"},
                          {A::CONFIRM_NEXT_ROUND_NOT_STARTED, "NO_MISSED_ROUND_START"},
                          {A::EDIT_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::REBUILD_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::START_NEXT_ROUND_NOW, "ROUND_NOT_READY"},
                          {A::RESUME_EVENT, "EVENT_NOT_PAUSED"}}},
        AvailabilityCase{"past_the_end_of_play",
                         Night::PAST_END,
                         {{A::CONFIRM_NEXT_ROUND_NOT_STARTED, "NO_MISSED_ROUND_START"},
                          {A::EDIT_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::REBUILD_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::START_NEXT_ROUND_NOW, "ROUND_NOT_READY"},
                          {A::RESUME_EVENT, "EVENT_NOT_PAUSED"},
                          {A::FINISH_ROUND_NOW, "ROUND_END_DUE"}}},
        AvailabilityCase{"held_after_a_missed_end",
                         Night::HELD_MISSED_END,
                         {{A::CONFIRM_NEXT_ROUND_NOT_STARTED, "NO_MISSED_ROUND_START"},
                          {A::RETRY_PREPARATION, "REPAIR_TIMER_STATE_REQUIRED"},
                          {A::EDIT_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::REBUILD_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::START_NEXT_ROUND_NOW, "ROUND_NOT_READY"},
                          {A::RESUME_EVENT, "EVENT_NOT_PAUSED"},
                          {A::FINISH_ROUND_NOW, "REPAIR_TIMER_STATE_REQUIRED"}}},
        AvailabilityCase{"paused",
                         Night::PAUSED,
                         {{A::CONFIRM_ROUND_FINISHED, "ROUND_STILL_PLAYING"},
                          {A::CONFIRM_NEXT_ROUND_NOT_STARTED, "NO_MISSED_ROUND_START"},
                          {A::RETRY_PREPARATION, "EVENT_PAUSED"},
                          {A::EDIT_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::REBUILD_NEXT_ROUND, "MISSING_PROPOSAL"},
                          {A::START_NEXT_ROUND_NOW, "ROUND_NOT_READY"},
                          {A::FINISH_ROUND_NOW, "EVENT_PAUSED"}}},
        AvailabilityCase{"two_start_instants",
                         Night::AMBIGUOUS,
                         {{A::REPAIR_TIMER_STATE, "AMBIGUOUS_ACTIVE_ROUND"},
                          {A::CONFIRM_ROUND_FINISHED, "AMBIGUOUS_ACTIVE_ROUND"},
                          {A::CONFIRM_NEXT_ROUND_NOT_STARTED, "AMBIGUOUS_ACTIVE_ROUND"},
                          {A::RETRY_PREPARATION, "AMBIGUOUS_ACTIVE_ROUND"},
                          {A::EDIT_NEXT_ROUND, "AMBIGUOUS_ACTIVE_ROUND"},
                          {A::REBUILD_NEXT_ROUND, "AMBIGUOUS_ACTIVE_ROUND"},
                          {A::START_NEXT_ROUND_NOW, "AMBIGUOUS_ACTIVE_ROUND"},
                          {A::RESUME_EVENT, "EVENT_NOT_PAUSED"},
                          {A::FINISH_ROUND_NOW, "AMBIGUOUS_ACTIVE_ROUND"}}},
        AvailabilityCase{"changeover_checked_not_approved",
                         Night::CHANGEOVER_CHECKED,
                         {{A::CONFIRM_ROUND_FINISHED, "NO_ACTIVE_ROUND"},
                          {A::CONFIRM_NEXT_ROUND_NOT_STARTED, "NO_MISSED_ROUND_START"},
                          {A::START_NEXT_ROUND_NOW, "PROPOSAL_APPROVAL_REQUIRED"},
                          {A::RESUME_EVENT, "EVENT_NOT_PAUSED"},
                          {A::FINISH_ROUND_NOW, "NO_ACTIVE_ROUND"}}},
        AvailabilityCase{"changeover_changed_since_its_check",
                         Night::CHANGEOVER_UNCHECKED,
                         {{A::CONFIRM_ROUND_FINISHED, "NO_ACTIVE_ROUND"},
                          {A::CONFIRM_NEXT_ROUND_NOT_STARTED, "NO_MISSED_ROUND_START"},
                          {A::START_NEXT_ROUND_NOW, "PREPARATION_CHECK_REQUIRED"},
                          {A::RESUME_EVENT, "EVENT_NOT_PAUSED"},
                          {A::FINISH_ROUND_NOW, "NO_ACTIVE_ROUND"}}},
        AvailabilityCase{"finished",
                         Night::FINISHED,
                         {{A::RETRY_RECOVERY, "EVENT_NOT_RUNNING"},
                          {A::REPAIR_TIMER_STATE, "EVENT_NOT_RUNNING"},
                          {A::CONFIRM_ROUND_FINISHED, "EVENT_NOT_RUNNING"},
                          {A::CONFIRM_NEXT_ROUND_NOT_STARTED, "EVENT_NOT_RUNNING"},
                          {A::RETRY_PREPARATION, "EVENT_NOT_RUNNING"},
                          {A::EDIT_NEXT_ROUND, "EVENT_NOT_RUNNING"},
                          {A::REBUILD_NEXT_ROUND, "EVENT_NOT_RUNNING"},
                          {A::START_NEXT_ROUND_NOW, "EVENT_NOT_RUNNING"},
                          {A::RESUME_EVENT, "EVENT_NOT_RUNNING"},
                          {A::FINISH_ROUND_NOW, "EVENT_NOT_RUNNING"}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(RecoveryActionAvailability, every_action_says_whether_it_is_safe_and_why_not)
{
    const auto& c = GetParam();
    const std::string e = night(c.night);
    auto assessment = recovery.assess(e);
    ASSERT_TRUE(assessment) << assessment.error();
    // Walks the full action list and not the row's map, so that actions absent from the row are
    // tested too, as available ones.
    for (const auto which : kRecoveryActions) {
        const auto& availability = assessment->action(which);
        const auto expected = c.unavailable.find(which);
        if (expected == c.unavailable.end()) {
            EXPECT_TRUE(availability.available)
                << recoveryActionName(which)
                << " is unavailable: " << availability.reasonCode.value_or("?");
        } else {
            EXPECT_FALSE(availability.available) << recoveryActionName(which);
            // The code has to match as well, which fixes the reason that wins when several apply.
            // A paused night, for example, answers EVENT_PAUSED to RETRY_PREPARATION.
            EXPECT_EQ(availability.reasonCode.value_or(""), expected->second)
                << recoveryActionName(which);
        }
    }
}

TEST_F(LifecycleRecoveryTest,
       confirming_a_missed_end_finishes_the_games_at_the_saved_deadline_not_now)
{
    const std::string e = playingNight();
    // The wish to leave must be on record before the round is closed, because closing it is what
    // turns p-2 into LEFT.
    auto leaving = ClubPlayerLifecycle(services).setFutureDisposition(
        {"op", e, "p-2", domain::FutureDisposition::LEAVE_EVENT, revision(e)});
    ASSERT_TRUE(leaving) << leaving.error();
    // Three instants are kept apart: play ends at 720, the hold is made at 780 and the
    // confirmation comes at 3600. A finish time taken from the wrong one would show.
    env.clock.setNowMs(start + 780 * kSecond);
    rewriteRuntime(e, [&](auto& runtime) {
        runtime =
            holdRuntime(runtime, domain::HoldReason::MISSED_ROUND_END, env.clock.nowMs())->runtime;
    });
    env.clock.setNowMs(start + 3600 * kSecond); // the operator looks an hour later
    const auto before = revision(e);

    auto done = recovery.execute(action(e, A::CONFIRM_ROUND_FINISHED));
    ASSERT_TRUE(done) << done.error();
    // Games, attendance and runtime change under one revision step.
    EXPECT_EQ(done->revision, before + 1);
    EXPECT_TRUE(done->changed);
    const auto night = state(e);
    // The size is asserted first, since the loop below would pass on an empty list.
    ASSERT_EQ(night.games.size(), 4u);
    for (const auto& game : night.games) {
        EXPECT_EQ(game.status, GameStatus::FINISHED);
        EXPECT_EQ(game.finishedAt, start + 720 * kSecond);
    }
    EXPECT_EQ(night.findAttendance("p-2")->status, domain::AttendanceStatus::LEFT);
    EXPECT_EQ(night.runtime->phase, RuntimePhase::CHANGEOVER);
    EXPECT_FALSE(night.runtime->holdReason);
    EXPECT_TRUE(night.runtime->autoStartPaused);
    // The changeover counts from the confirmation, so the next start is at 3600 + 120 = 3720 and
    // not at 840, long past.
    EXPECT_EQ(night.runtime->nextRoundStartsAt, env.clock.nowMs() + 120 * kSecond);
    // The returned assessment describes the night after the change, when there is no active round
    // left to confirm.
    EXPECT_FALSE(done->assessment.action(A::CONFIRM_ROUND_FINISHED).available);
    EXPECT_TRUE(env.logger.find("recovery.repair_committed"));
}

// Each row alters an otherwise valid request through its change function and names the error
// expected for it.
struct Refusal
{
    const char* name;
    std::function<void(RecoveryActionRequest&)> change;
    RecoveryAction action;
    ErrorCode code;
    const char* message;
    const char* reasonCode;
};

TEST_F(LifecycleRecoveryTest, refused_actions_change_nothing)
{
    // RETRY_RECOVERY is available on this night, so the first four rows can only fail because of
    // the revision or the person asking. The last two are refused by the state of the night
    // itself.
    const std::string e = night(Night::AMBIGUOUS);
    const std::vector<Refusal> refusals{
        {"stale",
         [](auto& r) { --r.expectedRevision; },
         A::RETRY_RECOVERY,
         ErrorCode::STALE_REVISION,
         "The Event revision has changed.",
         ""},
        {"observer",
         [](auto& r) { r.controllerMode = ControlMode::OBSERVER; },
         A::RETRY_RECOVERY,
         ErrorCode::NOT_EVENT_CONTROLLER,
         "Current Event control is required.",
         ""},
        {"control lost",
         [](auto& r) { r.controllerStillActive = [] { return false; }; },
         A::RETRY_RECOVERY,
         ErrorCode::NOT_EVENT_CONTROLLER,
         "Current Event control is required.",
         ""},
        {"nobody",
         [](auto& r) { r.actorUserId = "ghost"; },
         A::RETRY_RECOVERY,
         ErrorCode::AUTHENTICATION_REQUIRED,
         "An authenticated operator is required.",
         ""},
        {"ambiguous repair",
         [](auto&) {},
         A::REPAIR_TIMER_STATE,
         ErrorCode::RECOVERY_REQUIRED,
         "This action is unavailable for the current Event state.",
         "AMBIGUOUS_ACTIVE_ROUND"},
        {"nothing to resume",
         [](auto&) {},
         A::RESUME_EVENT,
         ErrorCode::RECOVERY_REQUIRED,
         "This action is unavailable for the current Event state.",
         "EVENT_NOT_PAUSED"},
    };
    const auto before = revision(e);
    for (const auto& refusal : refusals) {
        // A fresh request for each row keeps one row's change from reaching the next.
        auto request = action(e, refusal.action);
        refusal.change(request);
        const Error error = test::failureOf(recovery.execute(request));
        EXPECT_EQ(error.code, refusal.code) << refusal.name;
        EXPECT_EQ(error.message, refusal.message) << refusal.name;
        // Only rows that name a reason code are compared. The first character is read, so the
        // pointer must never be null.
        if (*refusal.reasonCode) {
            EXPECT_EQ(error.details.value("reasonCode", ""), refusal.reasonCode) << refusal.name;
        }
    }
    // Compared after the whole loop: six refusals together must leave the revision where it was.
    EXPECT_EQ(revision(e), before);
    EXPECT_FALSE(env.logger.find("recovery.repair_committed"));

    // Reassessing an ambiguous night is allowed and changes nothing.
    auto retried = recovery.execute(action(e, A::RETRY_RECOVERY));
    ASSERT_TRUE(retried) << retried.error();
    EXPECT_FALSE(retried->changed);
    EXPECT_EQ(retried->revision, before);
}

TEST_F(LifecycleRecoveryTest,
       finish_round_now_ends_play_now_and_opens_editing_that_starts_on_approval)
{
    const std::string e = playingNight();
    env.clock.setNowMs(start + 480 * kSecond); // minute 8 of 12
    auto done = recovery.execute(action(e, A::FINISH_ROUND_NOW));
    ASSERT_TRUE(done) << done.error();
    const auto night = state(e);
    for (const auto& game : night.games) {
        EXPECT_EQ(game.status, GameStatus::FINISHED);
        // Here the operator ends play early, so the games finish at the present instant, 480.
        // Confirming a missed end uses the saved deadline instead.
        EXPECT_EQ(game.finishedAt, start + 480 * kSecond);
    }
    const auto& runtime = *night.runtime;
    EXPECT_EQ(runtime.phase, RuntimePhase::CHANGEOVER);
    // The planned end moves from 720 to 480, and the next start gets the same instant. There is no
    // changeover to wait out, as the start now depends on approval.
    EXPECT_EQ(runtime.playingEndsAt, start + 480 * kSecond);
    EXPECT_EQ(runtime.nextRoundStartsAt, start + 480 * kSecond);
    ASSERT_TRUE(runtime.proposalEditing);
    EXPECT_EQ(runtime.proposalEditing->entrySource, domain::EditingEntrySource::FINISH_ROUND);
    EXPECT_EQ(runtime.proposalEditing->status, domain::ProposalEditingStatus::EDITING);
    EXPECT_TRUE(runtime.proposalEditing->startOnApproval);
    // The draft has just been opened for editing, so neither a lock nor an earlier check result
    // may stand.
    EXPECT_FALSE(runtime.nextRoundLockedAt);
    EXPECT_FALSE(runtime.completeness);
    ASSERT_TRUE(night.pendingProposal && night.pendingProposal->round());
    // The matching key ties the draft to the round being prepared; a draft whose key differs is
    // treated as stale.
    EXPECT_EQ(night.pendingProposal->generationKey, runtime.nextPickGenerationKey);
    EXPECT_TRUE(env.logger.find("round.finished"));
    EXPECT_TRUE(env.logger.find("proposal.editing_entered"));

    // Nothing starts by itself while the operator edits.
    auto later = advanceAt(e, start + 900 * kSecond);
    ASSERT_TRUE(later) << later.error();
    EXPECT_EQ(state(e).runtime->phase, RuntimePhase::CHANGEOVER);
    EXPECT_EQ(state(e).runtime->roundNumber, 1);
}

TEST_F(LifecycleRecoveryTest, start_next_round_now_needs_the_approved_draft)
{
    const std::string e = night(Night::CHANGEOVER_CHECKED);
    const Error refused = test::failureOf(recovery.execute(action(e, A::START_NEXT_ROUND_NOW)));
    EXPECT_EQ(refused.code, ErrorCode::RECOVERY_REQUIRED);
    EXPECT_EQ(refused.details.value("reasonCode", ""), "PROPOSAL_APPROVAL_REQUIRED");

    // As the approval of an editing session records it.
    const auto proposalId = state(e).pendingProposal->id;
    rewriteRuntime(e, [&](auto& runtime) {
        runtime.completeness->approvedProposalId = proposalId;
        runtime.completeness->outcome = domain::CompletenessOutcome::ALREADY_FULL;
        runtime.completeness->partialReason.reset();
        // Storing the runtime moves the event one revision on, so the check is dated to that
        // coming revision. Left as it was, it would be out of date at once and the start would be
        // refused for a missing check.
        runtime.completeness->checkedRevision = *runtime.completeness->checkedRevision + 1;
    });
    auto started = recovery.execute(action(e, A::START_NEXT_ROUND_NOW));
    ASSERT_TRUE(started) << started.error();
    const auto night = state(e);
    EXPECT_EQ(night.runtime->phase, RuntimePhase::ROUND_PLAYING);
    EXPECT_EQ(night.runtime->roundNumber, 2);
    // Round 2 starts at the moment of the request, without waiting for the changeover to run out.
    EXPECT_EQ(night.runtime->roundStartedAt, env.clock.nowMs());
}

TEST_F(LifecycleRecoveryTest, retry_preparation_refuses_a_draft_of_another_round)
{
    const std::string e = night(Night::CHANGEOVER_CHECKED);
    // Only the key changes. It no longer equals the one in the runtime, and that alone makes the
    // draft count as another round's.
    env.sql("UPDATE pending_proposals SET generation_key = '" + e
            + ":0:next-pick' WHERE event_id = '" + e + "'");
    const auto before = revision(e);
    const Error error = test::failureOf(recovery.execute(action(e, A::RETRY_PREPARATION)));
    EXPECT_EQ(error.code, ErrorCode::PROPOSAL_STALE);
    EXPECT_EQ(error.message, "The saved draft needs explicit editing or rebuilding.");
    EXPECT_EQ(error.details.value("reasonCode", ""), "STALE_PROPOSAL");
    // The retry does not replace the mismatched draft on its own; it refuses, and nothing is
    // written.
    EXPECT_EQ(revision(e), before);
}

TEST_F(LifecycleRecoveryTest, retry_preparation_in_a_changeover_checks_the_draft_again)
{
    const std::string e = night(Night::CHANGEOVER_UNCHECKED);
    auto done = recovery.execute(action(e, A::RETRY_PREPARATION));
    ASSERT_TRUE(done) << done.error();
    const auto night = state(e);
    ASSERT_TRUE(night.runtime->completeness);
    // The late check-in had left the check behind. The new one must name the revision that the
    // retry itself produced, or it would be outdated as soon as it was saved.
    EXPECT_EQ(night.runtime->completeness->checkedRevision, night.revision);
    EXPECT_FALSE(night.runtime->completeness->blockedReason);
}

} // namespace
