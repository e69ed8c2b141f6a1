// One club night from start to finish, through the services as the Club Board calls them.

#include "NightFixture.h"
#include "runtime/AttendanceService.h"
#include "runtime/ClubBoardPlayers.h"
#include "runtime/ClubEventHome.h"
#include "runtime/ClubEventLifecycle.h"
#include "runtime/ClubEventSettings.h"
#include "runtime/EventAdministration.h"
#include "runtime/EventPlayerPairings.h"
#include "runtime/Payments.h"
#include "runtime/PlayerDeparture.h"

#include <algorithm>

using namespace qv;
using namespace qv::runtime;
using domain::AttendanceStatus;
using domain::RuntimePhase;

namespace {

// The fake clock counts in milliseconds, so a minute is 60'000 of them. Times later in the night
// are built from it, such as 5 * kMinute = 300'000 ms after the round start.
constexpr std::int64_t kMinute = 60'000;

// Returns a pointer into state.payments, or null when the player has no payment. The pointer is
// valid only while that state lives and its payments stay unchanged, so pass a named state such as
// arrived below, not the temporary that state(e) returns.
const domain::EventPayment* paymentOf(const EventState& state, const std::string& playerId)
{
    auto found = std::find_if(state.payments.begin(),
                              state.payments.end(),
                              [&](const auto& payment) { return payment.playerId == playerId; });
    return found == state.payments.end() ? nullptr : &*found;
}

} // namespace

// The empty body gives the suite its own name in the test output. The environment, the services
// and helpers such as state, startRound and completeRound are inherited from the base fixture.
class ClubNight : public test::NightTest
{};

// The steps form one chain: each part works on the night that the parts before it left behind, so
// moving or removing a step shifts the revisions, payments and history counts checked further
// down. ASSERT stops the test where the following lines would otherwise read an empty result.
TEST_F(ClubNight, a_whole_night_from_the_template_to_the_end)
{
    // Started from the template, tonight for $9.00 instead of $8.00.
    ClubEventOverrides tonight;
    // Amounts are in minor units, so 900 is $9.00. Fields of the overrides that stay unset keep
    // the template's values.
    tonight.defaultFeeMinor = 900;
    const StartedClubEvent night = startNight(tonight);
    const std::string e = night.event.id;
    EXPECT_EQ(night.revision, 1);
    EXPECT_EQ(night.event.status, domain::EventStatus::RUNNING);
    EXPECT_EQ(night.event.name, "Tuesday Club Night");
    EXPECT_EQ(night.event.feeMinor, 900);
    // These are the template's timer values. The settings change later in the night is compared
    // with them, which decides the fields it reports.
    EXPECT_EQ(night.event.configuration,
              domain::EventConfiguration::timerBased({720, 120, 120, true, true}));
    EventState started = state(e);
    EXPECT_EQ(started.revision, 1);
    ASSERT_TRUE(started.runtime);
    EXPECT_EQ(started.runtime->phase, RuntimePhase::READY);
    EXPECT_EQ(started.runtime->revision, 1);
    EXPECT_EQ(started.eventCourts,
              (std::vector<domain::EventCourt>{{e, "c-1", true}, {e, "c-2", true}}));
    ASSERT_TRUE(started.clubEventSnapshot);
    EXPECT_EQ(started.clubEventSnapshot->sourceProfileId, "profile-1");
    EXPECT_EQ(started.clubEventSnapshot->defaultFeeMinor, 900);
    // The override reaches the event and its snapshot, while the stored template keeps its 800.
    // Without this check, a price meant for one night could change all later ones unnoticed.
    EXPECT_EQ((*env.persistence.clubEventProfiles.findById("profile-1"))->defaultFeeMinor, 800);
    auto home = ClubEventHome(services).getState();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->action, HomeAction::RESUME);
    EXPECT_EQ(home->eventId, e);
    EXPECT_EQ(home->courtCount, 2);

    // Players arrive: p-1 pays tonight's fee, the others were offered $5.00, and a new visitor
    // is created at the door.
    AttendanceService attendance(services);
    // Local copy of the event revision. Each change must name the current revision and moves it up
    // by one, so ++rev inside a check both steps the copy and compares it. Where a result's
    // revision is not checked, the step is made in the next request or on its own line.
    std::int64_t rev = 1;
    // With no amount given, the player is asked for tonight's fee, which is why the payment below
    // reads 900 and not the template's 800.
    auto first = attendance.checkInPlayer({{"op", e, "p-1", rev}, std::nullopt, std::nullopt});
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->revision, ++rev);
    EXPECT_EQ(first->attendance.status, AttendanceStatus::AVAILABLE);
    for (const char* id : {"p-2", "p-3", "p-4", "p-5", "p-6", "p-7"}) {
        // The trailing 500 replaces the fee for this player alone. Six check-ins here take rev
        // from 2 to 8.
        auto checkedIn = attendance.checkInPlayer({{"op", e, id, rev}, std::nullopt, 500});
        ASSERT_TRUE(checkedIn) << checkedIn.error();
        EXPECT_EQ(checkedIn->revision, ++rev);
    }
    ClubBoardPlayers board(services);
    // Creating the player and checking her in counts as one change, so rev rises by one, to 9. The
    // spaces around the first name are stripped before it is stored.
    auto visitor =
        board.addAndCheckIn({"op", e, rev, "  Vera ", "Visitor", domain::Gender::FEMALE, 4, 0});
    ASSERT_TRUE(visitor) << visitor.error();
    EXPECT_EQ(visitor->revision, ++rev);
    EXPECT_EQ(visitor->player.firstName, "Vera");
    EXPECT_TRUE(visitor->player.active);
    const std::string vera = visitor->player.id;

    EventState arrived = state(e);
    EXPECT_EQ(arrived.attendance.size(), 8u);
    EXPECT_EQ(arrived.eventPlayerEntries.size(), 8u);
    EXPECT_EQ(arrived.eventPlayerEntries.front().representingOrganisationId, "org-1");
    EXPECT_EQ(paymentOf(arrived, "p-1")->amountMinor, 900);
    EXPECT_EQ(paymentOf(arrived, "p-2")->amountMinor, 500);
    // A visitor who owes nothing still gets a payment record, with amount 0.
    EXPECT_EQ(paymentOf(arrived, vera)->amountMinor, 0);
    EXPECT_EQ(paymentOf(arrived, "p-2")->status, domain::PaymentStatus::UNPAID);

    // p-3 and p-4 are kept together; p-3 steps away and comes back.
    EventPlayerPairings pairings(services);
    // The two ids are passed in reverse on purpose: the pairing stores them in a fixed order, so
    // p-3 comes back as player1Id whichever way round the caller names them.
    auto pair = pairings.createKeepTogether({"op", e, "p-4", "p-3", rev});
    ASSERT_TRUE(pair) << pair.error();
    EXPECT_EQ(pair->revision, ++rev);
    EXPECT_EQ(pair->pairing.player1Id, "p-3");
    auto away = attendance.pausePlayer({"op", e, "p-3", rev});
    ASSERT_TRUE(away) << away.error();
    EXPECT_EQ(away->attendance.status, AttendanceStatus::PAUSED);
    // ++rev accounts for the pause just made, and the lone ++rev below accounts for this return.
    // Together they add two history entries for p-3.
    auto back = attendance.resumePlayer({"op", e, "p-3", ++rev});
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->attendance.status, AttendanceStatus::AVAILABLE);
    ++rev;

    // Round 1. p-4 will leave when it ends, p-5 takes a break after it, p-6 changes their mind.
    rev = startRound(e, {{"p-1", "p-2", "p-3", "p-4"}, {"p-5", "p-6", "p-7", vera}});
    // A copy of the timer as it was at the start of the round. It stays unchanged when the pause
    // moves the stored deadlines, so the shift can be measured against it.
    const auto round = *state(e).runtime;
    ClubPlayerLifecycle lifecycle(services);
    // The order matters for p-6, who appears twice: the second entry withdraws the first. Each of
    // the four calls is a change of its own, so rev rises by four.
    for (auto [player, disposition] :
         {std::pair{"p-4", domain::FutureDisposition::LEAVE_EVENT},
          std::pair{"p-5", domain::FutureDisposition::GO_AWAY},
          std::pair{"p-6", domain::FutureDisposition::GO_AWAY},
          std::pair{"p-6", domain::FutureDisposition::RETURN_TO_WAITING}}) {
        auto set = lifecycle.setFutureDisposition({"op", e, player, disposition, rev});
        ASSERT_TRUE(set) << set.error();
        EXPECT_EQ(set->revision, ++rev);
    }
    // What remains is p-4 and p-5. Returning to waiting removes the stored wish of p-6 instead of
    // saving another one.
    EXPECT_EQ(state(e).eventPlayerDispositions.size(), 2u);

    // p-8 arrives late and has to leave again at once.
    auto late = attendance.checkInPlayer({{"op", e, "p-8", rev}, std::nullopt, 500});
    ASSERT_TRUE(late) << late.error();
    // Since p-8 is not in a game, the departure takes effect at once, unlike that of p-4, who is
    // on court and leaves when the round ends. The $5.00 asked of p-8 stays on the books and is
    // counted below.
    auto gone = PlayerDeparture(services).leaveEvent({"op", e, "p-8", ++rev});
    ASSERT_TRUE(gone) << gone.error();
    EXPECT_EQ(gone->attendance.status, AttendanceStatus::LEFT);
    EXPECT_TRUE(gone->warnings.empty());
    EXPECT_EQ(gone->revision, ++rev);

    // Five minutes in, the night is paused for three minutes.
    env.clock.setNowMs(*round.roundStartedAt + 5 * kMinute);
    ClubEventLifecycle timer(services);
    auto paused = timer.pauseEvent({"op", e, rev});
    ASSERT_TRUE(paused) << paused.error();
    EXPECT_EQ(paused->runtime.phase, RuntimePhase::PAUSED);
    EXPECT_EQ(paused->runtime.revision, ++rev);
    env.clock.advanceMs(3 * kMinute);
    auto resumed = timer.resumeEvent({"op", e, rev});
    ASSERT_TRUE(resumed) << resumed.error();
    EXPECT_EQ(resumed->revision, ++rev);
    // Both deadlines move by exactly the length of the pause, 3 * 60'000 = 180'000 ms, so neither
    // playing time nor changeover time is lost.
    EXPECT_EQ(resumed->runtime.playingEndsAt, *round.playingEndsAt + 3 * kMinute);
    EXPECT_EQ(resumed->runtime.nextRoundStartsAt, *round.nextRoundStartsAt + 3 * kMinute);

    // Payments: p-1 pays $12.50 instead of the fee, p-2 pays what was asked.
    Payments payments(services);
    // The given amount replaces the 900 that was asked, so collected money follows what was really
    // paid. Passing std::nullopt, as for p-2, confirms the amount already on the record.
    auto paid = payments.confirmPayment({"op", e, "p-1", rev, 1250});
    ASSERT_TRUE(paid) << paid.error();
    EXPECT_EQ(paid->payment.amountMinor, 1250);
    EXPECT_EQ(paid->payment.status, domain::PaymentStatus::PAID);
    EXPECT_EQ(paid->payment.confirmedAt, env.clock.nowMs());
    auto paidAsked = payments.confirmPayment({"op", e, "p-2", ++rev, std::nullopt});
    ASSERT_TRUE(paidAsked) << paidAsked.error();
    EXPECT_EQ(paidAsked->payment.amountMinor, 500);
    ++rev;
    // Collected is 1250 + 500 = 1750. Outstanding is 500 each for p-3 to p-7 plus 500 for p-8, who
    // has left, so 3000; the visitor adds 0. Expected is the sum of both, 4750.
    EXPECT_EQ(*payments.getCollectedAmountMinor(e), 1750);
    EXPECT_EQ(*payments.getOutstandingAmountMinor(e), 5 * 500 + 500);
    EXPECT_EQ(*payments.getExpectedAmountMinor(e), 1750 + 3000);

    // Shorter rounds and court 3 instead of court 2 from the next round on.
    LiveSettings settings{600, 120, 120, 60, true, {"c-1", "c-3"}, 900};
    auto changed = ClubEventSettings(services).update({"op", e, rev, settings});
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ(changed->revision, ++rev);
    // Only real differences are reported: 720 became 600 seconds and c-2 gave way to c-3. The fee
    // was sent too but is equal, so it is not listed.
    EXPECT_EQ(changed->changedFields,
              (std::vector<std::string>{"playingDurationSeconds", "enabledCourtIds"}));
    // Court c-2 keeps its row and is merely switched off, while c-3 gets a new row.
    EventState reset = state(e);
    EXPECT_EQ(
        reset.eventCourts,
        (std::vector<domain::EventCourt>{{e, "c-1", true}, {e, "c-2", false}, {e, "c-3", true}}));
    EXPECT_EQ(reset.event.configuration.timer->roundDurationSeconds, 600);
    // The round in progress keeps its deadline; the shorter playing time must not cut it short.
    EXPECT_EQ(reset.runtime->playingEndsAt, resumed->runtime.playingEndsAt);

    // The round ends: p-4 leaves (ending the pairing with p-3), p-5 goes away.
    env.clock.setNowMs(*resumed->runtime.playingEndsAt);
    // Both stored wishes are carried out together with the end of the round, in a single revision.
    // The result has one element for each of them.
    const auto applied = completeRound(e);
    ++rev;
    ASSERT_EQ(applied.size(), 2u);
    EventState after = state(e);
    EXPECT_EQ(after.findAttendance("p-4")->status, AttendanceStatus::LEFT);
    EXPECT_EQ(after.findAttendance("p-4")->events.back().at, *resumed->runtime.playingEndsAt);
    EXPECT_EQ(after.findAttendance("p-5")->status, AttendanceStatus::PAUSED);
    EXPECT_EQ(after.findAttendance("p-6")->status, AttendanceStatus::AVAILABLE);
    EXPECT_TRUE(after.eventPlayerDispositions.empty());
    // An ended pairing stays in the list as inactive, so the size is still 1 and isActive has to
    // be asked.
    ASSERT_EQ(after.eventPlayerPairings.size(), 1u);
    EXPECT_FALSE(after.eventPlayerPairings.front().isActive());
    EXPECT_EQ(applied.front().endedPairings.size(), 1u);
    EXPECT_EQ(after.runtime->phase, RuntimePhase::CHANGEOVER);

    // In the changeover the operator holds the automatic start, then releases it.
    auto held = timer.pauseAutoStart({"op", e, rev}, true);
    ASSERT_TRUE(held) << held.error();
    EXPECT_TRUE(held->runtime.autoStartPaused);
    auto released = timer.pauseAutoStart({"op", e, ++rev}, false);
    ASSERT_TRUE(released) << released.error();
    // Holding and releasing leaves the planned start where it was, unlike pausing the night, which
    // moves it.
    EXPECT_EQ(released->runtime.nextRoundStartsAt, after.runtime->nextRoundStartsAt);
    ++rev;
    // The log says when the next round is due to start.
    const auto logged = env.logger.entries();
    // The search runs from the newest entry backwards, because the event name is not unique to the
    // release and an earlier entry could match first. Both iterators come from the one stored
    // list, as they must.
    const auto release = std::find_if(logged.rbegin(), logged.rend(), [](const auto& entry) {
        return entry.event == "club_event.lifecycle_changed";
    });
    ASSERT_NE(release, logged.rend());
    EXPECT_EQ(release->context["action"], "RESUME_AUTO");
    EXPECT_EQ(release->context["nextRoundStartsAt"], *after.runtime->nextRoundStartsAt);

    // Only an administrator ends the night.
    EventAdministration administration(services);
    // The refused attempt does not use up a revision, so the administrator's request below can
    // name the same rev.
    EXPECT_EQ(test::failureOf(administration.finishEvent({"op", e, rev})).code,
              ErrorCode::UNAUTHORIZED);
    auto finished = administration.finishEvent({"admin", e, rev});
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(finished->event.status, domain::EventStatus::FINISHED);
    EXPECT_EQ(finished->revision, ++rev);

    // Afterwards the night refuses changes, but payments can still be confirmed.
    const Error refused =
        test::failureOf(attendance.checkInPlayer({{"op", e, "p-8", rev}, std::nullopt, 500}));
    EXPECT_EQ(refused.code, ErrorCode::EVENT_NOT_RUNNING);
    EXPECT_EQ(refused.message, "Attendance requires a running Event.");
    QV_EXPECT_OK(payments.confirmPayment({"op", e, "p-3", rev, std::nullopt}));
    // With the night finished there is nothing to resume, so the home screen offers a start again.
    EXPECT_EQ(ClubEventHome(services).getState()->action, HomeAction::START);

    // History: one entry per attendance change, numbered per player.
    const auto entries = history(e);
    // For p-3 the three entries are the check-in, going away and coming back.
    std::vector<std::int64_t> p3;
    for (const auto& entry : entries) {
        if (entry.playerId == "p-3")
            p3.push_back(entry.sequence);
    }
    EXPECT_EQ(p3, (std::vector<std::int64_t>{1, 2, 3}));
    // That makes 14. Wishes for after the round add nothing until they are carried out, so p-6,
    // who withdrew, has just the check-in.
    EXPECT_EQ(entries.size(),
              8u + 2 + 2 + 1 + 1); // check-ins, away and back, p-8 in and out, p-4, p-5

    // Every step was logged as a catalogued event.
    for (const char* event : {"club_event.start_requested",
                              "club_event.profile_applied",
                              "club_event.start_staged",
                              "club_event.started",
                              "club_event.home_state_loaded",
                              "player.attendance_requested",
                              "player.checked_in",
                              "payment.initial_status_staged",
                              "player.created_and_checked_in",
                              "pairing.created",
                              "player.went_away",
                              "player.returned",
                              "player.leave_after_round_set",
                              "player.break_after_round_set",
                              "player.future_disposition_cleared",
                              "player.left",
                              "club_event.lifecycle_changed",
                              "payment.status_changed",
                              "club_event.settings_requested",
                              "club_event.settings_changed",
                              "event.ended",
                              "event.transition_failed",
                              "player.attendance_failed"}) {
        // The list also holds two failure events; the refused finish and the refused late check-in
        // are the calls in this night that are expected to fail.
        auto entry = env.logger.find(event);
        ASSERT_TRUE(entry) << event;
        EXPECT_TRUE(entry->record) << event << " was dropped by the log";
    }
}
