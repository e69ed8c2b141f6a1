// Every command on a night names the revision it was based on, advances it by exactly one when
// it changes something, leaves it when it changes nothing, and refuses a night that is not
// running with its own message.

#include "NightFixture.h"
#include "runtime/AttendanceService.h"
#include "runtime/ClubBoardPlayers.h"
#include "runtime/ClubEventLifecycle.h"
#include "runtime/ClubEventSettings.h"
#include "runtime/EventAdministration.h"
#include "runtime/EventPlayerEntries.h"
#include "runtime/EventPlayerPairings.h"
#include "runtime/Payments.h"
#include "runtime/PlayerDeparture.h"

#include <functional>
#include <map>

using namespace qv;
using namespace qv::runtime;
using domain::FutureDisposition;

namespace {

// A command as the board issues it, answering only whether it succeeded and how.
struct Command
{
    // Doubles as a lookup key: one test skips or stops at commands by this text and another finds
    // the expected message by it. A renamed command that no longer matches the message map is
    // passed over there without a failure, so change both together.
    const char* name;
    // Takes the revision as an argument so that one command can be issued with an older, a current
    // or a later revision.
    std::function<Result<CommandOutcome>(std::int64_t expectedRevision)> run;
};

// Brings the different result types of the services down to their common CommandOutcome, so that
// one loop can check them all. T has to be convertible to CommandOutcome by static_cast.
template <typename T>
Result<CommandOutcome> outcomeOf(Result<T> result)
{
    // An error is passed on unchanged, because the tests compare its code, message and details.
    if (!result)
        return result.error();
    return static_cast<CommandOutcome>(*result);
}

} // namespace

// Round 1 is playing with p-1 to p-4 (p-1 and p-2 kept together); p-5 waits.
class RevisionProtocol : public test::NightTest
{
protected:
    // Builds the night through the real commands, so the revisions have to line up: the check-ins
    // expect 1 to 5 and the pairing expects 6. A step added in between must take its own rev++ or
    // the next command is refused as stale.
    void SetUp() override
    {
        e = startNight().event.id;
        std::int64_t rev = 1;
        for (const char* id : {"p-1", "p-2", "p-3", "p-4", "p-5"})
            QV_ASSERT_OK(attendance.checkInPlayer({{"op", e, id, rev++}, std::nullopt, 500}));
        auto pair = pairings.createKeepTogether({"op", e, "p-1", "p-2", rev++});
        QV_ASSERT_OK(pair);
        // Kept for the "end pairing" command, which needs the id of a pairing that really exists.
        pairingId = pair->pairing.id;
        startRound(e, {{"p-1", "p-2", "p-3", "p-4"}});
    }

    // Every command of a night, each on something it could change.
    std::vector<Command> commands()
    {
        // The lambdas outlive this call, so they copy this local through [=]. The members e and
        // pairingId are read through this when a command runs, which means the commands are valid
        // only as long as the fixture.
        const std::string a = "op";
        return {
            {"check in",
             [=, this](auto r) {
                 // p-6 is not among the players SetUp checks in, so this is a real arrival.
                 return outcomeOf(attendance.checkInPlayer({{a, e, "p-6", r}, std::nullopt, 500}));
             }},
            {"go away",
             [=, this](auto r) {
                 return outcomeOf(attendance.pausePlayer({a, e, "p-5", r}));
             }},
            {"return",
             [=, this](auto r) {
                 // Has something to change only once "go away" has paused p-5, so it must stay
                 // behind that entry when the list is run in order.
                 return outcomeOf(attendance.resumePlayer({a, e, "p-5", r}));
             }},
            {"leave",
             [=, this](auto r) {
                 return outcomeOf(attendance.leavePlayer({a, e, "p-5", r}));
             }},
            {"leave from the board",
             [=, this](auto r) {
                 return outcomeOf(PlayerDeparture(services).leaveEvent({a, e, "p-5", r}));
             }},
            {"add and check in",
             [=, this](auto r) {
                 return outcomeOf(ClubBoardPlayers(services).addAndCheckIn(
                     {a, e, r, "New", "Visitor", domain::Gender::MALE, 5, 500}));
             }},
            {"correct skill",
             [=, this](auto r) {
                 return outcomeOf(ClubBoardPlayers(services).correctSkill({a, e, r, "p-5", 9}));
             }},
            {"update details",
             [=, this](auto r) {
                 // Sends skill 5 after "correct skill" has set 9, together with new names, so it
                 // still finds something to change when the list is run in order.
                 return outcomeOf(ClubBoardPlayers(services).updateDetails(
                     {{a, e, r, "p-5", 5}, "Pat", "Other", domain::Gender::OTHER}));
             }},
            {"leave after the round",
             [=, this](auto r) {
                 // p-1 is on court, so this stores what happens to the player later and does not
                 // take them out of the round being played.
                 return outcomeOf(ClubPlayerLifecycle(services).setFutureDisposition(
                     {a, e, "p-1", FutureDisposition::LEAVE_EVENT, r}));
             }},
            {"pair",
             [=, this](auto r) {
                 // Uses p-3 and p-5 because p-1 is already kept together with p-2.
                 return outcomeOf(pairings.createKeepTogether({a, e, "p-3", "p-5", r}));
             }},
            {"end pairing",
             [=, this](auto r) {
                 return outcomeOf(pairings.endKeepTogether({a, e, pairingId, r}));
             }},
            {"representation",
             [=, this](auto r) {
                 // org-2 is not created by SetUp. A test that expects this command to get as far
                 // as its revision check or its change seeds that organisation first.
                 return outcomeOf(
                     EventPlayerEntries(services).setRepresentation({a, e, "p-5", "org-2", r}));
             }},
            {"confirm payment",
             [=, this](auto r) {
                 return outcomeOf(Payments(services).confirmPayment({a, e, "p-5", r, 600}));
             }},
            {"pause the night",
             [=, this](auto r) {
                 return outcomeOf(ClubEventLifecycle(services).pauseEvent({a, e, r}));
             }},
            {"resume the night",
             [=, this](auto r) {
                 // Follows the pause because a night that is not paused gives it nothing to
                 // resume.
                 return outcomeOf(ClubEventLifecycle(services).resumeEvent({a, e, r}));
             }},
            {"hold the automatic start",
             [=, this](auto r) {
                 return outcomeOf(ClubEventLifecycle(services).pauseAutoStart({a, e, r}, true));
             }},
            {"live settings",
             [=, this](auto r) {
                 // The values follow the field order of LiveSettings: 600 s of play, a 120 s
                 // changeover, a 120 s preparation lead, a 60 s lock lead, automatic start on, two
                 // courts and a default fee of 800 minor units.
                 return outcomeOf(ClubEventSettings(services).update(
                     {a, e, r, {600, 120, 120, 60, true, {"c-1", "c-3"}, 800}}));
             }},
            {"start",
             [=, this](auto r) {
                 return outcomeOf(EventAdministration(services).startEvent({"admin", e, r}));
             }},
            {"finish",
             [=, this](auto r) {
                 // Stands near the end of the list since the commands before it need a running
                 // night.
                 return outcomeOf(EventAdministration(services).finishEvent({"admin", e, r}));
             }},
            {"cancel",
             [=, this](auto r) {
                 return outcomeOf(EventAdministration(services).cancelEvent({"admin", e, r}));
             }},
        };
    }

    // Everything a command could have touched.
    struct Stored
    {
        EventState state;
        std::vector<domain::AttendanceHistoryEntry> history;
        std::vector<domain::Player> players;
        std::vector<domain::Organisation> organisations;

        // The defaulted comparison covers each field, so a field added to Stored is checked by the
        // tests without further work.
        friend bool operator==(const Stored&, const Stored&) = default;
    };
    // Reads the night, its history and the complete player and organisation lists from storage
    // each time, so two calls around a command show side effects outside the event too.
    Stored stored()
    {
        return {state(e),
                history(e),
                *env.persistence.players.list(),
                *env.persistence.organisations.list()};
    }

    AttendanceService attendance{services};
    EventPlayerPairings pairings{services};
    std::string e;
    std::string pairingId;
};

// Runs the whole list against one unchanged night. Since each command must be refused, a single
// picture taken at the start serves for all comparisons, and the order of the commands does not
// matter here.
TEST_F(RevisionProtocol, a_stale_revision_changes_nothing)
{
    env.seedOrganisation("org-2", "Visitors");
    const std::int64_t current = revision(e);
    const Stored before = stored();
    for (const Command& command : commands()) {
        SCOPED_TRACE(command.name);
        // One below and one above the stored revision: the check is for equality, so a revision
        // from the future is refused just like an old one.
        for (std::int64_t stale : {current - 1, current + 1}) {
            const Error refused = test::failureOf(command.run(stale));
            EXPECT_EQ(refused.code, ErrorCode::STALE_REVISION);
            EXPECT_EQ(refused.message, "The Event revision has changed.");
            EXPECT_EQ(refused.details,
                      (Json{{"expectedRevision", stale}, {"actualRevision", current}}));
        }
        // Compared after each command and not once at the end, so the trace names the command that
        // wrote something.
        EXPECT_TRUE(stored() == before);
    }
}

// Runs the list in order on the same night, so each command works on what the earlier ones left
// behind. The revision is read again before each run.
TEST_F(RevisionProtocol, each_command_advances_the_revision_by_one)
{
    env.seedOrganisation("org-2", "Visitors");
    for (const Command& command : commands()) {
        SCOPED_TRACE(command.name);
        if (std::string(command.name) == "start"
            || std::string(command.name) == "hold the automatic start"
            || std::string(command.name) == "leave from the board")
            continue; // refused on a running, playing night; covered elsewhere
        const std::int64_t before = revision(e);
        auto done = command.run(before);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(done->revision, before + 1);
        // The outcome and the stored event are checked separately: a command could report the new
        // revision without saving it, or the other way round.
        EXPECT_EQ(revision(e), before + 1);
        // Ending the night leaves nothing running for a further command to change, so the loop
        // stops at whichever of the two comes first.
        if (std::string(command.name) == "finish" || std::string(command.name) == "cancel")
            break;
    }
}

TEST_F(RevisionProtocol, a_command_that_changes_nothing_leaves_the_revision)
{
    const std::int64_t rev = revision(e);
    // Pauses the night beforehand, so that the first command below repeats a state already
    // reached.
    QV_ASSERT_OK(ClubEventLifecycle(services).pauseEvent({"op", e, rev}));
    const std::int64_t paused = revision(e);
    const Stored before = stored();
    const auto& snapshot = *before.state.clubEventSnapshot;
    // Rebuilt from the night's own snapshot, so the update carries exactly the values in force
    // whatever the fixture's defaults are.
    const LiveSettings same{snapshot.playingDurationSeconds,
                            snapshot.changeoverDurationSeconds,
                            snapshot.nextRoundPreparationLeadSeconds,
                            snapshot.upcomingRoundLockLeadSeconds,
                            snapshot.autoStartNextRound,
                            snapshot.enabledCourtIds,
                            snapshot.defaultFeeMinor};
    // Refers into before, which stays alive and unmodified until the end of the test; the lambdas
    // below capture it by reference.
    const domain::Player& p5 = *before.state.findPlayer("p-5");
    const std::vector<Command> unchanged = {
        {"pause a paused night",
         [&](auto r) {
             return outcomeOf(ClubEventLifecycle(services).pauseEvent({"op", e, r}));
         }},
        {"return to waiting without a disposition",
         [&](auto r) {
             // p-3 is playing and has no disposition, which already means a return to waiting
             // after the round.
             return outcomeOf(ClubPlayerLifecycle(services).setFutureDisposition(
                 {"op", e, "p-3", FutureDisposition::RETURN_TO_WAITING, r}));
         }},
        {"the same settings",
         [&](auto r) {
             return outcomeOf(ClubEventSettings(services).update({"op", e, r, same}));
         }},
        {"the same skill",
         [&](auto r) {
             return outcomeOf(
                 ClubBoardPlayers(services).correctSkill({"op", e, r, "p-5", p5.skillLevel}));
         }},
        {"the same details",
         [&](auto r) {
             // The added leading space must not count as a change, so names are compared after
             // trimming.
             return outcomeOf(ClubBoardPlayers(services).updateDetails(
                 {{"op", e, r, "p-5", p5.skillLevel}, " " + p5.firstName, p5.lastName, p5.gender}));
         }},
        {"the same representation",
         [&](auto r) {
             return outcomeOf(
                 EventPlayerEntries(services).setRepresentation({"op", e, "p-5", "org-1", r}));
         }},
    };
    // All of them are given the same revision: as none advances it, it stays current from the
    // first to the last.
    for (const Command& command : unchanged) {
        SCOPED_TRACE(command.name);
        auto done = command.run(paused);
        ASSERT_TRUE(done) << done.error();
        EXPECT_FALSE(done->changed);
        EXPECT_EQ(done->revision, paused);
        EXPECT_TRUE(stored() == before);
    }
    // The same disposition twice: the second changes nothing.
    ClubPlayerLifecycle lifecycle(services);
    // The first GO_AWAY is a real change and moves the night to paused + 1. The second has to name
    // that number, or it would be refused as stale before it could prove to be a repeat.
    QV_ASSERT_OK(
        lifecycle.setFutureDisposition({"op", e, "p-3", FutureDisposition::GO_AWAY, paused}));
    auto again =
        lifecycle.setFutureDisposition({"op", e, "p-3", FutureDisposition::GO_AWAY, paused + 1});
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE(again->changed);
    EXPECT_EQ(revision(e), paused + 1);
}

TEST_F(RevisionProtocol, a_night_that_is_not_running_is_refused_with_each_commands_message)
{
    const std::int64_t rev = revision(e);
    QV_ASSERT_OK(EventAdministration(services).finishEvent({"admin", e, rev}));
    // The revision after finishing, so the commands below are current and can be refused only for
    // the state of the night.
    const std::int64_t finished = rev + 1;
    const std::map<std::string, std::string> messages = {
        {"check in", "Attendance requires a running Event."},
        {"go away", "Attendance requires a running Event."},
        {"return", "Attendance requires a running Event."},
        {"leave", "Attendance requires a running Event."},
        {"leave from the board", "Attendance requires a running Event."},
        {"add and check in", "Check-in requires a running Event."},
        {"correct skill", "Player changes require a running Event."},
        {"update details", "Player changes require a running Event."},
        {"leave after the round", "The Event must be running."},
        {"pair", "Pairing changes require a running Event."},
        {"end pairing", "Pairing changes require a running Event."},
        {"pause the night", "A running Timer-Based Event is required."},
        {"resume the night", "A running Timer-Based Event is required."},
        {"hold the automatic start", "A running Timer-Based Event is required."},
        {"live settings", "A running Club Event is required."},
    };
    for (const Command& command : commands()) {
        const auto expected = messages.find(command.name);
        // Commands without an entry, such as "representation" or "confirm payment", are left out
        // of this check.
        if (expected == messages.end())
            continue;
        SCOPED_TRACE(command.name);
        const Error refused = test::failureOf(command.run(finished));
        EXPECT_EQ(refused.code, ErrorCode::EVENT_NOT_RUNNING);
        EXPECT_EQ(refused.message, expected->second);
    }
    // The refusals may not advance the revision either.
    EXPECT_EQ(revision(e), finished);
}

TEST_F(RevisionProtocol, an_administered_event_is_not_a_club_night)
{
    // Created through the domain functions, because the fixture's startNight makes club nights.
    // The event is running when saved, so its kind is what the two services object to.
    auto draft = domain::createEvent({"games",
                                      "Games",
                                      domain::EventMode::GAME_BASED,
                                      domain::EventFormat::DOUBLES,
                                      domain::EventConfiguration::gameBased(),
                                      std::nullopt,
                                      env.clock.nowMs()});
    auto saved = env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.events.save(*domain::startEvent(*draft, env.clock.nowMs()), tx);
    });
    QV_ASSERT_OK(saved);
    EXPECT_EQ(test::failureOf(ClubEventLifecycle(services).pauseEvent({"op", "games", 0})).message,
              "A running Timer-Based Event is required.");
    // The settings are a full, plausible set, and the answer is the same message that a finished
    // club night gets.
    EXPECT_EQ(test::failureOf(ClubEventSettings(services).update(
                                  {"op", "games", 0, {720, 120, 120, 60, true, {"c-1"}, 0}}))
                  .message,
              "A running Club Event is required.");
}
