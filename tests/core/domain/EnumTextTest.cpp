/*
 * Pins the text names of the domain's enumerations. One template walks through the values of an
 * enum, turns each into its name and reads it back, then compares the collected names with a
 * literal list. The test below calls it once per enum. Adding, renaming or reordering a value in a
 * listed enum therefore fails here until its list is updated.
 */
#include "domain/Attendance.h"
#include "domain/BoardPlayerState.h"
#include "domain/ClubEventProfile.h"
#include "domain/Event.h"
#include "domain/EventParticipation.h"
#include "domain/EventPayment.h"
#include "domain/EventPlayerPairing.h"
#include "domain/Game.h"
#include "domain/Organisation.h"
#include "domain/Permission.h"
#include "domain/Person.h"
#include "domain/ProposalCheck.h"
#include "domain/ProposedRound.h"
#include "domain/SkillLevel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace qv::domain;

namespace {

// Every value reads back from its own name; the same name in another case or padded is refused.
template <typename E>
void expectExactNames(const std::vector<std::string>& expected)
{
    std::vector<std::string> names;
    // The values come from the enum's own listing, so a newly listed value is picked up without
    // editing this loop.
    for (E value : allEnumValues<E>()) {
        const std::string name(enumName(value));
        names.push_back(name);
        EXPECT_EQ(enumFromName<E>(name), value) << name;
        std::string lower = name;
        // The cast to unsigned char is needed because std::tolower has undefined behaviour for
        // negative values other than EOF, and plain char may be signed.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A name without upper-case letters would equal its lower-case form and rightly read back,
        // so the refusal is expected only when the two differ.
        if (lower != name) {
            EXPECT_FALSE(enumFromName<E>(lower)) << lower;
        }
        EXPECT_FALSE(enumFromName<E>(" " + name)) << name;
    }
    // Compares order and count as well as spelling, because the names were collected in listing
    // order.
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(enumFromName<E>(""));
    EXPECT_FALSE(enumFromName<E>("UNKNOWN"));
}

} // namespace

TEST(EnumText, every_closed_value_set_uses_its_exact_upper_case_names)
{
    // The template argument picks the enum and the list gives its names in listing order. PAUSED
    // and LEFT occur in both attendance enums, which is why reading a name back needs the type.
    expectExactNames<Sport>({"BADMINTON", "TENNIS"});
    expectExactNames<Gender>({"FEMALE", "MALE", "OTHER", "UNSPECIFIED"});
    expectExactNames<Role>({"ADMIN", "OPERATOR"});
    expectExactNames<Permission>(
        {"OPERATE_EVENT", "MANAGE_ORGANISATION", "MANAGE_USERS", "MANAGE_USER_PINS"});
    expectExactNames<EventMode>({"TIMER_BASED", "GAME_BASED"});
    expectExactNames<EventFormat>({"SINGLES", "DOUBLES"});
    expectExactNames<EventStatus>({"DRAFT", "RUNNING", "FINISHED", "CANCELLED"});
    expectExactNames<AttendanceStatus>({"AVAILABLE", "PAUSED", "LEFT"});
    expectExactNames<AttendanceEventType>({"CHECKED_IN", "PAUSED", "RESUMED", "LEFT"});
    expectExactNames<PairingKind>({"KEEP_TOGETHER"});
    expectExactNames<FutureDisposition>({"RETURN_TO_WAITING", "GO_AWAY", "LEAVE_EVENT"});
    expectExactNames<PaymentStatus>({"UNPAID", "PAID"});
    expectExactNames<GameStatus>({"CREATED", "PLAYING", "FINISHED", "CANCELLED"});
    expectExactNames<GameOutcome>({"TEAM_1_WIN", "TEAM_2_WIN"});
    expectExactNames<ProposalSource>({"MATCHING_ENGINE", "MATCHING_ENGINE_ADJUSTED", "MANUAL"});
    expectExactNames<MatchingPolicy>({"BALANCED_CLUB_PLAY"});
    expectExactNames<BoardPlayerStatus>({"WAITING", "PLAYING", "LEAVING", "AWAY", "LEFT"});
    expectExactNames<SkillBand>({"A", "B", "C", "D"});
}

TEST(EnumText, lists_the_allowed_names_for_messages)
{
    // The separator is chosen by the caller and stands only between names, not after the last one.
    EXPECT_EQ(enumNamesJoined<EventFormat>(" or "), "SINGLES or DOUBLES");
    // Labels are display text and separate from the stored names: TIMER_BASED is shown as
    // "Timer-based".
    EXPECT_EQ(eventModeLabel(EventMode::TIMER_BASED), "Timer-based");
    EXPECT_EQ(eventModeLabel(EventMode::GAME_BASED), "Game-based");
}
