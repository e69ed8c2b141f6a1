#include "runtime/matching/MatchingEmphasis.h"

#include <gtest/gtest.h>

using namespace qv;
using matching::MatchingPolicy;

TEST(MatchingEmphasis, a_choice_is_kept_per_template_and_per_event_and_defaults_to_balance)
{
    platform::InMemoryKeyValueStore preferences;
    runtime::MatchingEmphasis emphasis(preferences);
    EXPECT_EQ(emphasis.forTemplate("t-1"), MatchingPolicy::BALANCED_CLUB_PLAY);

    emphasis.setForTemplate("t-1", MatchingPolicy::VARIED_CLUB_PLAY);
    EXPECT_EQ(emphasis.forTemplate("t-1"), MatchingPolicy::VARIED_CLUB_PLAY);
    // Templates and events are kept apart even when their ids collide.
    EXPECT_EQ(emphasis.forEvent("t-1"), MatchingPolicy::BALANCED_CLUB_PLAY);
    emphasis.setForEvent("e-1", MatchingPolicy::VARIED_CLUB_PLAY);
    EXPECT_EQ(emphasis.forEvent("e-1"), MatchingPolicy::VARIED_CLUB_PLAY);

    // Going back to the default leaves nothing stored.
    emphasis.setForTemplate("t-1", MatchingPolicy::BALANCED_CLUB_PLAY);
    EXPECT_EQ(emphasis.forTemplate("t-1"), MatchingPolicy::BALANCED_CLUB_PLAY);
    EXPECT_FALSE(preferences.get("matchingEmphasis.template.t-1"));

    // A value this version does not know (edited by hand, written by a newer one) is the default.
    preferences.set("matchingEmphasis.event.e-2", "SOMETHING_NEWER");
    EXPECT_EQ(emphasis.forEvent("e-2"), MatchingPolicy::BALANCED_CLUB_PLAY);
    EXPECT_EQ(runtime::emphasisLabel(MatchingPolicy::VARIED_CLUB_PLAY), "Partner variety");
}
