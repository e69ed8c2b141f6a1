// Starting, ending, pausing and changing a club night.

#include "NightFixture.h"
#include "foundation/SafeInteger.h"
#include "runtime/ClubEventHome.h"
#include "runtime/ClubEventLifecycle.h"
#include "runtime/ClubEventSettings.h"
#include "runtime/EventAdministration.h"

#include <functional>

using namespace qv;
using namespace qv::runtime;

namespace {

// In milliseconds, the unit of the test clock, whereas the settings in this file give durations in
// seconds.
constexpr std::int64_t kMinute = 60'000;

// A RUNNING (or DRAFT) event created directly by an administrator, without a template.
std::string
storeAdministeredEvent(test::ServiceTestEnvironment& env, const std::string& id, bool running)
{
    // The timer values are in seconds. The event stays a draft until domain::startEvent is applied
    // to it.
    auto event =
        domain::createEvent({id,
                             "Ladder " + id,
                             domain::EventMode::TIMER_BASED,
                             domain::EventFormat::DOUBLES,
                             domain::EventConfiguration::timerBased({600, 30, 60, false, false}),
                             std::nullopt,
                             env.clock.nowMs()});
    EXPECT_TRUE(event.ok());
    // Uses the domain function directly instead of EventAdministration, so only the event itself
    // is saved here and no runtime checkpoint is written with it.
    domain::Event stored = running ? *domain::startEvent(*event, env.clock.nowMs()) : *event;
    auto saved = env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.events.save(stored, tx);
    });
    EXPECT_TRUE(saved.ok()) << saved.error();
    return id;
}

} // namespace

// Adds nothing to the fixture. It gives these tests their own suite name while the services,
// environment, profile and night helpers come from NightTest.
class ClubEventCommands : public test::NightTest
{};

// The limit concerns club nights only. The ladder event is RUNNING the whole time, yet the home
// screen still offers START and the first night starts.
TEST_F(ClubEventCommands, only_one_club_night_runs_at_a_time)
{
    // A running administered event does not count.
    storeAdministeredEvent(env, "ladder", true);
    EXPECT_EQ(ClubEventHome(services).getState()->action, HomeAction::START);
    const std::string first = startNight().event.id;

    auto second = StartClubEvent(services).start({"op", "profile-1", {}, std::nullopt});
    const Error refused = test::failureOf(second);
    EXPECT_EQ(refused.code, ErrorCode::MULTIPLE_RUNNING_EVENTS);
    EXPECT_EQ(refused.message, "A Club Event is already running.");
    auto running = env.persistence.events.listByStatus(domain::EventStatus::RUNNING);
    // The ladder and the first night. A third entry would mean that the refused start had still
    // stored an event.
    EXPECT_EQ(running->size(), 2u);
    EXPECT_EQ(ClubEventHome(services).getState()->eventId, first);

    // Once the night has ended another may start.
    QV_ASSERT_OK(EventAdministration(services).finishEvent({"admin", first, 1}));
    // The ladder is still running here, so this start succeeds because the first night ended, not
    // because nothing else runs.
    QV_EXPECT_OK(StartClubEvent(services).start({"op", "profile-1", {}, std::nullopt}));
}

// Each case spoils one thing, expects a particular refusal and checks that no event was stored.
// The saved template and courts are then restored so that cases do not affect one another.
TEST_F(ClubEventCommands, a_night_starts_only_from_a_usable_template)
{
    // arrange runs just before the start and changes stored data, while overrides travel with the
    // request. A case normally uses one of the two.
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        ClubEventOverrides overrides;
        ErrorCode code;
        const char* message;
    };
    ClubEventOverrides badLock;
    // Only the lock lead is overridden. The preparation lead still comes from the template, so the
    // check has to run on the combined values.
    badLock.upcomingRoundLockLeadSeconds = 120;
    ClubEventOverrides otherCourts;
    otherCourts.enabledCourtIds = std::vector<std::string>{"c-3"};
    ClubEventOverrides unknownCourt;
    unknownCourt.enabledCourtIds = std::vector<std::string>{"c-9"};
    // ASSERT_TRUE returns only from this lambda, so after a failed save the test is marked failed
    // but carries on.
    const auto saveProfile = [this](domain::ClubEventProfile changed) {
        auto saved =
            env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
                return env.persistence.clubEventProfiles.save(changed, tx);
            });
        ASSERT_TRUE(saved.ok()) << saved.error();
    };
    const std::vector<Case> cases = {
        {"lock lead not below preparation lead",
         [] {},
         badLock,
         ErrorCode::INVALID_RUNTIME_STATE,
         "lock lead must be less than preparation lead"},
        {"court of the overrides unknown",
         [] {},
         unknownCourt,
         ErrorCode::INVALID_RUNTIME_STATE,
         "Default Court c-9 is missing or inactive."},
        {"default court deactivated",
         [this] { saveCourt("c-2", false); },
         {},
         ErrorCode::INVALID_RUNTIME_STATE,
         "Default Court c-2 is missing or inactive."},
        {"template inactive",
         [&] {
             // Changes a copy, because the fixture's profile has to stay intact for the restore at
             // the end of each case.
             domain::ClubEventProfile inactive = profile;
             inactive.isDefault = false;
             inactive.active = false;
             saveProfile(inactive);
         },
         {},
         ErrorCode::INVALID_RUNTIME_STATE,
         "An inactive Club Event Profile cannot start an Event."},
        {"template of another organisation",
         [&] {
             // The second organisation is seeded before a template refers to it. The refusal reads
             // the same as for an unknown id, so it does not reveal that the template exists
             // elsewhere.
             env.seedOrganisation("org-2", "Visitors");
             domain::ClubEventProfile foreign = profile;
             foreign.organisationId = "org-2";
             saveProfile(foreign);
         },
         {},
         ErrorCode::NOT_FOUND,
         "The Club Event Profile was not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto started =
            StartClubEvent(services).start({"op", "profile-1", c.overrides, std::nullopt});
        const Error refused = test::failureOf(started);
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.message, c.message);
        // The refusal must come before anything is stored, or roll it back. A leftover running
        // night would also make later cases fail with a different error.
        EXPECT_TRUE(env.persistence.events.list()->empty());
        // Put the template and courts back for the next case.
        saveProfile(profile);
        saveCourt("c-2", true);
    }
    auto missing = StartClubEvent(services).start({"op", "profile-9", {}, std::nullopt});
    EXPECT_EQ(test::failureOf(missing).message, "The Club Event Profile was not found.");

    // Overrides that replace a deactivated default court let the night start.
    saveCourt("c-2", false);
    // c-2 is still off, but the override replaces the template's court list instead of adding to
    // it, so the inactive default is no longer looked at. The snapshot holds c-3 alone.
    auto started = StartClubEvent(services).start({"op", "profile-1", otherCourts, std::nullopt});
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->snapshot.enabledCourtIds, std::vector<std::string>{"c-3"});
}

// Covers both forms that carry the values they were built from: the template behind the start
// dialog and the live settings behind the drawer. A mismatch with the stored values refuses the
// request, each with its own error code.
TEST_F(ClubEventCommands, a_form_built_from_older_values_is_refused_not_applied)
{
    // The start dialog showed the template before someone else changed it.
    auto shown = env.persistence.clubEventProfiles.findById("profile-1").value().value();
    // Only the name differs, and that is enough to make the reviewed template stale.
    auto changed = shown;
    changed.name = "Renamed meanwhile";
    QV_ASSERT_OK(env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.clubEventProfiles.save(changed, tx);
    }));
    // The last field is the template as it was reviewed. Setting it to the changed one further
    // down is the only difference between the refused and the accepted start.
    StartClubEventRequest start{"op", "profile-1", {}, std::nullopt, shown};
    const Error stale = test::failureOf(StartClubEvent(services).start(start));
    EXPECT_EQ(stale.code, ErrorCode::INVALID_RUNTIME_STATE);
    EXPECT_EQ(stale.message, "The event template changed. Reopen and review before starting.");
    start.reviewedProfile = changed;
    const std::string e = StartClubEvent(services).start(start).value().event.id;

    // The settings drawer was built before the playing time changed; the revision alone moves
    // with the clock, so the shown values are what is compared.
    const auto shownSettings = liveSettingsOf(state(e).clubEventSnapshot.value());
    auto other = shownSettings;
    other.playingDurationSeconds += 60;
    // This update gives no shown values, so it passes the current revision instead.
    QV_ASSERT_OK(ClubEventSettings(services).update({"op", e, revision(e), other}));
    auto mine = shownSettings;
    // The two edits touch different fields, playing time and fee, and are still treated as a
    // conflict: the shown settings are compared as a whole and nothing is merged.
    mine.defaultFeeMinor += 100;
    const Error refused =
        test::failureOf(ClubEventSettings(services).update({"op", e, 0, mine, shownSettings}));
    EXPECT_EQ(refused.code, ErrorCode::STALE_REVISION);
    EXPECT_EQ(refused.message, "The Event changed. Reopen and review before saving.");
    // The other person's playing time survives. Applying the refused form would have put the old
    // value back along with the new fee.
    EXPECT_EQ(state(e).clubEventSnapshot->playingDurationSeconds, other.playingDurationSeconds);
    // Built from the current values, an old revision does not matter.
    QV_EXPECT_OK(ClubEventSettings(services).update({"op", e, 0, mine, other}));
}

// The draft goes from revision 0 to 1 when started and to 2 when finished. Later calls pass the
// current revision 2, so the status is what they are refused for.
TEST_F(ClubEventCommands, lifecycle_actions_name_the_status_they_refuse)
{
    EventAdministration administration(services);
    const std::string draft = storeAdministeredEvent(env, "draft", false);
    auto started = administration.startEvent({"admin", draft, 0});
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->revision, 1);
    // Starting also creates the runtime checkpoint, in phase READY and with the same revision as
    // the event.
    auto runtime = env.persistence.runtimeCheckpoints.findByEvent(draft);
    ASSERT_TRUE(runtime && runtime->has_value());
    EXPECT_EQ((*runtime)->phase, domain::RuntimePhase::READY);
    EXPECT_EQ((*runtime)->revision, 1);
    EXPECT_FALSE(state(draft).isClubNight());

    QV_ASSERT_OK(administration.finishEvent({"admin", draft, 1}));
    EXPECT_EQ(test::failureOf(administration.finishEvent({"admin", draft, 2})).message,
              "The finished Event cannot be finished.");
    EXPECT_EQ(test::failureOf(administration.cancelEvent({"admin", draft, 2})).message,
              "The finished Event cannot be canceled.");
    EXPECT_EQ(test::failureOf(administration.startEvent({"admin", draft, 2})).message,
              "The finished Event cannot be started.");
    EXPECT_EQ(test::failureOf(administration.startEvent({"admin", "nowhere", 0})).message,
              "The Event was not found.");
    // A running club night can be cancelled through the same administration call. A freshly
    // started night is at revision 1.
    auto cancelled = administration.cancelEvent({"admin", startNight().event.id, 1});
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(cancelled->event.status, domain::EventStatus::CANCELLED);
    // Still 2, so none of the refused calls touched the draft event.
    EXPECT_EQ(revision(draft), 2);
}

TEST_F(ClubEventCommands, releasing_a_held_start_after_the_countdown_gives_a_fresh_changeover)
{
    const std::string e = startNight().event.id;
    // rev follows the revision the event should have. It is raised by one before a call whenever
    // the step before it changed the event, and stays put after a refusal.
    std::int64_t rev = startRound(e, {{"p-1", "p-2", "p-3", "p-4"}});
    ClubEventLifecycle timer(services);
    EXPECT_EQ(test::failureOf(timer.pauseAutoStart({"op", e, rev}, true)).message,
              "auto-start can only be paused during changeover");

    // Moves the clock to the end of play first, so that the round is completed on time and the
    // changeover begins there.
    env.clock.setNowMs(*state(e).runtime->playingEndsAt);
    completeRound(e);
    auto held = timer.pauseAutoStart({"op", e, ++rev}, true);
    ASSERT_TRUE(held) << held.error();
    // Holding a start already held succeeds without writing: changed is false and the revision
    // stays at rev, which is why the release below passes rev without raising it.
    auto again = timer.pauseAutoStart({"op", e, ++rev}, true);
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE(again->changed);
    EXPECT_EQ(again->revision, rev);

    // The countdown ran out while held: releasing it starts a whole changeover from now.
    env.clock.setNowMs(*held->runtime.nextRoundStartsAt + 10 * kMinute);
    auto released = timer.pauseAutoStart({"op", e, rev}, false);
    ASSERT_TRUE(released) << released.error();
    EXPECT_FALSE(released->runtime.autoStartPaused);
    // The changeover lasts 120 seconds. The clock stands 10 minutes past the old deadline, so the
    // new one is 12 minutes after the old. Keeping the old one would leave a start already
    // overdue.
    EXPECT_EQ(released->runtime.nextRoundStartsAt, env.clock.nowMs() + 2 * kMinute);
    // Reads the stored checkpoint back, so the returned runtime is known to be what was saved.
    EXPECT_EQ(state(e).runtime, released->runtime);
}

// Every case breaks valid settings in one respect and expects the message of that one check. The
// lead times are tested at equality, since each must be strictly below its limit.
TEST_F(ClubEventCommands, live_settings_are_checked_in_order)
{
    const std::string e = startNight().event.id;
    // The numbers are playing time, changeover, preparation lead and lock lead in seconds, and the
    // last one is the fee in minor units.
    const LiveSettings good{720, 120, 120, 60, true, {"c-1", "c-2"}, 800};
    struct Case
    {
        const char* name;
        std::function<void(LiveSettings&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no court",
         [](LiveSettings& s) { s.enabledCourtIds.clear(); },
         "At least one unique Court must be enabled."},
        {"a court twice",
         [](LiveSettings& s) {
             s.enabledCourtIds = {"c-1", "c-1"};
         },
         "At least one unique Court must be enabled."},
        {"lock lead equal to the preparation lead",
         [](LiveSettings& s) {
             // Both leads are set to 60, which keeps the preparation lead well below the playing
             // time of 720, so only the lock rule can object.
             s.upcomingRoundLockLeadSeconds = 60;
             s.nextRoundPreparationLeadSeconds = 60;
         },
         "Lock lead must be non-negative and less than preparation lead."},
        {"negative lock lead",
         [](LiveSettings& s) { s.upcomingRoundLockLeadSeconds = -1; },
         "Lock lead must be non-negative and less than preparation lead."},
        {"negative fee",
         [](LiveSettings& s) { s.defaultFeeMinor = -1; },
         "Default fee must use non-negative integer minor units."},
        {"fee beyond the safe range",
         [](LiveSettings& s) { s.defaultFeeMinor = kMaxSafeInteger + 1; },
         "Default fee must use non-negative integer minor units."},
        {"preparation lead equal to the playing time",
         [](LiveSettings& s) { s.nextRoundPreparationLeadSeconds = 720; },
         "next-pick lead time must be a non-negative integer less than round duration"},
        {"no playing time",
         [](LiveSettings& s) { s.playingDurationSeconds = 0; },
         "round duration must be a positive integer"},
        {"inactive court",
         [this](LiveSettings& s) {
             // Deactivates the court in storage and does not restore it. This works because it is
             // the last case; one added after it would find c-3 inactive.
             saveCourt("c-3", false);
             s.enabledCourtIds = {"c-1", "c-3"};
         },
         "Court c-3 is missing or inactive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveSettings settings = good;
        c.change(settings);
        const Error refused =
            test::failureOf(ClubEventSettings(services).update({"op", e, 1, settings}));
        EXPECT_EQ(refused.code, ErrorCode::INVALID_RUNTIME_STATE);
        EXPECT_EQ(refused.message, c.message);
        // The revision staying at 1 shows that nothing was saved, and it lets the next case send
        // revision 1 again.
        EXPECT_EQ(revision(e), 1);
    }
}

// The night is taken into a changeover first, so a countdown is already running when automatic
// start is switched off. The snapshot takes the new value at once, while the event's timer keeps
// the old one.
TEST_F(ClubEventCommands, a_changed_automatic_start_waits_for_the_next_round)
{
    const std::string e = startNight().event.id;
    startRound(e, {{"p-1", "p-2", "p-3", "p-4"}});
    env.clock.setNowMs(*state(e).runtime->playingEndsAt);
    completeRound(e);
    std::int64_t rev = revision(e);

    LiveSettings manual{720, 120, 120, 60, false, {"c-1", "c-2"}, 800};
    auto changed = ClubEventSettings(services).update({"op", e, rev, manual});
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_FALSE(changed->snapshot.autoStartNextRound);
    // The countdown under way still starts the next round by itself.
    EXPECT_TRUE(state(e).event.configuration.timer->autoStart);

    // Taking a court out and back again uses the same court record.
    LiveSettings fewer = manual;
    // Each update raises the revision by one, hence the ++rev in both calls below.
    fewer.enabledCourtIds = {"c-1"};
    QV_ASSERT_OK(ClubEventSettings(services).update({"op", e, ++rev, fewer}));
    QV_ASSERT_OK(ClubEventSettings(services).update({"op", e, ++rev, manual}));
    // Exactly two records, both enabled. Adding a second record for c-2 on its return would show
    // up here as a third entry.
    EXPECT_EQ(state(e).eventCourts,
              (std::vector<domain::EventCourt>{{e, "c-1", true}, {e, "c-2", true}}));
}

TEST_F(ClubEventCommands, durations_whose_deadlines_leave_the_safe_range_are_refused)
{
    // A safe number of seconds, but its end of play would not be a safe instant.
    const std::int64_t endless = kMaxSafeInteger / 1000;
    ClubEventOverrides overrides;
    // The division leaves less than 1000 ms below the limit, so the duration fits in milliseconds,
    // but adding the current time to it goes past the limit.
    overrides.playingDurationSeconds = endless;
    const Error refused = test::failureOf(
        StartClubEvent(services).start({"op", "profile-1", overrides, std::nullopt}));
    EXPECT_EQ(refused.code, ErrorCode::INVALID_RUNTIME_STATE);
    EXPECT_EQ(refused.message, "The next-round deadline is invalid.");
    EXPECT_TRUE(env.persistence.events.list()->empty());

    // The refused start stored nothing, so an ordinary night can start here and serve for the same
    // check on live settings.
    const std::string e = startNight().event.id;
    // The oversized value is now the changeover while the playing time stays at 720, so the check
    // covers the whole way to the next round and not only the end of play.
    const Error settings = test::failureOf(ClubEventSettings(services).update(
        {"op", e, 1, {720, endless, 120, 60, true, {"c-1"}, 800}}));
    EXPECT_EQ(settings.message, "The next-round deadline is invalid.");
    EXPECT_EQ(revision(e), 1);
    // The former changeover of 120 seconds is still in the snapshot, so the refused update left no
    // partial change.
    EXPECT_EQ(state(e).clubEventSnapshot->changeoverDurationSeconds, 120);
}
