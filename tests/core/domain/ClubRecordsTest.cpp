/*
 * Tests the validators of the basic club records: players, courts, organisations, and the court,
 * entry and disposition records that tie them to an event. Each validator takes a whole record and
 * returns a Result. For players, courts and organisations the tests also check that the returned
 * copy carries trimmed names. Refused input is recognised by its message, and where a record
 * breaks several rules the order of the checks decides which message appears.
 */
#include "RuleAssertions.h"
#include "domain/Court.h"
#include "domain/EventParticipation.h"
#include "domain/Organisation.h"
#include "domain/Player.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;

namespace {

// The baseline must pass validation as it stands, so that a refusal in the table below comes from
// the row's own edit.
Player player()
{
    Player p;
    p.id = "p-1";
    p.firstName = "Ana";
    p.lastName = "Mar";
    p.skillLevel = 6;
    p.gender = Gender::FEMALE;
    return p;
}

} // namespace

TEST(Player, names_are_trimmed_and_the_display_name_joins_them)
{
    Player input = player();
    input.firstName = "  Ana";
    input.lastName = "Mar  ";
    auto valid = validatePlayer(input);
    ASSERT_TRUE(valid.ok());
    EXPECT_EQ(valid->firstName, "Ana");
    EXPECT_EQ(valid->lastName, "Mar");
    // The joined name is clean because it is read from the validated copy; the input still holds
    // the padded parts.
    EXPECT_EQ(valid->displayName(), "Ana Mar");
}

// The first broken rule wins: id, first name, last name, skill level.
TEST(Player, refuses_each_broken_rule_with_its_message)
{
    struct Row
    {
        const char* name;
        void (*breakIt)(Player&);
        const char* message;
    };
    // The skill rows sit just outside the range of 1 to 10, at 0 and 11. The blank last name is a
    // no-break space, so blankness covers Unicode white space as well as ASCII spaces.
    const Row rows[] = {
        {"blank id", [](Player& p) { p.id = "  "; }, "player id must not be blank"},
        {"blank first name",
         [](Player& p) { p.firstName = " "; },
         "player first name must not be blank"},
        {"blank last name",
         [](Player& p) { p.lastName = "\u00A0"; },
         "player last name must not be blank"},
        {"skill 0",
         [](Player& p) { p.skillLevel = 0; },
         "player skill level must be an integer from 1 to 10"},
        {"skill 11",
         [](Player& p) { p.skillLevel = 11; },
         "player skill level must be an integer from 1 to 10"},
        {"first of several",
         [](Player& p) {
             // Breaks two rules at once to pin the order: the name is reported and the skill level
             // of 0 is not.
             p.firstName = "";
             p.skillLevel = 0;
         },
         "player first name must not be blank"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Player input = player();
        row.breakIt(input);
        EXPECT_TRUE(failsWith(validatePlayer(input), row.message));
    }
}

TEST(Court, name_is_trimmed_and_required)
{
    // The fields are filled by position, so reordering the members of the court record would
    // change what these braces mean.
    auto valid = validateCourt({"c-1", " Court 1 ", true, {}, {}});
    ASSERT_TRUE(valid.ok());
    EXPECT_EQ(valid->name, "Court 1");
    EXPECT_TRUE(
        failsWith(validateCourt({"c-1", "  ", true, {}, {}}), "court name must not be blank"));
    EXPECT_TRUE(
        failsWith(validateCourt({" ", "Court 1", true, {}, {}}), "court id must not be blank"));
}

TEST(Organisation, fee_must_be_a_safe_non_negative_amount)
{
    Organisation organisation{"org-1", "  Riverside Club ", Sport::BADMINTON, 1500, true, 10, {}};
    auto valid = validateOrganisation(organisation);
    ASSERT_TRUE(valid.ok());
    EXPECT_EQ(valid->name, "Riverside Club");

    // A fee of zero and an absent fee are both accepted; the range check applies to a fee that is
    // present.
    organisation.defaultEventFeeMinor = 0;
    EXPECT_TRUE(validateOrganisation(organisation).ok());
    organisation.defaultEventFeeMinor = std::nullopt;
    EXPECT_TRUE(validateOrganisation(organisation).ok());

    const char* feeMessage = "The default Event fee must be a non-negative amount.";
    organisation.defaultEventFeeMinor = -1;
    EXPECT_TRUE(failsWith(validateOrganisation(organisation), feeMessage));
    // One above the largest safe integer is refused with the same message as a negative amount.
    organisation.defaultEventFeeMinor = kMaxSafeInteger + 1;
    EXPECT_TRUE(failsWith(validateOrganisation(organisation), feeMessage));

    // The fee goes back to a valid value first, so that the blank name is the one remaining fault.
    organisation.defaultEventFeeMinor = 0;
    organisation.name = " ";
    EXPECT_TRUE(
        failsWith(validateOrganisation(organisation), "Organisation name must not be blank."));
}

TEST(EventParticipation, records_refuse_blank_identifiers)
{
    EXPECT_TRUE(validateEventCourt({"e-1", "c-1", true}).ok());
    EXPECT_TRUE(failsWith(validateEventCourt({"", "c-1", true}), "event id must not be blank"));
    EXPECT_TRUE(failsWith(validateEventCourt({"e-1", " ", true}), "court id must not be blank"));
    EXPECT_TRUE(validateEventPlayerEntry({"e-1", "p-1", std::nullopt}).ok());
    // The organisation of an entry may be absent, as in the accepted case above, but once given it
    // must not be blank. Use nullopt, not an empty text, for a player without one.
    EXPECT_TRUE(failsWith(validateEventPlayerEntry({"e-1", "p-1", " "}),
                          "Organisation id must not be blank."));
    EXPECT_TRUE(failsWith(validateEventPlayerDisposition({"e-1", "", FutureDisposition::GO_AWAY}),
                          "player id must not be blank"));
}
