/*
 * Plays rounds and single games through the real matching worker, from check-in over proposal,
 * adjustment and acceptance to the result. The fixture claims control of a night and sends most
 * commands through the controller's mutation gate, reading the current revision just before each
 * one. A stored proposal remembers the revision it was made from, and later steps are refused or
 * held when the event has moved on. Further tests make the worker fail, or change the event while
 * it is matching, and check that the stored draft survives. Two tests drive the executor alone,
 * without a night.
 */
#include "NightFixture.h"
#include "runtime/AttendanceService.h"
#include "runtime/EventPlayerPairings.h"
#include "runtime/control/EventController.h"
#include "runtime/matching/MatchingExecutor.h"
#include "runtime/proposals/Games.h"
#include "runtime/proposals/PendingProposals.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "runtime/proposals/RoundCompletion.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace qv;
using namespace qv::runtime;
using domain::ProposalSource;

namespace {

// A controlling window's night: the real matching worker, the controller claim and its mutation
// gate. Players p-1 to p-20 and courts c-1 to c-4 exist; nights run on all four courts.
class RoundsTest : public test::NightTest
{
protected:
    // Members are initialised in the order they are declared, and each one here needs an earlier
    // one: the locks need the directory, the lease needs the locks, and the controller needs the
    // lease and the change notifier. The function given to the channel drops what it receives, so
    // nothing posted through it runs during a test.
    RoundsTest()
        : locks(profileDirectory.path())
        , lease(locks)
        , changes(platform::ChannelHub::instance().open(profileDirectory.path().string(),
                                                        std::string(kChangeChannel),
                                                        [](std::function<void()>) {}))
        , controller(lease, changes, env.logger)
    {
        saveCourt("c-4");
        // The second argument cycles through 3 to 8: p-9 gets 6, p-11 gets 8 and p-12 starts again
        // at 3.
        for (int n = 9; n <= 20; ++n)
            savePlayer("p-" + std::to_string(n), 3 + (n % 6));
    }

    // The destructor body runs before the members are destroyed, so the worker is stopped while
    // the services and the controller still exist. The executor is declared first and would
    // otherwise be the last of these members to go.
    ~RoundsTest() override { executor.terminate(); }

    std::string startFourCourtNight()
    {
        ClubEventOverrides overrides;
        overrides.enabledCourtIds = std::vector<std::string>{"c-1", "c-2", "c-3", "c-4"};
        const std::string id = startNight(overrides).event.id;
        // An EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
        // value; the helpers below do the same.
        EXPECT_EQ(controller.acquire(id), ControlMode::CONTROLLER);
        return id;
    }

    // Checks players in through the gate, each followed by the board's follow-up completion.
    std::vector<CommandWarning> checkIn(const std::string& eventId, int from, int to)
    {
        // Collects the warnings of the whole range, from and to included, so a test can check that
        // no follow-up had anything to complain about.
        std::vector<CommandWarning> warnings;
        for (int n = from; n <= to; ++n) {
            auto done = controller.runMutation<AttendanceResult>(
                eventId, [&]() -> Result<AttendanceResult> {
                    CheckInRequest request;
                    request.actorUserId = "op";
                    request.eventId = eventId;
                    request.playerId = "p-" + std::to_string(n);
                    // Read inside the loop, because each check-in, and sometimes its follow-up,
                    // has advanced the night since the last one.
                    request.expectedRevision = revision(eventId);
                    auto checkedIn = AttendanceService(services).checkInPlayer(request);
                    // A refused check-in returns before the follow-up, which would have no new
                    // revision to work from.
                    if (!checkedIn)
                        return checkedIn;
                    // Based on the revision the check-in has just produced. The follow-up gets the
                    // check-in result as well, and its warnings are gathered from there.
                    runFollowUp(followUp.completion(),
                                {"op", eventId, checkedIn->revision, FollowUpTrigger::CHECK_IN},
                                *checkedIn,
                                "Player checked in");
                    return checkedIn;
                });
            EXPECT_TRUE(done) << done.error();
            if (done)
                warnings.insert(warnings.end(), done->warnings.begin(), done->warnings.end());
        }
        return warnings;
    }

    // Uses the current revision unless the caller passes at, which lets a test act on an outdated
    // view.
    Result<GenerationResult> generateRound(const std::string& eventId,
                                           std::optional<std::int64_t> at = std::nullopt)
    {
        return controller.runMutation<GenerationResult>(eventId, [&] {
            return generation.generateRound(
                {"op", eventId, at.value_or(revision(eventId)), {}, std::nullopt, nullptr});
        });
    }

    // Names no revision: acceptance compares the stored proposal with the event by itself. A hold
    // comes back as a successful result, so callers must look at status and not only at whether
    // the call succeeded.
    Result<RoundStartResult> accept(const std::string& eventId)
    {
        return controller.runMutation<RoundStartResult>(eventId, [&] {
            return acceptance.accept({"op", eventId, nullptr});
        });
    }

    // Falls back to an empty round after a failed expectation, so the test goes on to a failing
    // size check instead of reading through a null pointer.
    domain::ProposedRound pendingRound(const std::string& eventId)
    {
        auto night = state(eventId);
        EXPECT_TRUE(night.pendingProposal && night.pendingProposal->round());
        return night.pendingProposal && night.pendingProposal->round()
                   ? *night.pendingProposal->round()
                   : domain::ProposedRound{};
    }

    // Declared ahead of the services below, which are built with it and with the controller. Keep
    // that order when adding members.
    MatchingExecutor executor{{&env.logger, &env.clock, &env.clock, &env.crypto, {}}};
    test::TempDirectory profileDirectory;
    platform::LockService locks;
    ControllerLease lease;
    ChangeNotifier changes;
    EventController controller;
    ProposalGeneration generation{services, executor, controller};
    PendingProposals proposals{services, executor, controller};
    RoundAcceptance acceptance{services, &executor, controller};
    ProposalFollowUp followUp{services, executor, controller};
};

// A set, so a player placed twice is counted once: four doubles games give 16 only if nobody
// appears in two places.
std::set<std::string> playersOf(const domain::ProposedRound& round)
{
    std::set<std::string> players;
    for (const auto& game : round.assignments)
        for (const auto& id : domain::playersOf(game.teams))
            players.insert(id);
    return players;
}

} // namespace

// Follows the revision through a complete round: 1 at the start, 21 after twenty check-ins, 22
// generated, 23 adjusted, 24 saved and 25 started.
TEST_F(RoundsTest, a_generated_round_is_adjusted_saved_accepted_and_played)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 20);

    auto generated = generateRound(e);
    ASSERT_TRUE(generated) << generated.error();
    const domain::PendingProposal& proposal = generated->proposal;
    const domain::ProposedRound& round = *proposal.round();
    ASSERT_EQ(round.assignments.size(), 4u);
    EXPECT_TRUE(round.unassignedCourtIds.empty());
    // Four courts of four take 16 of the 20 players, so four stay waiting.
    EXPECT_EQ(playersOf(round).size(), 16u);
    // An operator's pick before play is keyed by the event, the revision it was based on and the
    // time, so a later pick gets another key.
    EXPECT_EQ(proposal.generationKey, e + ":21:operator-pick:" + std::to_string(env.clock.nowMs()));
    EXPECT_EQ(proposal.id, proposal.generationKey);
    EXPECT_EQ(proposal.baseRevision, 21);
    EXPECT_EQ(generated->revision, 22);
    ASSERT_TRUE(proposal.assignmentPolicies);
    EXPECT_EQ(proposal.assignmentPolicies->size(), 4u);
    EXPECT_TRUE(env.logger.find("proposal.generated"));
    EXPECT_EQ(env.logger.find("matching_worker.request_completed")->context["outcome"], "ROUND");

    // Swap the first player of court 1 with the first player of court 2.
    const std::string a = round.assignments[0].teams[0].playerIds[0];
    // The first players of two different games, so the swap changes both assignments and leaves
    // the other two as generated.
    const std::string b = round.assignments[1].teams[0].playerIds[0];
    auto adjusted = controller.runMutation<ProposalChangeResult>(e, [&] {
        return proposals.adjustClubRound(
            {"op",
             e,
             proposal.id,
             22,
             ProposalAdjustment::swap(
                 round.assignments[0].courtId, a, round.assignments[1].courtId, b),
             std::nullopt,
             nullptr});
    });
    ASSERT_TRUE(adjusted) << adjusted.error();
    EXPECT_EQ(adjusted->revision, 23);
    const domain::ProposedRound& swapped = *adjusted->proposal.round();
    EXPECT_EQ(swapped.assignments[0].teams[0].playerIds[0], b);
    EXPECT_EQ(swapped.assignments[1].teams[0].playerIds[0], a);
    // Both sides of the swap are marked as adjusted, while the third game keeps its original
    // source.
    EXPECT_EQ(swapped.assignments[0].source, ProposalSource::MATCHING_ENGINE_ADJUSTED);
    EXPECT_EQ(swapped.assignments[2].source, ProposalSource::MATCHING_ENGINE);
    // Only the untouched generated assignments keep their generation policy.
    EXPECT_EQ(adjusted->proposal.assignmentPolicies->size(), 2u);

    // An adjustment of a replaced proposal is refused.
    auto stale = proposals.adjustClubRound({"op",
                                            e,
                                            "old-id",
                                            23,
                                            ProposalAdjustment::swap("c-1", a, "c-2", b),
                                            std::nullopt,
                                            nullptr});
    EXPECT_EQ(test::failureOf(stale).message,
              "The proposal has been replaced. Refresh and try again.");

    // Saving it as shown keeps the sources; a court is filled only when it is empty.
    auto saved = controller.runMutation<ProposalChangeResult>(e, [&] {
        // Hands the complete round back at revision 23. Saving compares it with the draft, so
        // unchanged games are not turned into manual ones.
        return proposals.save({"op", e, 23, swapped, std::nullopt, nullptr});
    });
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->proposal.round()->assignments[0].source,
              ProposalSource::MATCHING_ENGINE_ADJUSTED);
    // Revision 24 is current after the save, so the refusal is about the occupied court.
    auto occupied = proposals.adjustClubRound({"op",
                                               e,
                                               proposal.id,
                                               24,
                                               ProposalAdjustment::fill(swapped.assignments[0]),
                                               std::nullopt,
                                               nullptr});
    EXPECT_EQ(test::failureOf(occupied).message, "Choose an empty Court to fill.");

    // Taken before accepting, because all games of a round must carry this one start time.
    const std::int64_t startedAt = env.clock.nowMs();
    auto started = accept(e);
    ASSERT_TRUE(started) << started.error();
    ASSERT_EQ(started->status, RoundStartStatus::STARTED);
    EXPECT_EQ(started->revision, 25);
    ASSERT_EQ(started->gameIds.size(), 4u);
    const EventState night = state(e);
    // Starting the round uses the proposal up; left in place, it could be accepted a second time.
    EXPECT_FALSE(night.pendingProposal);
    EXPECT_EQ(night.runtime->phase, domain::RuntimePhase::ROUND_PLAYING);
    EXPECT_EQ(night.runtime->roundNumber, 1);
    ASSERT_EQ(night.games.size(), 4u);
    for (const auto& game : night.games) {
        EXPECT_EQ(game.status, domain::GameStatus::PLAYING);
        EXPECT_EQ(game.startedAt, startedAt);
        // Looked up by court, so the check does not depend on the order in which the games are
        // stored.
        const auto& planned =
            *std::find_if(swapped.assignments.begin(),
                          swapped.assignments.end(),
                          [&](const auto& g) { return g.courtId == game.courtId; });
        EXPECT_EQ(game.teams, planned.teams);
    }
    EXPECT_TRUE(env.logger.find("round.started"));
}

TEST_F(RoundsTest, matching_asks_for_the_emphasis_chosen_for_the_night)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 20);
    std::vector<std::string> asked;
    // The last callback is asked for the policy by event id. The fixture's own executor has none,
    // so this test needs a second executor and a generation service built on it.
    MatchingExecutor varied(
        {&env.logger, &env.clock, &env.clock, &env.crypto, {}, [&](const std::string& eventId) {
             asked.push_back(eventId);
             return matching::MatchingPolicy::VARIED_CLUB_PLAY;
         }});
    ProposalGeneration variedGeneration{services, varied, controller};
    auto generated = controller.runMutation<GenerationResult>(e, [&] {
        return variedGeneration.generateRound({"op", e, revision(e), {}, std::nullopt, nullptr});
    });
    ASSERT_TRUE(generated) << generated.error();
    EXPECT_EQ(generated->proposal.round()->assignments.size(), 4u);
    // Exactly one entry: the policy was asked for once, and for this night.
    EXPECT_EQ(asked, std::vector<std::string>{e});
}

TEST_F(RoundsTest, a_check_in_fills_the_court_the_prepared_round_left_empty)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 12);
    ASSERT_TRUE(generateRound(e));
    auto first = accept(e);
    ASSERT_TRUE(first && first->status == RoundStartStatus::STARTED);

    // The next round is prepared during play: twelve players fill three courts.
    env.clock.advanceMs(60'000);
    // Prepared while round 1 is playing, so the players on court are counted for the next round.
    auto prepared = generateRound(e);
    ASSERT_TRUE(prepared) << prepared.error();
    // During play the key holds the round being played and neither a revision nor a time, so the
    // next pick of a round has one fixed name.
    EXPECT_EQ(prepared->proposal.generationKey, e + ":1:next-pick");
    const domain::ProposedRound before = *prepared->proposal.round();
    ASSERT_EQ(before.assignments.size(), 3u);
    ASSERT_EQ(before.unassignedCourtIds.size(), 1u);
    // Remembered because the completion must use this very court.
    const std::string empty = before.unassignedCourtIds.front();
    EXPECT_EQ(state(e).runtime->nextPickCompletedAt, env.clock.nowMs());

    // Three arrivals are not yet a game; the fourth completes the empty court.
    auto warnings = checkIn(e, 13, 15);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(pendingRound(e).assignments.size(), 3u);
    // Taken before the fourth arrival to show that its check-in and the completion are two
    // separate steps of the revision.
    const std::int64_t atFourth = revision(e);
    checkIn(e, 16, 16);
    EXPECT_EQ(revision(e), atFourth + 2); // the check-in, then the completion
    const domain::ProposedRound after = pendingRound(e);
    ASSERT_EQ(after.assignments.size(), 4u);
    EXPECT_TRUE(after.unassignedCourtIds.empty());
    // The games already drafted have to stay identical, sources and teams included; completion
    // only adds.
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_EQ(after.assignments[n], before.assignments[n]);
    EXPECT_EQ(after.assignments[3].courtId, empty);
    EXPECT_EQ(domain::playersOf(after.assignments[3].teams).size(), 4u);
    // The twelve others are already placed in the draft, so only the four newcomers can form the
    // added game.
    for (const auto& id : domain::playersOf(after.assignments[3].teams))
        EXPECT_TRUE(id == "p-13" || id == "p-14" || id == "p-15" || id == "p-16") << id;
    EXPECT_TRUE(env.logger.find("proposal.completion_completed"));

    // A full draft is left alone.
    auto full = RoundCompletion(services, executor, controller).completeForSystem(e);
    // A system call that names no revision. Finding nothing to fill is a success with a reason,
    // not an error.
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->reason, domain::CompletenessOutcome::ALREADY_FULL);
    EXPECT_FALSE(full->changed);
}

TEST_F(RoundsTest, a_round_generated_from_an_older_revision_never_overwrites_newer_data)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 8);
    ASSERT_TRUE(generateRound(e));
    // Eight check-ins bring the night to revision 9, the draft is based on that, and storing it
    // makes 10. This copy is what must still be there at the end.
    const auto stored = state(e).pendingProposal;

    // The caller's view is already old.
    auto twice = generateRound(e, stored->baseRevision);
    EXPECT_EQ(test::failureOf(twice).code, ErrorCode::STALE_REVISION);

    // The event changes while matching works on the round.
    MatchingExecutor racing(
        {&env.logger, &env.clock, &env.clock, &env.crypto, [&](MatchingMethod method) {
             // Limited to round generation, so that a request of another kind does not trigger the
             // check-in.
             if (method != MatchingMethod::GENERATE_ROUND)
                 return;
             CheckInRequest request;
             request.actorUserId = "op";
             request.eventId = e;
             request.playerId = "p-9";
             request.expectedRevision = revision(e);
             EXPECT_TRUE(AttendanceService(services).checkInPlayer(request));
         }});
    const std::int64_t seen = revision(e);
    auto late = ProposalGeneration(services, racing, controller)
                    .generateRound({"op", e, seen, {}, std::nullopt, nullptr});
    const Error error = test::failureOf(late);
    EXPECT_EQ(error.code, ErrorCode::STALE_REVISION);
    EXPECT_EQ(error.message, "The Event revision has changed.");
    // Both numbers show where the conflict came from: the request was current when it was made,
    // and the check-in moved the night one further.
    EXPECT_EQ(error.details["expectedRevision"], seen);
    EXPECT_EQ(error.details["actualRevision"], seen + 1);
    // Only the check-in has counted; the late round has neither advanced the revision nor replaced
    // the draft.
    EXPECT_EQ(revision(e), seen + 1);
    EXPECT_EQ(state(e).pendingProposal, stored);
    const auto entries = env.logger.entries();
    // Searches from the end, so the entry belongs to this latest failure and not to an earlier
    // attempt in the same test.
    const auto last = std::find_if(entries.rbegin(), entries.rend(), [](const auto& entry) {
        return entry.event == "proposal.generate_failed";
    });
    ASSERT_NE(last, entries.rend());
    EXPECT_EQ(last->context["reasonCode"], "STALE_REVISION");
}

TEST_F(RoundsTest, a_failed_worker_comes_back_as_a_failure_result)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 8);
    ASSERT_TRUE(generateRound(e));
    const auto stored = state(e).pendingProposal;

    // Reports the failure from outside, so the executor becomes unavailable without the worker
    // having to crash.
    executor.reportWorkerError(MatchingWorkerError::WORKER_ERROR);
    EXPECT_EQ(executor.state(), MatchingExecutorState::UNAVAILABLE);
    EXPECT_EQ(env.logger.find("matching_worker.unavailable")->context["reasonCode"],
              "WORKER_ERROR");
    auto failed = generateRound(e);
    const Error error = test::failureOf(failed);
    EXPECT_EQ(error.code, ErrorCode::PROPOSAL_INVALID);
    EXPECT_EQ(error.message, "Matching is temporarily unavailable. Try again.");
    // The draft made before the failure stays as it was and can still be shown.
    EXPECT_EQ(state(e).pendingProposal, stored);
    EXPECT_EQ(env.logger.find("matching_worker.request_failed")->context["reasonCode"],
              "WORKER_ERROR");

    // A generated assignment can no longer be checked, so its draft is refused; nothing is stored.
    auto saved = proposals.save({"op", e, revision(e), *stored->round(), std::nullopt, nullptr});
    EXPECT_EQ(test::failureOf(saved).message, "Matching validation is unavailable. Try again.");
}

TEST(MatchingWorker, a_worker_error_rejects_the_request_waiting_and_every_later_one)
{
    platform::FakeClock clock;
    diagnostics::MemoryLogger logger;
    // Shared with the hook by reference and declared before the executor, so they are destroyed
    // after it.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    // Holds the worker inside a request until released is set, which gives the test a request that
    // is certainly unfinished.
    MatchingExecutor executor({&logger, &clock, &clock, nullptr, [&](MatchingMethod) {
                                   std::unique_lock lock(mutex);
                                   entered = true;
                                   changed.notify_all();
                                   changed.wait(lock, [&] { return released; });
                               }});
    matching::MatchingSnapshot snapshot;
    snapshot.event.id = "e-1";
    // Written by the caller thread and read only after the join, so it needs no lock.
    std::optional<Result<MatchingDecision>> waiting;
    std::thread caller([&] { waiting = executor.generateRound(snapshot); });
    {
        // Without this wait the error could be reported before the request reached the worker, and
        // the test would check only the case of a later request.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    executor.reportWorkerError(MatchingWorkerError::WORKER_MESSAGE_ERROR);
    // The hook is still blocked at this point. The join returns only because the report itself
    // rejects the waiting request; if the caller had to wait for the worker, the test would hang
    // here.
    caller.join();
    // The first half checks that the call returned a result, the second that this result is an
    // error.
    ASSERT_TRUE(waiting && !*waiting);
    EXPECT_EQ(waiting->error().message, "Matching worker failed.");
    EXPECT_TRUE(isMatchingUnavailable(waiting->error()));
    EXPECT_EQ(logger.find("matching_worker.request_failed")->context["reasonCode"],
              "WORKER_MESSAGE_ERROR");
    {
        // Set under the lock and followed by a notification, so the blocked hook cannot miss it
        // and the worker can leave the request.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    // The hook would now let requests through, so this refusal comes from the executor's
    // remembered failure.
    auto later = executor.getNextMatch(snapshot, "c-1");
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().message, "Matching worker failed.");
    // rfind with position 0 returns 0 only if the id starts with this prefix.
    EXPECT_EQ(logger.find("matching_worker.request_started")
                  ->context["requestId"]
                  .get<std::string>()
                  .rfind("request-", 0),
              0u);
}

TEST(MatchingWorker, an_error_raised_on_the_worker_ends_it_and_an_adapter_refusal_does_not)
{
    platform::FakeClock clock;
    diagnostics::MemoryLogger logger;
    bool broken = false;
    // WorkerFatal stands for an error that ends the worker, as opposed to an error that matching
    // returns as its answer.
    MatchingExecutor executor({&logger, &clock, &clock, nullptr, [&](MatchingMethod) {
                                   if (broken)
                                       throw platform::WorkerFatal(
                                           Error::of(ErrorCode::WORKER_FAILED, "gone"));
                               }});
    matching::MatchingSnapshot snapshot; // an empty snapshot is refused by the adapter
    auto refused = executor.generateRound(snapshot);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(isMatchingUnavailable(refused.error()));
    // The refusal was an ordinary answer: it is logged as a completed request, and the executor
    // keeps accepting work.
    EXPECT_EQ(executor.state(), MatchingExecutorState::AVAILABLE);
    EXPECT_EQ(logger.find("matching_worker.request_completed")->context["outcome"],
              "MATCHING_ERROR");

    broken = true;
    auto dead = executor.validateProposedGame(snapshot, {});
    ASSERT_FALSE(dead);
    EXPECT_EQ(dead.error().message, "Matching worker failed.");
    EXPECT_EQ(executor.state(), MatchingExecutorState::UNAVAILABLE);
    EXPECT_EQ(logger.find("matching_worker.unavailable")->context["reasonCode"], "WORKER_ERROR");
    // The hook no longer throws, so the next refusal shows that an executor does not recover by
    // itself once its worker has ended.
    broken = false;
    EXPECT_TRUE(isMatchingUnavailable(executor.explainProposedGame(snapshot, {}).error()));
}

// The draft is based on revision 9 and stored at 10; the arrival of p-9 makes 11, and the start
// finds the draft behind the event.
TEST_F(RoundsTest, round_start_holds_when_the_proposal_is_missing_or_older_than_the_event)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 8);
    ASSERT_TRUE(generateRound(e));
    checkIn(e, 9, 9); // in READY the proposal is not refilled and is now behind the event
    auto stale = accept(e);
    ASSERT_TRUE(stale) << stale.error();
    EXPECT_EQ(stale->status, RoundStartStatus::HOLD);
    EXPECT_EQ(stale->holdReason, domain::HoldReason::STALE_PROPOSAL);
    const EventState held = state(e);
    EXPECT_EQ(held.runtime->phase, domain::RuntimePhase::HOLD);
    // A held start does not count as a round, so the number stays at 0.
    EXPECT_EQ(held.runtime->roundNumber, 0);
    // Entering the hold is itself stored, and the result reports the revision after that.
    EXPECT_EQ(stale->revision, held.revision);
}

TEST_F(RoundsTest, an_operator_start_without_a_proposal_holds_missing_proposal)
{
    const std::string e = startFourCourtNight();
    auto started = accept(e);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->status, RoundStartStatus::HOLD);
    EXPECT_EQ(started->holdReason, domain::HoldReason::MISSING_PROPOSAL);
    // The reason is kept in the runtime as well as returned, so it can be read again later from
    // the stored event.
    EXPECT_EQ(state(e).runtime->holdReason, domain::HoldReason::MISSING_PROPOSAL);
}

TEST_F(RoundsTest, a_game_based_night_is_played_game_by_game_with_results)
{
    domain::NewEvent input;
    input.id = "games-1";
    input.name = "Open play";
    input.mode = domain::EventMode::GAME_BASED;
    input.configuration = domain::EventConfiguration::gameBased();
    input.createdAt = env.clock.nowMs();
    auto created = domain::createEvent(input);
    ASSERT_TRUE(created) << created.error();
    auto running = domain::startEvent(*created, env.clock.nowMs());
    ASSERT_TRUE(running) << running.error();
    // The event and its courts are saved in one transaction. Each failure is returned at once, so
    // the caller sees the first error and not a later one.
    auto stored = env.persistence.transactionManager.run([&](const persistence::Transaction& tx)
                                                             -> Result<void> {
        if (auto saved = env.persistence.events.save(*running, tx); !saved)
            return saved;
        for (const char* court : {"c-1", "c-2"})
            if (auto saved = env.persistence.eventCourts.save({"games-1", court, true}, tx); !saved)
                return saved;
        return success();
    });
    ASSERT_TRUE(stored) << stored.error();
    const std::string e = "games-1";
    // The event was not made by startFourCourtNight, so control has to be claimed here before the
    // gate is used.
    ASSERT_EQ(controller.acquire(e), ControlMode::CONTROLLER);
    checkIn(e, 1, 8);

    Games games(services);
    // Proposes and accepts one game on a court. The revision is read again for the acceptance
    // because storing the proposal has advanced it. After a failure the id is empty.
    auto play = [&](const std::string& court) -> std::string {
        auto proposed = controller.runMutation<GenerationResult>(e, [&] {
            return generation.generateGame({"op", e, revision(e), court, std::nullopt, nullptr});
        });
        EXPECT_TRUE(proposed) << proposed.error();
        auto accepted = controller.runMutation<AcceptGameResult>(e, [&] {
            return proposals.acceptGame({"op", e, revision(e), court});
        });
        EXPECT_TRUE(accepted) << accepted.error();
        return accepted ? accepted->gameId : std::string();
    };
    // An empty result finishes the game without a score, which can be recorded afterwards.
    auto finish = [&](const std::string& gameId, std::optional<domain::GameResult> result) {
        return controller.runMutation<GameCommandResult>(e, [&] {
            return games.finishGame({"op", gameId, revision(e)}, result);
        });
    };

    const std::string first = play("c-1");
    const std::string second = play("c-2");
    // Equal scores are refused and the game stays on court.
    auto tied = finish(first, domain::GameResult{domain::GameOutcome::TEAM_1_WIN, 21, 21});
    EXPECT_EQ(test::failureOf(tied).code, ErrorCode::INVALID_RUNTIME_STATE);
    // The same game can still be finished after the refused tie, and the outcome agrees with the
    // scores: 21 for team 2 against 18.
    auto one = finish(first, domain::GameResult{domain::GameOutcome::TEAM_2_WIN, 18, 21});
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(one->game.status, domain::GameStatus::FINISHED);
    EXPECT_EQ(one->game.result, (domain::GameResult{domain::GameOutcome::TEAM_2_WIN, 18, 21}));

    // A proposal made before another change is stale.
    auto proposed = generation.generateGame({"op", e, revision(e), "c-1", std::nullopt, nullptr});
    ASSERT_TRUE(proposed) << proposed.error();
    ASSERT_TRUE(finish(second, domain::GameResult{domain::GameOutcome::TEAM_1_WIN, 21, 15}));
    // Names the current revision, so what is refused is the age of the proposal: the end of the
    // second game came after it.
    auto stale = proposals.acceptGame({"op", e, revision(e), "c-1"});
    EXPECT_EQ(test::failureOf(stale).message, "The pending Game is stale.");

    // A fresh proposal for the same court takes the place of the stale one, so the court is not
    // blocked by it.
    const std::string third = play("c-1");
    ASSERT_TRUE(finish(third, std::nullopt));
    auto recorded =
        games.recordResult({"op", third, revision(e)}, {domain::GameOutcome::TEAM_1_WIN, 21, 19});
    ASSERT_TRUE(recorded) << recorded.error();

    const EventState night = state(e);
    // The tied attempt and the stale proposal have left no games behind.
    ASSERT_EQ(night.games.size(), 3u);
    for (const auto& game : night.games) {
        EXPECT_EQ(game.status, domain::GameStatus::FINISHED);
        // Includes the third game, whose result was recorded only after it had finished.
        EXPECT_TRUE(game.result);
    }
    auto missing = games.cancelGame({"op", "no-game", revision(e)});
    EXPECT_EQ(test::failureOf(missing).message, "The Game was not found.");
}

TEST_F(RoundsTest, a_started_game_must_fit_the_event)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 8);
    Games games(services);
    StartAcceptedGameRequest request{"op",
                                     e,
                                     revision(e),
                                     "g-1",
                                     "c-1",
                                     domain::EventFormat::DOUBLES,
                                     {{{"p-1", "p-2"}}, {{"p-3", "p-4"}}}};
    ASSERT_TRUE(games.startAcceptedGame(request));
    // The first game advanced the night. The two refusals below change nothing, so this one
    // refresh is enough for both.
    request.expectedRevision = revision(e);
    request.id = "g-2";
    request.courtId = "c-2";
    // Only p-1 is already on court; one busy player is enough to refuse the whole game.
    request.teams = {{{"p-1", "p-5"}}, {{"p-6", "p-7"}}};
    const Error busy = test::failureOf(games.startAcceptedGame(request));
    EXPECT_EQ(busy.code, ErrorCode::PROPOSAL_INVALID);
    EXPECT_EQ(busy.message, "player p-1 is already in a playing game");
    // p-20 is a stored player who was not checked in, so knowing the player is not enough.
    request.teams = {{{"p-5", "p-6"}}, {{"p-7", "p-20"}}};
    EXPECT_EQ(test::failureOf(games.startAcceptedGame(request)).message,
              "player p-20 is not attending the current event");
}

TEST_F(RoundsTest, the_required_match_count_leaves_out_a_partner_whose_pair_cannot_play)
{
    const std::string e = startFourCourtNight();
    checkIn(e, 1, 13);
    // Thirteen players make three full games and one is left over: 13 / 4 rounds down to 3.
    EXPECT_EQ(requiredMatchCount(state(e)).requiredMatchCount, 3);
    // p-12 is kept together with p-13, who then takes a break: p-12 cannot be placed either.
    auto paired =
        EventPlayerPairings(services).createKeepTogether({"op", e, "p-12", "p-13", revision(e)});
    ASSERT_TRUE(paired) << paired.error();
    auto away = AttendanceService(services).pausePlayer({"op", e, "p-13", revision(e)});
    ASSERT_TRUE(away) << away.error();
    const RequiredMatchCount count = requiredMatchCount(state(e));
    // The break removes p-13 and the pairing removes p-12 with them: 13 - 2 = 11 eligible, and 11
    // / 4 rounds down to 2 although four courts are free.
    EXPECT_EQ(count.eligiblePlayerCount, 11);
    EXPECT_EQ(count.requiredMatchCount, 2);
    EXPECT_TRUE(checkRequiredMatchCount(state(e), 2));
    // The count is a limit set by the players: a third match is refused although a court would be
    // available for it.
    const Error over = test::failureOf(checkRequiredMatchCount(state(e), 3));
    EXPECT_EQ(over.message, "The next round requires 2 matches on available Courts.");
    EXPECT_EQ(over.details["reasonCode"], "ROUND_OVERFILLED");
}

TEST_F(RoundsTest, proposal_commands_name_their_actor)
{
    const std::string e = startFourCourtNight();
    // The last argument makes this user inactive: the account exists and has the operator role,
    // but may not act.
    env.seedUser("gone", domain::Role::OPERATOR, false);
    auto refused = generation.generateRound({"gone", e, revision(e), {}, std::nullopt, nullptr});
    EXPECT_EQ(test::failureOf(refused).code, ErrorCode::USER_INACTIVE);
    // There is no proposal here, which for an active operator leads to a hold. The error shows
    // that the actor is checked first, so an inactive user cannot even put the night on hold.
    auto start = acceptance.accept({"gone", e, nullptr});
    EXPECT_EQ(test::failureOf(start).code, ErrorCode::USER_INACTIVE);
}
