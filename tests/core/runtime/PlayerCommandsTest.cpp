// Check-in with its entry and payment, deferred dispositions, pairings, and corrections of a
// player during a night.

#include "NightFixture.h"
#include "runtime/AttendanceService.h"
#include "runtime/ClubBoardPlayers.h"
#include "runtime/CommandOutcome.h"
#include "runtime/EventPlayerPairings.h"
#include "runtime/Payments.h"
#include "runtime/PlayerDeparture.h"

using namespace qv;
using namespace qv::runtime;
using domain::AttendanceStatus;
using domain::FutureDisposition;

namespace {

// Stands in for the check that the acting window still controls the event, and loses control after
// a chosen number of questions, so a test can place the loss at a given point within one command.
class LostControl final : public EventControlCheck
{
public:
    // Answers yes `grants` times, then no.
    explicit LostControl(int grants)
        : m_grants(grants)
    {}
    // Compares before counting down: with 0 grants the first answer is no, with 1 the first is yes
    // and the second no.
    [[nodiscard]] bool stillControls(std::string_view) const override { return m_grants-- > 0; }

private:
    // Mutable because the interface's question is const, yet each answer uses up a grant.
    mutable int m_grants;
};

} // namespace

class PlayerCommands : public test::NightTest
{
protected:
    // A night with p-1 to p-4 checked in at revision 5.
    std::string nightWithPlayers()
    {
        const std::string e = startNight().event.id;
        // A started night is at revision 1 and each check-in, given the revision it expects, moves
        // it on by one: the calls pass 1, 2, 3 and 4 and leave the night at 5. The tests below
        // count on from there by hand, so a further command here would shift their numbers.
        std::int64_t rev = 1;
        for (const char* id : {"p-1", "p-2", "p-3", "p-4"}) {
            auto checkedIn =
                attendance.checkInPlayer({{"op", e, id, rev++}, std::nullopt, std::nullopt});
            EXPECT_TRUE(checkedIn.ok()) << checkedIn.error();
        }
        return e;
    }

    AttendanceService attendance{services};
};

TEST_F(PlayerCommands, a_player_checked_in_again_after_leaving_is_charged_once)
{
    const std::string e = nightWithPlayers();
    QV_ASSERT_OK(attendance.leavePlayer({"op", e, "p-1", 5}));
    // Leaving took revision 5 and made it 6. The amount of 1500 differs from tonight's fee on
    // purpose of the check below: it must not be charged.
    auto back = attendance.checkInPlayer({{"op", e, "p-1", 6}, std::nullopt, 1500});
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->attendance.status, AttendanceStatus::AVAILABLE);
    EventState night = state(e);
    // Still one payment for each of the four players, and the first one keeps the 800 of
    // profile-1.
    EXPECT_EQ(night.payments.size(), 4u);
    EXPECT_EQ(night.payments.front().amountMinor, 800);
    // Sequence numbers count per player: the entries of p-2 to p-4 lie between p-1's first and
    // second, yet p-1's run 1, 2, 3.
    std::vector<std::pair<domain::AttendanceEventType, std::int64_t>> p1;
    for (const auto& entry : history(e)) {
        if (entry.playerId == "p-1")
            p1.emplace_back(entry.type, entry.sequence);
    }
    EXPECT_EQ(p1,
              (std::vector<std::pair<domain::AttendanceEventType, std::int64_t>>{
                  {domain::AttendanceEventType::CHECKED_IN, 1},
                  {domain::AttendanceEventType::LEFT, 2},
                  {domain::AttendanceEventType::CHECKED_IN, 3}}));

    // Refused commands do not advance the night, so these four all pass revision 7, the one
    // reached by the return.
    EXPECT_EQ(
        test::failureOf(attendance.checkInPlayer({{"op", e, "p-1", 7}, std::nullopt, std::nullopt}))
            .message,
        "only attendance with LEFT status can check in again");
    // p-8 is a club player who never checked in and p-99 does not exist, and the two get different
    // messages.
    EXPECT_EQ(test::failureOf(attendance.pausePlayer({"op", e, "p-8", 7})).message,
              "Attendance for the Player was not found.");
    EXPECT_EQ(test::failureOf(attendance.pausePlayer({"op", e, "p-99", 7})).message,
              "The Player was not found.");
    EXPECT_EQ(test::failureOf(attendance.resumePlayer({"op", e, "p-2", 7})).message,
              "only paused attendance can be resumed");
}

TEST_F(PlayerCommands, without_tonights_fee_a_check_in_charges_the_expected_amount)
{
    // An administered event has no fee of its own: the organisation's default applies.
    auto draft = domain::createEvent({"ladder",
                                      "Ladder",
                                      domain::EventMode::GAME_BASED,
                                      domain::EventFormat::DOUBLES,
                                      domain::EventConfiguration::gameBased(),
                                      std::nullopt,
                                      env.clock.nowMs()});
    // The event is saved directly, without the start command and its template, so it carries no
    // fee for the night. It begins at revision 0, which the first check-in passes.
    QV_ASSERT_OK(env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.events.save(*domain::startEvent(*draft, env.clock.nowMs()), tx);
    }));
    QV_ASSERT_OK(
        attendance.checkInPlayer({{"op", "ladder", "p-1", 0}, std::nullopt, std::nullopt}));
    EXPECT_EQ((*env.persistence.eventPayments.find("ladder", "p-1"))->amountMinor, 750);

    // With neither fee the check-in fails as a whole.
    setOrganisationFee(std::nullopt);
    // Tonight's fee, the organisation's default and an amount in the request are all absent here,
    // so there is nothing to charge.
    const Error refused = test::failureOf(
        attendance.checkInPlayer({{"op", "ladder", "p-2", 1}, std::nullopt, std::nullopt}));
    EXPECT_EQ(refused.code, ErrorCode::PAYMENT_AMOUNT_NOT_CONFIGURED);
    EXPECT_EQ(refused.message, "Expected payment amount is not configured.");
    // Attendance, entry and payment stand or fall together: neither record of p-2 exists and the
    // revision is still 1, which the next attempt passes again.
    EXPECT_FALSE(env.persistence.attendance.find("ladder", "p-2")->has_value());
    EXPECT_FALSE(env.persistence.eventPlayerEntries.find("ladder", "p-2")->has_value());
    EXPECT_EQ(revision("ladder"), 1);
    EXPECT_EQ(env.logger.find("player.attendance_failed")->level, diagnostics::LogLevel::ERROR);

    // An organisation that cannot be represented fails it too.
    const Error foreign =
        test::failureOf(attendance.checkInPlayer({{"op", "ladder", "p-2", 1}, "org-9", 500}));
    // That request brought an amount of 500, so a missing fee cannot be what refused it.
    EXPECT_EQ(foreign.code, ErrorCode::REPRESENTATION_UNAVAILABLE);
    EXPECT_EQ(foreign.message, "represented Organisation must exist and be active");
    EXPECT_EQ(revision("ladder"), 1);
}

TEST_F(PlayerCommands, new_visitors_need_a_valid_fee_and_skill)
{
    const std::string e = startNight().event.id;
    ClubBoardPlayers board(services);
    // Each of the three requests has a single bad value, the fee of -1, the skill of 11 or the
    // blank first name, so the message belongs to that check. The fee of 0 in the other two is
    // valid.
    EXPECT_EQ(test::failureOf(
                  board.addAndCheckIn({"op", e, 1, "Ann", "New", domain::Gender::FEMALE, 5, -1}))
                  .message,
              "Tonight's fee must use non-negative integer minor units.");
    EXPECT_EQ(test::failureOf(
                  board.addAndCheckIn({"op", e, 1, "Ann", "New", domain::Gender::FEMALE, 11, 0}))
                  .message,
              "player skill level must be an integer from 1 to 10");
    EXPECT_EQ(
        test::failureOf(board.addAndCheckIn({"op", e, 1, " ", "New", domain::Gender::FEMALE, 5, 0}))
            .message,
        "player first name must not be blank");
    // The new player and the check-in are one command: a refusal adds nobody to the club's eight
    // players and leaves the night at revision 1.
    EXPECT_EQ(board.listClubPlayers()->size(), 8u);
    EXPECT_EQ(revision(e), 1);
}

TEST_F(PlayerCommands, corrections_keep_the_prepared_round_current)
{
    const std::string e = nightWithPlayers();
    startRound(e, {{"p-1", "p-2", "p-3", "p-4"}});
    storeNextRoundProposal(e);
    const std::int64_t rev = revision(e);
    ClubBoardPlayers board(services);
    // p-6 is in the prepared round of p-5 to p-8, so this correction touches a player the proposal
    // already uses.
    auto corrected = board.correctSkill({"op", e, rev, "p-6", 9});
    ASSERT_TRUE(corrected) << corrected.error();
    EXPECT_TRUE(corrected->proposalPreserved);
    EXPECT_EQ(corrected->player.skillLevel, 9);
    EventState night = state(e);
    // The correction moved the night from rev to rev + 1, and the proposal is still pending with
    // rev as its base, one behind the night.
    EXPECT_EQ(night.pendingProposal->baseRevision + 1, night.revision);
    const auto skill = env.logger.find("player.skill_changed");
    ASSERT_TRUE(skill && skill->record);
    EXPECT_EQ(skill->context["newSkillLevel"], 9);
    EXPECT_EQ(skill->context["effectiveFrom"], "FUTURE_MATCHING");

    auto renamed =
        board.updateDetails({{"op", e, rev + 1, "p-6", 9}, "Pat ", "Jones", domain::Gender::MALE});
    ASSERT_TRUE(renamed) << renamed.error();
    // The trailing space of "Pat " is trimmed before it is stored.
    EXPECT_EQ(renamed->player.firstName, "Pat");
    // Skill is not listed, because the request repeats the 9 that is already stored.
    EXPECT_EQ(env.logger.find("player.details_changed")->context["changedFields"],
              "firstName,lastName,gender");

    // Checks before anything is read: an unknown event is never looked at.
    EXPECT_EQ(
        test::failureOf(
            board.updateDetails({{"op", "nowhere", 0, "p-6", 5}, "Pat", " ", domain::Gender::MALE}))
            .message,
        "Last name is required.");
    EXPECT_EQ(
        test::failureOf(board.updateDetails(
                            {{"op", "nowhere", 0, "p-6", 5}, "", "Jones", domain::Gender::MALE}))
            .message,
        "First name is required.");
    // The cast produces a value outside the named genders, which the enum type alone does not keep
    // out.
    EXPECT_EQ(
        test::failureOf(
            board.updateDetails(
                {{"op", "nowhere", 0, "p-6", 5}, "Pat", "Jones", static_cast<domain::Gender>(9)}))
            .message,
        "Gender is not recognised.");
    // Two corrections have succeeded since rev was read, so the night is at rev + 2; the refused
    // ones did not count.
    EXPECT_EQ(test::failureOf(board.correctSkill({"op", e, rev + 2, "p-6", 0})).message,
              "Skill level must be a whole number from 1 to 10.");
    EXPECT_EQ(test::failureOf(board.correctSkill({"op", e, rev + 2, "p-99", 5})).message,
              "The Player was not found.");

    // Control moving to another window during the command refuses it.
    for (int grants : {0, 1}) {
        // With 0 grants the command is refused at its first question, with 1 at a later one, which
        // shows that control is asked for more than once. The temporary service and check live
        // until the end of the full expression, so they outlast the call.
        const Error lost = test::failureOf(ClubBoardPlayers(services, LostControl(grants))
                                               .correctSkill({"op", e, rev + 2, "p-6", 3}));
        EXPECT_EQ(lost.code, ErrorCode::NOT_EVENT_CONTROLLER);
        EXPECT_EQ(lost.message, "Event control was lost.");
    }
    // The skill is still 9, not the 3 asked for, and no revision was used, even when control was
    // lost part way.
    EXPECT_EQ(state(e).findPlayer("p-6")->skillLevel, 9);
    EXPECT_EQ(revision(e), rev + 2);

    // A form filled before the skill changed does not overwrite it.
    UpdateDetailsRequest edit{
        {"op", e, rev + 2, "p-6", 4}, "Patrick", "Jones", domain::Gender::MALE};
    // The copy of the stored player gets back the skill of 5 that a form opened before the
    // correction would have shown. The request carries the current revision, rev + 2, so the
    // comparison with this copy is what refuses it, not the revision.
    edit.basedOn = *state(e).findPlayer("p-6");
    edit.basedOn->skillLevel = 5;
    const Error stale = test::failureOf(board.updateDetails(edit));
    EXPECT_EQ(stale.code, ErrorCode::STALE_REVISION);
    EXPECT_EQ(stale.message, "The Event changed. Reopen and review before saving.");
    EXPECT_EQ(state(e).findPlayer("p-6")->firstName, "Pat");
}

TEST_F(PlayerCommands, a_deferred_disposition_needs_a_player_on_court)
{
    const std::string e = nightWithPlayers();
    ClubPlayerLifecycle lifecycle(services);
    // p-1 is checked in but waiting. Below, p-7 has no attendance at all, and that is reported
    // first, as a missing record rather than a wrong state.
    const Error waiting = test::failureOf(
        lifecycle.setFutureDisposition({"op", e, "p-1", FutureDisposition::GO_AWAY, 5}));
    EXPECT_EQ(waiting.code, ErrorCode::INVALID_RUNTIME_STATE);
    EXPECT_EQ(waiting.message, "A deferred disposition requires a Playing Player.");
    EXPECT_EQ(test::failureOf(
                  lifecycle.setFutureDisposition({"op", e, "p-7", FutureDisposition::GO_AWAY, 5}))
                  .message,
              "Active attendance for the Player was not found.");
}

// A player on court with a disposition, whose attendance was changed in the meantime by the
// commands that do not look at games, must not hold up the end of the round.
TEST_F(PlayerCommands, a_disposition_already_in_effect_is_skipped_at_round_completion)
{
    const std::string e = nightWithPlayers();
    QV_ASSERT_OK(EventPlayerPairings(services).createKeepTogether({"op", e, "p-2", "p-3", 5}));
    // The pairing of p-2 and p-3 took revision 5. startRound answers the new revision, and each
    // command after it advances by one, hence the ++rev in the later calls. A command added in
    // between must be counted too.
    std::int64_t rev = startRound(e, {{"p-1", "p-2", "p-3", "p-4"}});
    ClubPlayerLifecycle lifecycle(services);
    QV_ASSERT_OK(lifecycle.setFutureDisposition({"op", e, "p-1", FutureDisposition::GO_AWAY, rev}));
    QV_ASSERT_OK(
        lifecycle.setFutureDisposition({"op", e, "p-2", FutureDisposition::LEAVE_EVENT, ++rev}));
    QV_ASSERT_OK(
        lifecycle.setFutureDisposition({"op", e, "p-4", FutureDisposition::GO_AWAY, ++rev}));
    // These three change attendance while the game is still being played and leave the
    // dispositions stored. p-4 leaves although its disposition was merely to go away.
    QV_ASSERT_OK(attendance.pausePlayer({"op", e, "p-1", ++rev}));
    QV_ASSERT_OK(attendance.leavePlayer({"op", e, "p-2", ++rev}));
    QV_ASSERT_OK(attendance.leavePlayer({"op", e, "p-4", ++rev}));

    // completeRound finishes the games at the end of play, so the clock is brought to that instant
    // first.
    env.clock.setNowMs(*state(e).runtime->playingEndsAt);
    const auto applied = completeRound(e);
    // p-3 had no disposition and is not in the answer.
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0].playerId, "p-1");
    EXPECT_TRUE(applied[0].alreadyInEffect);
    EXPECT_EQ(applied[0].status, AttendanceStatus::PAUSED);
    EXPECT_TRUE(applied[1].alreadyInEffect);
    // leavePlayer had left the pairing open, so it ends here: a disposition already in effect
    // skips the attendance change but not the pairing.
    EXPECT_EQ(applied[1].endedPairings.size(), 1u);
    EXPECT_EQ(applied[2].status, AttendanceStatus::LEFT); // left already: no break to take

    EventState after = state(e);
    EXPECT_TRUE(after.eventPlayerDispositions.empty());
    EXPECT_FALSE(after.eventPlayerPairings.front().isActive());
    // Check-in and pause for p-1, check-in and leave for p-2: completion must not append a second
    // entry for a change that had already happened.
    EXPECT_EQ(after.findAttendance("p-1")->events.size(), 2u);
    EXPECT_EQ(after.findAttendance("p-2")->events.size(), 2u);
    EXPECT_EQ(after.runtime->phase, domain::RuntimePhase::CHANGEOVER);
    // Logging is a separate step after the state is stored, and takes the revision reached by it.
    logAppliedDispositions(services, e, applied, after.revision);
    EXPECT_TRUE(env.logger.find("player.round_disposition_applied")->record);
    EXPECT_TRUE(env.logger.find("pairing.ended")->record);
}

TEST_F(PlayerCommands, leaving_ends_the_pairing_or_says_why_it_could_not)
{
    const std::string e = nightWithPlayers();
    EventPlayerPairings pairings(services);
    QV_ASSERT_OK(pairings.createKeepTogether({"op", e, "p-1", "p-2", 5}));
    EXPECT_EQ(test::failureOf(pairings.createKeepTogether({"op", e, "p-1", "p-3", 6})).message,
              "player already belongs to an active pairing");

    auto left = PlayerDeparture(services).leaveEvent({"op", e, "p-1", 6});
    ASSERT_TRUE(left) << left.error();
    // Two steps from 6: one for leaving and one for ending the pairing. Below, where the pairing
    // stays, the same command goes from 9 to 10.
    EXPECT_EQ(left->revision, 8);
    EXPECT_TRUE(left->warnings.empty());
    EXPECT_TRUE(pairings.listActive(e)->empty());

    // The wall clock was set back after the pairing was made: the pairing cannot end before it
    // began. The player has still left, and the answer says that the partner stays blocked.
    env.clock.advanceMs(120'000);
    auto pair = pairings.createKeepTogether({"op", e, "p-3", "p-4", 8});
    ASSERT_TRUE(pair) << pair.error();
    // The pairing was made at plus 120 seconds and the clock now stands at plus 60, a minute
    // before the pairing began.
    env.clock.advanceMs(-60'000);
    auto blocked = PlayerDeparture(services).leaveEvent({"op", e, "p-3", 9});
    ASSERT_TRUE(blocked) << blocked.error();
    EXPECT_EQ(blocked->attendance.status, AttendanceStatus::LEFT);
    EXPECT_EQ(blocked->revision, 10);
    // The command still succeeds, since leaving took effect; the part that failed is reported as a
    // warning that names both partners and carries the pairing's id.
    ASSERT_EQ(blocked->warnings.size(), 1u);
    const CommandWarning& warning = blocked->warnings.front();
    EXPECT_EQ(warning.code, WarningCode::PAIRING_NOT_ENDED);
    EXPECT_EQ(warning.message,
              "The player left, but the pairing of Firstp-3 Lastp-3 and Firstp-4 Lastp-4 could not "
              "be ended: "
              "event player pairing cannot end before creation");
    EXPECT_EQ(warning.details["pairingId"], pair->pairing.id);
    EXPECT_EQ(pairings.listActive(e)->size(), 1u);
}

TEST_F(PlayerCommands, a_failed_follow_up_does_not_undo_the_committed_check_in)
{
    const std::string e = startNight().event.id;
    auto checkedIn = attendance.checkInPlayer({{"op", e, "p-1", 1}, std::nullopt, 500});
    ASSERT_TRUE(checkedIn);
    std::vector<FollowUpRequest> asked;
    // Plays the part of matching: it records what it was asked and then fails.
    const FollowUpCompletion unavailable =
        [&](const FollowUpRequest& request) -> Result<std::int64_t> {
        asked.push_back(request);
        return Error::of(ErrorCode::PROPOSAL_STALE, "Matching is unavailable.");
    };
    // The outcome is passed to be changed: the failure is added to its warnings and not returned.
    // The last argument opens the warning's sentence.
    runFollowUp(unavailable,
                {"op", e, checkedIn->revision, FollowUpTrigger::CHECK_IN},
                *checkedIn,
                "Player checked in");
    ASSERT_EQ(asked.size(), 1u);
    // The follow-up is asked for with the revision the check-in produced, 2, not the 1 it was
    // given.
    EXPECT_EQ(asked.front().revision, 2);
    ASSERT_EQ(checkedIn->warnings.size(), 1u);
    EXPECT_EQ(checkedIn->warnings.front().code, WarningCode::FOLLOW_UP_FAILED);
    EXPECT_EQ(checkedIn->warnings.front().message,
              "Player checked in, but the next round was not refilled: Matching is unavailable.");
    // The code of the follow-up's own error is passed on in the details, while the warning keeps
    // its general code.
    EXPECT_EQ(checkedIn->warnings.front().details["reasonCode"], "PROPOSAL_STALE");
    EXPECT_EQ(state(e).findAttendance("p-1")->status, AttendanceStatus::AVAILABLE);

    // A command that changed nothing has nothing to follow up.
    CommandOutcome unchanged;
    unchanged.changed = false;
    runFollowUp(
        unavailable, {"op", e, 2, FollowUpTrigger::PAIRING_CHANGE}, unchanged, "Nothing changed");
    // The count is still 1 from the call above, so the completion was not called for the unchanged
    // outcome.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(unchanged.warnings.empty());
}
