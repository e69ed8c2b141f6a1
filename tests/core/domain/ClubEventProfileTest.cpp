/*
 * Covers the validation of club event templates and the copying of their settings into an event
 * snapshot. The tests start from one valid profile; the refusal table breaks it in one way per row
 * and expects the message of the broken rule. Validation returns a profile with a trimmed name, so
 * callers should go on with the returned value and not with their input. The snapshot test passes
 * the profile straight to the copying function, without validating it first.
 */
#include "RuleAssertions.h"
#include "domain/ClubEventSnapshot.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// Playing 12 minutes, prepare the next round 2 minutes before the end, lock it 1 minute before.
ClubEventProfile profile()
{
    // Must stay valid apart from the padding around the name, which the trimming test relies on.
    // If another field broke a rule, the refusal rows could report that rule instead of their own.
    ClubEventProfile p;
    p.id = "t-1";
    p.organisationId = "org-1";
    p.name = " Club night ";
    // The values are seconds. They satisfy the strict order that validation demands: lock lead 60
    // is below preparation lead 120, which is below playing time 720.
    p.timing = {720, 120, 120, 60, true};
    p.defaultCourtIds = {"c1", "c2"};
    p.defaultFeeMinor = 1000;
    return p;
}

} // namespace

TEST(ClubEventProfile, a_valid_template_has_its_name_trimmed)
{
    auto valid = validateClubEventProfile(profile());
    ASSERT_TRUE(succeeded(valid));
    EXPECT_EQ(valid->name, "Club night");
    EXPECT_EQ(valid->defaultCourtIds, (std::vector<std::string>{"c1", "c2"}));
}

TEST(ClubEventProfile, refuses_each_broken_rule_with_its_message)
{
    struct Row
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one edits
        // the profile it is handed.
        void (*breakIt)(ClubEventProfile&);
        const char* message;
    };
    // The two lead comparisons are strict, so the rows use equal values: a lock lead of 120
    // against a preparation lead of 120, and a preparation lead of 720 against a playing time of
    // 720. Zero is refused for the playing time, whereas the changeover and lead rows have to go
    // down to -1 to fail.
    const Row rows[] = {
        {"blank id",
         [](ClubEventProfile& p) { p.id = ""; },
         "club event profile id must not be blank"},
        {"blank name",
         [](ClubEventProfile& p) { p.name = "  "; },
         "club event profile name must not be blank"},
        {"game based",
         [](ClubEventProfile& p) { p.eventType = EventMode::GAME_BASED; },
         "club event profile must be Timer-Based"},
        {"no playing time",
         [](ClubEventProfile& p) { p.timing.playingDurationSeconds = 0; },
         "playing duration must be a positive integer"},
        {"unsafe playing time",
         [](ClubEventProfile& p) { p.timing.playingDurationSeconds = kMaxSafeInteger + 1; },
         "playing duration must be a positive integer"},
        {"negative changeover",
         [](ClubEventProfile& p) { p.timing.changeoverDurationSeconds = -1; },
         "changeover duration must be a non-negative integer"},
        {"negative lock lead",
         [](ClubEventProfile& p) { p.timing.upcomingRoundLockLeadSeconds = -1; },
         "lock lead must be a non-negative integer"},
        {"negative preparation lead",
         [](ClubEventProfile& p) { p.timing.nextRoundPreparationLeadSeconds = -1; },
         "preparation lead must be a non-negative integer"},
        {"lock lead equals preparation lead",
         [](ClubEventProfile& p) { p.timing.upcomingRoundLockLeadSeconds = 120; },
         "lock lead must be less than preparation lead"},
        {"preparation lead equals playing time",
         [](ClubEventProfile& p) { p.timing.nextRoundPreparationLeadSeconds = 720; },
         "preparation lead must be less than playing duration"},
        {"no courts",
         [](ClubEventProfile& p) { p.defaultCourtIds.clear(); },
         "club event profile requires at least one default Court"},
        {"blank court",
         [](ClubEventProfile& p) { p.defaultCourtIds.push_back(" "); },
         "club event profile default Courts must be valid"},
        {"court twice",
         [](ClubEventProfile& p) { p.defaultCourtIds.push_back("c1"); },
         "club event profile default Courts must be unique"},
        {"negative fee",
         [](ClubEventProfile& p) { p.defaultFeeMinor = -1; },
         "club event profile default fee must use non-negative integer minor units"},
        {"inactive default",
         [](ClubEventProfile& p) {
             // The rule concerns the combination, so both flags are set here to state the case in
             // full.
             p.active = false;
             p.isDefault = true;
         },
         "inactive club event profile cannot be the default"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh profile for each row keeps one row's damage from reaching the next.
        ClubEventProfile input = profile();
        row.breakIt(input);
        EXPECT_TRUE(failsWith(validateClubEventProfile(input), row.message));
    }
}

TEST(ClubEventProfile, matching_policy_text_is_checked)
{
    // Policy text is parsed into a Result, so an unknown name is a refusal with a message and not
    // a fallback to some default policy.
    EXPECT_EQ(*parseMatchingPolicy("BALANCED_CLUB_PLAY"), MatchingPolicy::BALANCED_CLUB_PLAY);
    EXPECT_TRUE(failsWith(parseMatchingPolicy("RANDOM"), "unsupported club matching policy"));
}

TEST(ClubEventSnapshot, copies_the_template_settings)
{
    // The event id comes from the caller, while the profile's own id is kept as sourceProfileId,
    // so the two must not be mixed up.
    const ClubEventSnapshot snapshot = snapshotFromProfile("e-1", profile());
    EXPECT_EQ(snapshot.eventId, "e-1");
    EXPECT_EQ(snapshot.sourceProfileId, "t-1");
    EXPECT_EQ(snapshot.playingDurationSeconds, 720);
    EXPECT_EQ(snapshot.changeoverDurationSeconds, 120);
    EXPECT_EQ(snapshot.nextRoundPreparationLeadSeconds, 120);
    EXPECT_EQ(snapshot.upcomingRoundLockLeadSeconds, 60);
    EXPECT_TRUE(snapshot.autoStartNextRound);
    // The profile's default courts become the courts enabled for the event. The second call to
    // profile() builds an equal list to compare with.
    EXPECT_EQ(snapshot.enabledCourtIds, profile().defaultCourtIds);
    EXPECT_EQ(snapshot.defaultFeeMinor, 1000);
}
