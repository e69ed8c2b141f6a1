/*
 * The tests take a club night to a chosen instant on a fake clock, edit the proposed next round
 * there, and check when and with whom that round starts. A helper first moves the clock, then
 * builds a request from the stored night, and only then calls the editing service, so each command
 * sees the state and time of that moment. The timer steps and the editing commands share one clock
 * and one stored night, so instants have to be played in rising order. Results are compared with
 * the night as read back from storage, which shows what was really committed.
 */
#include "runtime/editing/ProposalEditing.h"

#include "RecoveryNight.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/editing/EditingRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <type_traits>

using namespace qv;
using namespace qv::runtime;
using domain::ProposalEditingStatus;
using domain::RuntimePhase;
using test::failureOf;
using test::kSecond;

namespace {

using PlayerSet = std::set<std::string>;

// A set drops court, team and order, so two rounds compare equal when the same people play,
// wherever they stand.
PlayerSet playersOf(const domain::ProposedRound& round)
{
    PlayerSet players;
    for (const auto& game : round.assignments)
        for (const auto& id : domain::playersOf(game.teams))
            players.insert(id);
    return players;
}

// Games of other statuses are skipped, so a finished round adds nobody and an empty set means that
// no one is on court.
PlayerSet playingPlayers(const EventState& state)
{
    PlayerSet players;
    for (const auto& game : state.games)
        if (game.status == domain::GameStatus::PLAYING)
            for (const auto& id : domain::playersOf(game.teams))
                players.insert(id);
    return players;
}

// The timed night of RecoveryNightTest: round 1 from `start`, the next round picked at 600 s,
// locked at 660 s, play ends at 720 s and round 2 is due at 840 s.
class ProposalEditingTest : public test::RecoveryNightTest
{
protected:
    // Round 1 playing, round 2 picked by the timer.
    std::string pickedNight()
    {
        // playingNight sets `start`, so it has to run before any instant is computed from it. The
        // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        const std::string e = playingNight();
        EXPECT_TRUE(advanceAt(e, start + 600 * kSecond));
        EXPECT_TRUE(state(e).pendingProposal.has_value());
        return e;
    }

    // Round 1 over, round 2 checked and locked for its start at 840 s.
    std::string changeoverNight()
    {
        const std::string e = pickedNight();
        // Both steps are played in order: 660 s checks and locks round 2, and 720 s ends round 1
        // and opens the changeover.
        for (const auto at : {660, 720})
            EXPECT_TRUE(advanceAt(e, start + at * kSecond));
        EXPECT_EQ(state(e).runtime->phase, RuntimePhase::CHANGEOVER);
        return e;
    }

    // A request built from the night as it stands, the way the board's facade builds it.
    template <typename Request>
    Request request(const std::string& e)
    {
        // The night is read on each call, so a request must be built after the last change the
        // test makes; one built earlier describes an older night.
        const EventState now = state(e);
        Request built;
        // The callback asks the controller anew each time it is called. It captures the event id
        // by value because it lives on in the request after this function returns.
        auto base = editingRequestFor(
            now, "op", ControlMode::CONTROLLER, [this, e] { return controller.isController(e); });
        EXPECT_TRUE(base) << base.error();
        // Only the shared base part is assigned; fields of the derived request, such as an
        // adjustment or a start choice, keep their defaults until the caller fills them.
        static_cast<ProposalEditingRequest&>(built) = *base;
        // The compile-time test lets request types without a session id use this helper too. With
        // no session open the id stays at its default.
        if constexpr (std::is_base_of_v<EditingSessionRequest, Request>) {
            if (now.runtime->proposalEditing)
                built.editingSessionId = now.runtime->proposalEditing->sessionId;
        }
        return built;
    }

    // A failed opening is recorded and an empty result returned, so callers that ignore the result
    // still see the test fail.
    ProposalEditingResult beginAt(const std::string& e, domain::Instant at)
    {
        env.clock.setNowMs(at);
        auto begun = editing.beginProposalEditing(request<BeginEditingRequest>(e));
        EXPECT_TRUE(begun) << begun.error();
        return begun ? *begun : ProposalEditingResult{};
    }

    // The result is handed back unchecked because some tests expect a refusal. The clock moves
    // first, since the instant decides whether the approval is on time.
    Result<ProposalEditingResult> approveAt(const std::string& e, domain::Instant at)
    {
        env.clock.setNowMs(at);
        return editing.approveProposalEditing(request<EditingSessionRequest>(e));
    }

    Result<ProposalEditingResult>
    chooseAt(const std::string& e, StartChoice choice, domain::Instant at)
    {
        // The choice is made at `at`, and both the new changeover and an immediate start are
        // measured from that instant.
        env.clock.setNowMs(at);
        auto chosen = request<StartChoiceRequest>(e);
        chosen.startChoice = choice;
        return editing.resolveProposalStartChoice(chosen);
    }

    // Swaps the first player of the first two proposed courts.
    AdjustEditingRequest swapRequest(const std::string& e)
    {
        // Needs a pending proposal with at least two courts. Exchanging players between them
        // changes who meets whom but not the set of players in the round.
        auto swap = request<AdjustEditingRequest>(e);
        const EventState night = state(e);
        const auto& games = night.pendingProposal->round()->assignments;
        swap.adjustment = ProposalAdjustment::swap(games[0].courtId,
                                                   games[0].teams[0].playerIds[0],
                                                   games[1].courtId,
                                                   games[1].teams[0].playerIds[0]);
        return swap;
    }

    // Reads the stored draft, so it includes edits already saved. Tests call it before the
    // approval, while the proposal is still pending, and keep the set to compare with the players
    // on court later.
    PlayerSet draftPlayers(const std::string& e)
    {
        return playersOf(*state(e).pendingProposal->round());
    }

    // As a member of the derived fixture it is destroyed before the base destructor terminates the
    // executor it was given.
    ProposalEditing editing{services, executor, controller};
};

TEST_F(ProposalEditingTest, beginning_twice_gives_one_session_and_unlocks_the_checked_round)
{
    const std::string e = pickedNight();
    // Runs the 660 s step first so that a lock and a completeness record exist; otherwise their
    // absence after opening would prove nothing.
    ASSERT_TRUE(advanceAt(e, start + 660 * kSecond));
    const EventState checked = state(e);
    ASSERT_TRUE(checked.runtime->nextRoundLockedAt && checked.runtime->completeness);

    const auto first = beginAt(e, start + 670 * kSecond);
    EXPECT_EQ(first.status, EditingCommandStatus::EDITING);
    // Opening the session is a single commit, so the revision rises by exactly one.
    EXPECT_EQ(first.revision, checked.revision + 1);
    ASSERT_TRUE(first.runtime.proposalEditing);
    EXPECT_EQ(first.runtime.proposalEditing->status, ProposalEditingStatus::EDITING);
    // The session carries the generation key of the proposal it was opened on, which ties it to
    // that draft.
    EXPECT_EQ(first.runtime.proposalEditing->generationKey, checked.pendingProposal->generationKey);
    EXPECT_FALSE(first.runtime.nextRoundLockedAt);
    EXPECT_FALSE(first.runtime.completeness);

    // The clock is ten seconds further on, so a second session or a rewritten one would show as a
    // new id, revision or runtime. The repeated call has to report no change instead.
    const auto second = beginAt(e, start + 680 * kSecond);
    EXPECT_FALSE(second.changed);
    EXPECT_EQ(second.revision, first.revision);
    EXPECT_EQ(second.runtime.proposalEditing->sessionId, first.runtime.proposalEditing->sessionId);
    EXPECT_EQ(state(e).revision, checked.revision + 1);
    EXPECT_EQ(state(e).runtime, first.runtime);
}

// All instants are whole seconds after `start`. The steps must come before `beginAt`, and that
// before `approveAt`, because the test sets the clock in this order.
struct OnTimeCase
{
    const char* name;
    // Progression steps before the session opens, then the instants of opening and approval.
    std::vector<int> stepsBefore;
    int beginAt;
    int approveAt;
    // The approval locks the round again: its lock point has passed.
    bool locks;
};

class ApprovalOnTime : public ProposalEditingTest, public ::testing::WithParamInterface<OnTimeCase>
{};

// Approved before 840 s the round goes back to the schedule: it counts as full and checked,
// locks if 660 s has passed, and starts with the approved players at 840 s.
INSTANTIATE_TEST_SUITE_P(Instants,
                         ApprovalOnTime,
                         ::testing::Values(OnTimeCase{"before_the_lock_point", {}, 610, 630, false},
                                           OnTimeCase{
                                               "after_the_cutoff_check", {660}, 670, 690, true},
                                           OnTimeCase{"in_the_changeover", {660}, 700, 800, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Opens a session, swaps two players, approves, then plays the remaining timer steps. The approval
// must restore the completeness record that an open session does not have, or the schedule could
// not treat the round as checked.
TEST_P(ApprovalOnTime, records_the_approved_full_round_and_starts_it_on_schedule)
{
    const auto& c = GetParam();
    const std::string e = pickedNight();
    for (const auto at : c.stepsBefore)
        ASSERT_TRUE(advanceAt(e, start + at * kSecond));
    beginAt(e, start + c.beginAt * kSecond);
    auto swapped = editing.adjustProposalEditing(swapRequest(e));
    ASSERT_TRUE(swapped) << swapped.error();
    EXPECT_EQ(swapped->status, EditingCommandStatus::EDITING);
    // While the session is open the round still ends on time.
    if (c.approveAt > 720) {
        // Only the approval at 800 s gets here: the session opened at 700 s, so the end of play at
        // 720 s falls inside it and has to be stepped before the clock moves on.
        ASSERT_TRUE(advanceAt(e, start + 720 * kSecond));
        EXPECT_EQ(state(e).runtime->phase, RuntimePhase::CHANGEOVER);
    }
    // Taken after the swap and before the approval, as the reference for who must be on court at
    // 840 s.
    const PlayerSet approvedPlayers = draftPlayers(e);
    const std::string proposalId = state(e).pendingProposal->id;

    const domain::Instant approvedAt = start + c.approveAt * kSecond;
    auto approved = approveAt(e, approvedAt);
    ASSERT_TRUE(approved) << approved.error();
    EXPECT_EQ(approved->status, EditingCommandStatus::APPROVED);
    const auto& runtime = approved->runtime;
    EXPECT_FALSE(runtime.proposalEditing);
    ASSERT_TRUE(runtime.completeness);
    EXPECT_EQ(runtime.completeness->approvedProposalId, proposalId);
    // The draft already filled the courts, so the check had nothing to add. It is stamped with the
    // revision of the approval itself, not the one before it.
    EXPECT_EQ(runtime.completeness->outcome, domain::CompletenessOutcome::ALREADY_FULL);
    EXPECT_EQ(runtime.completeness->checkedRevision, approved->revision);
    // The new lock carries the time of the approval, not the lock point: approving at 690 s gives
    // 690 s, while approving at 630 s leaves the round unlocked until the 660 s step.
    EXPECT_EQ(runtime.nextRoundLockedAt,
              c.locks ? std::optional<domain::Instant>(approvedAt) : std::nullopt);
    EXPECT_EQ(state(e).runtime, runtime);

    // Plays only the steps still ahead, so the clock never runs back. Approval at 630 s leaves all
    // three, at 690 s leaves 720 and 840, and at 800 s leaves 840 alone.
    for (const auto at : {660, 720, 840}) {
        if (at > c.approveAt) {
            ASSERT_TRUE(advanceAt(e, start + at * kSecond));
        }
    }
    const EventState after = state(e);
    EXPECT_EQ(after.runtime->phase, RuntimePhase::ROUND_PLAYING);
    EXPECT_EQ(after.runtime->roundNumber, 2);
    EXPECT_EQ(after.runtime->roundStartedAt, start + 840 * kSecond);
    EXPECT_EQ(playingPlayers(after), approvedPlayers);
}

// The boundary belongs to the late side: at exactly 840 s the round no longer starts by itself,
// and the operator has to say when.
TEST_F(ProposalEditingTest, approval_at_the_due_instant_waits_for_a_start_choice_however_long)
{
    const std::string e = changeoverNight();
    beginAt(e, start + 800 * kSecond);
    auto approved = approveAt(e, start + 840 * kSecond);
    ASSERT_TRUE(approved) << approved.error();
    EXPECT_EQ(approved->status, EditingCommandStatus::AWAITING_START_CHOICE);
    ASSERT_TRUE(approved->runtime.proposalEditing);
    EXPECT_EQ(approved->runtime.proposalEditing->status,
              ProposalEditingStatus::AWAITING_START_CHOICE);
    // While the choice is open the round has no completeness record, so it does not count as
    // checked.
    EXPECT_FALSE(approved->runtime.completeness);

    // Steps the timer every 45 s for an hour, 81 times from 840 s to 4440 s. Each step succeeds
    // but commits nothing, as the unchanged revision below shows.
    for (int at = 840; at <= 840 + 3600; at += 45)
        ASSERT_TRUE(advanceAt(e, start + at * kSecond));
    const EventState waiting = state(e);
    EXPECT_EQ(waiting.runtime->phase, RuntimePhase::CHANGEOVER);
    EXPECT_EQ(waiting.runtime->roundNumber, 1);
    EXPECT_TRUE(playingPlayers(waiting).empty());
    EXPECT_EQ(waiting.revision, approved->revision);
    // Two levels are checked: computing the deadline succeeds, and the answer is that there is
    // none, so no timer is waiting to start the round.
    auto deadline = nextDeadline(*waiting.runtime);
    ASSERT_TRUE(deadline);
    EXPECT_FALSE(deadline->has_value());

    // Editing again reopens the same session; only an approval leads back to a choice.
    const auto reopened = beginAt(e, start + 4500 * kSecond);
    EXPECT_EQ(reopened.runtime.proposalEditing->sessionId,
              approved->runtime.proposalEditing->sessionId);
    EXPECT_EQ(reopened.runtime.proposalEditing->status, ProposalEditingStatus::EDITING);
    // The session is back in editing, so a start choice has nothing approved to act on and is
    // refused.
    auto early = chooseAt(e, StartChoice::START_NOW, start + 4510 * kSecond);
    EXPECT_EQ(failureOf(early).message, "Approve the draft before choosing when to start.");
    EXPECT_EQ(failureOf(early).details["reasonCode"], "START_CHOICE_NOT_REQUIRED");
}

// Both choices start the same approved round; they differ in when it starts and in whether the
// timer or the command starts it.
struct ChoiceCase
{
    const char* name;
    StartChoice choice;
    // The operator held the automatic start during the changeover.
    bool held;
};

class LateStartChoice : public ProposalEditingTest, public ::testing::WithParamInterface<ChoiceCase>
{};

INSTANTIATE_TEST_SUITE_P(
    Choices,
    LateStartChoice,
    ::testing::Values(ChoiceCase{"after_a_changeover", StartChoice::START_AFTER_CHANGEOVER, false},
                      ChoiceCase{"now", StartChoice::START_NOW, false},
                      ChoiceCase{
                          "now_with_the_automatic_start_held", StartChoice::START_NOW, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(LateStartChoice, starts_the_approved_round_when_chosen)
{
    const auto& c = GetParam();
    const std::string e = changeoverNight();
    // The hold is written straight into the stored checkpoint, before the session opens, so that
    // the later commands have to carry it along.
    if (c.held)
        rewriteRuntime(e, [](auto& runtime) { runtime.autoStartPaused = true; });
    beginAt(e, start + 800 * kSecond);
    // 900 s is a minute past the due instant, so the approval can only lead to a choice.
    auto approved = approveAt(e, start + 900 * kSecond);
    ASSERT_TRUE(approved) << approved.error();
    ASSERT_EQ(approved->status, EditingCommandStatus::AWAITING_START_CHOICE);
    const PlayerSet approvedPlayers = draftPlayers(e);

    // The choice comes 1100 s after the approval, which tells a start counted from the choice
    // apart from one counted from the approval or from the old due time.
    const domain::Instant chosenAt = start + 2000 * kSecond;
    auto chosen = chooseAt(e, c.choice, chosenAt);
    ASSERT_TRUE(chosen) << chosen.error();
    // Choosing is one commit, even when it also starts the round.
    EXPECT_EQ(chosen->revision, approved->revision + 1);
    EXPECT_FALSE(chosen->runtime.proposalEditing);
    domain::Instant roundStartsAt = chosenAt;
    if (c.choice == StartChoice::START_AFTER_CHANGEOVER) {
        // A full fresh changeover from the choice; the timer starts the round at its end.
        EXPECT_EQ(chosen->status, EditingCommandStatus::SCHEDULED);
        // The 120 s is the changeover length set by checkedInNight, so a choice at 2000 s starts
        // the round at 2120 s. The round is locked from the choice on.
        roundStartsAt = chosenAt + 120 * kSecond;
        EXPECT_EQ(chosen->runtime.nextRoundStartsAt, roundStartsAt);
        EXPECT_EQ(chosen->runtime.nextRoundLockedAt, chosenAt);
        ASSERT_TRUE(chosen->runtime.completeness);
        EXPECT_TRUE(chosen->runtime.completeness->approvedProposalId);
        // One second early the night must still be in the changeover; the step at the exact
        // instant then starts the round.
        ASSERT_TRUE(advanceAt(e, roundStartsAt - kSecond));
        EXPECT_EQ(state(e).runtime->phase, RuntimePhase::CHANGEOVER);
        ASSERT_TRUE(advanceAt(e, roundStartsAt));
    } else {
        EXPECT_EQ(chosen->status, EditingCommandStatus::STARTED);
        // One game id for each of the four courts. Starting by hand leaves the hold as it was
        // instead of lifting it.
        EXPECT_EQ(chosen->gameIds.size(), 4U);
        EXPECT_EQ(chosen->runtime.autoStartPaused, c.held);
    }
    const EventState after = state(e);
    EXPECT_EQ(after.runtime->phase, RuntimePhase::ROUND_PLAYING);
    EXPECT_EQ(after.runtime->roundNumber, 2);
    EXPECT_EQ(after.runtime->roundStartedAt, roundStartsAt);
    EXPECT_EQ(playingPlayers(after), approvedPlayers);
    if (!c.held)
        return;
    // The held automatic start still holds the round after this one.
    for (const auto at : {600, 660, 720, 840, 900})
        ASSERT_TRUE(advanceAt(e, roundStartsAt + at * kSecond));
    EXPECT_EQ(state(e).runtime->phase, RuntimePhase::CHANGEOVER);
    EXPECT_EQ(state(e).runtime->roundNumber, 2);
    EXPECT_TRUE(state(e).runtime->autoStartPaused);
}

// Ending the round by hand opens the session with `startOnApproval` set, so approving needs no
// start choice and does not wait for 840 s.
TEST_F(ProposalEditingTest, after_finish_round_now_approval_starts_the_round_at_once)
{
    const std::string e = playingNight();
    env.clock.setNowMs(start + 300 * kSecond);
    auto finished = recovery.execute(action(e, RecoveryAction::FINISH_ROUND_NOW));
    ASSERT_TRUE(finished) << finished.error();
    ASSERT_TRUE(state(e).runtime->proposalEditing);
    ASSERT_TRUE(state(e).runtime->proposalEditing->startOnApproval);
    const PlayerSet approvedPlayers = draftPlayers(e);

    // Approving at 320 s, 20 s after the round was ended, makes 320 s the start of round 2.
    auto approved = approveAt(e, start + 320 * kSecond);
    ASSERT_TRUE(approved) << approved.error();
    EXPECT_EQ(approved->status, EditingCommandStatus::STARTED);
    const EventState after = state(e);
    EXPECT_EQ(after.runtime->roundNumber, 2);
    EXPECT_EQ(after.runtime->roundStartedAt, start + 320 * kSecond);
    EXPECT_FALSE(after.runtime->proposalEditing);
    EXPECT_EQ(playingPlayers(after), approvedPlayers);
    EXPECT_TRUE(env.logger.find("proposal.editing_approved"));
    EXPECT_TRUE(env.logger.find("timer.proposal_automation_resumed"));
}

// The message and the reason code are both compared, the code also in the log entry.
struct RefusedCase
{
    const char* name;
    bool inChangeover;
    std::string message;
    std::string reasonCode;
};

class RefusedApproval : public ProposalEditingTest,
                        public ::testing::WithParamInterface<RefusedCase>
{};

// A draft the round could not start with is never approved, not even at the due instant.
INSTANTIATE_TEST_SUITE_P(
    Drafts,
    RefusedApproval,
    ::testing::Values(RefusedCase{"with_a_player_going_away",
                                  false,
                                  "Players going Away or Leaving cannot play in the next round.",
                                  "NEXT_ROUND_PLAYER_UNAVAILABLE"},
                      RefusedCase{"with_too_few_matches_at_the_due_instant",
                                  true,
                                  "The next round requires 4 matches on available Courts.",
                                  "ROUND_UNDERFILLED"}),
    [](const auto& param) { return std::string(param.param.name); });

// Spoils the draft in one of two ways while the session is open, then checks that the refusal
// leaves nothing behind but a log entry.
TEST_P(RefusedApproval, leaves_the_session_editing_and_the_night_unchanged)
{
    const auto& c = GetParam();
    const std::string e = c.inChangeover ? changeoverNight() : pickedNight();
    beginAt(e, start + (c.inChangeover ? 800 : 610) * kSecond);
    if (c.inChangeover) {
        // Cuts the draft from four matches to three. The court id is read before the match is
        // removed, and the court moves to the unassigned list. Saving accepts the short draft; it
        // is the approval that refuses it.
        auto smaller = request<SaveEditingRequest>(e);
        smaller.proposal = *state(e).pendingProposal->round();
        smaller.proposal.unassignedCourtIds.push_back(smaller.proposal.assignments.back().courtId);
        smaller.proposal.assignments.pop_back();
        auto saved = editing.saveProposalEditing(smaller);
        ASSERT_TRUE(saved) << saved.error();
        env.clock.setNowMs(start + 840 * kSecond);
    } else {
        // The player must be on court now and in the draft as well. With 18 checked in and 16 in
        // each round, at least 14 are in both, so one is found; the loop keeps the last.
        const PlayerSet onCourt = playingPlayers(state(e));
        std::string leaving;
        for (const auto& id : draftPlayers(e))
            if (onCourt.contains(id))
                leaving = id;
        ASSERT_FALSE(leaving.empty());
        SetFutureDispositionRequest away{
            "op", e, leaving, domain::FutureDisposition::GO_AWAY, revision(e)};
        ASSERT_TRUE(ClubPlayerLifecycle(services).setFutureDisposition(away));
    }
    // Read after the draft was spoiled, since those changes commit too and only the approval must
    // leave the night equal.
    const EventState before = state(e);

    auto refused = approveAt(e, env.clock.nowMs());
    const Error error = failureOf(refused);
    EXPECT_EQ(error.code, ErrorCode::PROPOSAL_INVALID);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.details["reasonCode"], c.reasonCode);
    EXPECT_EQ(state(e), before);
    EXPECT_EQ(before.runtime->proposalEditing->status, ProposalEditingStatus::EDITING);
    const auto logged = env.logger.find("proposal.editing_failed");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->level, diagnostics::LogLevel::WARN);
    EXPECT_EQ(logged->context["reasonCode"], c.reasonCode);
}

TEST_F(ProposalEditingTest, a_failed_rebuild_keeps_the_draft_and_a_rebuild_keeps_the_session)
{
    // Declared before the executor because its hook holds a reference to the flag, and atomic
    // because the hook may run on another thread.
    std::atomic<bool> matchingBroken{true};
    MatchingExecutor breaking{
        {&env.logger, &env.clock, &env.clock, &env.crypto, [&](MatchingMethod method) {
             // Only generating a round fails; other matching methods still work. The rebuild must
             // turn the exception into an ordinary error that asks the user to try again.
             if (method == MatchingMethod::GENERATE_ROUND && matchingBroken)
                 throw std::runtime_error("no answer");
         }}};
    const ProposalEditing rebuilding{services, breaking, controller};
    const std::string e = pickedNight();
    beginAt(e, start + 610 * kSecond);
    const EventState before = state(e);

    auto failed = rebuilding.rebuildProposalEditing(request<EditingSessionRequest>(e));
    EXPECT_EQ(failureOf(failed).code, ErrorCode::PROPOSAL_INVALID);
    EXPECT_EQ(failureOf(failed).message, "Matching is temporarily unavailable. Try again.");
    EXPECT_EQ(state(e), before);

    // The same service and session are used again, so the failed attempt must not have closed or
    // blocked either of them.
    matchingBroken = false;
    auto rebuilt = rebuilding.rebuildProposalEditing(request<EditingSessionRequest>(e));
    ASSERT_TRUE(rebuilt) << rebuilt.error();
    EXPECT_EQ(rebuilt->status, EditingCommandStatus::EDITING);
    EXPECT_EQ(rebuilt->revision, before.revision + 1);
    const EventState after = state(e);
    // The rebuild may change the round but not the identity around it: session, proposal id and
    // generation key all stay, so the open session still belongs to this draft.
    EXPECT_EQ(after.runtime->proposalEditing, before.runtime->proposalEditing);
    EXPECT_EQ(after.runtime, rebuilt->runtime);
    EXPECT_EQ(after.pendingProposal->id, before.pendingProposal->id);
    EXPECT_EQ(after.pendingProposal->generationKey, before.pendingProposal->generationKey);
    // The fixture's destructor stops only its own executor, so this one is stopped here.
    breaking.terminate();
}

struct ControlLossCase
{
    const char* name;
    // Finish Round Now opens the session, so the approval starts the round.
    bool finishRoundNow;
};

class ControlLoss : public ProposalEditingTest,
                    public ::testing::WithParamInterface<ControlLossCase>
{};

INSTANTIATE_TEST_SUITE_P(Commands,
                         ControlLoss,
                         ::testing::Values(ControlLossCase{"swap", false},
                                           ControlLossCase{"approve_and_start", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Control is asked before the command, around every nested step and before commit: losing it
// at any of those points leaves the night exactly as it was, and no success is logged.
TEST_P(ControlLoss, a_command_that_loses_control_half_way_commits_nothing)
{
    // Finish Round Now makes the approval start the round as well, so control is asked across two
    // commands in one; the swap covers a plain edit.
    const auto& c = GetParam();
    std::string e;
    if (c.finishRoundNow) {
        e = playingNight();
        env.clock.setNowMs(start + 300 * kSecond);
        ASSERT_TRUE(recovery.execute(action(e, RecoveryAction::FINISH_ROUND_NOW)));
    } else {
        e = pickedNight();
        beginAt(e, start + 610 * kSecond);
    }
    const EventState before = state(e);
    // Entries logged while setting up would confuse the checks below for what is absent and what
    // is present.
    env.logger.clear();

    int answersBeforeLoss = 0;
    int failures = 0;
    // Each pass lets control be confirmed once more than the last, until the command gets through.
    // The cap of 40 ends a run that never succeeds, which the revision check after the loop then
    // reports.
    for (; answersBeforeLoss < 40; ++answersBeforeLoss) {
        int asked = 0;
        // With a limit of 2 the answers are yes, yes, then no for good; with 0 the first question
        // is already refused.
        auto predicate = [&asked, limit = answersBeforeLoss] { return asked++ < limit; };
        // Starts with an error other than the expected one, so an outcome that was never assigned
        // could not pass for a loss of control.
        Result<ProposalEditingResult> outcome = Error::of(ErrorCode::UNEXPECTED_FAILURE);
        if (c.finishRoundNow) {
            auto approve = request<EditingSessionRequest>(e);
            approve.controllerStillActive = predicate;
            outcome = editing.approveProposalEditing(approve);
        } else {
            auto swap = swapRequest(e);
            swap.controllerStillActive = predicate;
            outcome = editing.adjustProposalEditing(swap);
        }
        // The first success means the limit covered every question asked, so there are no further
        // points to test.
        if (outcome) {
            EXPECT_EQ(outcome->status,
                      c.finishRoundNow ? EditingCommandStatus::STARTED
                                       : EditingCommandStatus::EDITING);
            break;
        }
        ++failures;
        SCOPED_TRACE(answersBeforeLoss);
        EXPECT_EQ(outcome.error().code, ErrorCode::NOT_EVENT_CONTROLLER) << outcome.error();
        EXPECT_EQ(state(e), before);
        EXPECT_FALSE(env.logger.find("proposal.adjusted"));
        EXPECT_FALSE(env.logger.find("round.started"));
    }
    // Limits 0, 1 and 2 must all have failed, which proves that control is asked at least three
    // times.
    EXPECT_GE(failures, 3);
    // One revision in total: the successful pass committed once and the failed ones added nothing.
    EXPECT_EQ(state(e).revision, before.revision + 1);
    EXPECT_TRUE(env.logger.find(c.finishRoundNow ? "round.started" : "proposal.adjusted"));
}

} // namespace
