/*
 * Pins how skill levels are banded, validated, parsed from text and turned into a hint. Levels run
 * from 1 to 10, and the cases sit on and just outside those limits. Text that is no valid level
 * gives an empty parse and a range hint instead of a band.
 */
#include "domain/SkillLevel.h"

#include "RuleAssertions.h"

#include <gtest/gtest.h>

using namespace qv::domain;
using qv::domain::testing::failsWith;

// 8 and above is A, 6 and above B, 3 and above C, otherwise D.
TEST(SkillLevel, every_level_maps_to_its_band)
{
    // Level n sits at index n - 1: level 3 reads index 2, the first C, and level 8 reads index 7,
    // the first A.
    const SkillBand expected[] = {SkillBand::D,
                                  SkillBand::D,
                                  SkillBand::C,
                                  SkillBand::C,
                                  SkillBand::C,
                                  SkillBand::B,
                                  SkillBand::B,
                                  SkillBand::A,
                                  SkillBand::A,
                                  SkillBand::A};
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(skillBand(level), expected[level - 1]);
    }
}

TEST(SkillLevel, only_whole_levels_from_one_to_ten_are_valid)
{
    const char* message = "player skill level must be an integer from 1 to 10";
    EXPECT_EQ(*requireSkillLevel(1), 1);
    EXPECT_EQ(*requireSkillLevel(10), 10);
    EXPECT_TRUE(failsWith(requireSkillLevel(0), message));
    EXPECT_TRUE(failsWith(requireSkillLevel(11), message));
    EXPECT_TRUE(failsWith(requireSkillLevel(-3), message));

    // Surrounding spaces are ignored, but a fraction is refused, not rounded.
    EXPECT_EQ(parseSkillLevel(" 7 "), 7);
    EXPECT_FALSE(parseSkillLevel("6.5"));
    EXPECT_FALSE(parseSkillLevel("0"));
    EXPECT_FALSE(parseSkillLevel("11"));
    EXPECT_FALSE(parseSkillLevel("-1"));
    EXPECT_FALSE(parseSkillLevel(""));
}

TEST(SkillLevel, hint_names_band_and_description_or_the_range)
{
    EXPECT_EQ(skillHint("7"),
              "Band B \u00B7 Solid intermediate; consistent clears and drops, understands doubles "
              "rotation");
    EXPECT_EQ(skillHint("10"),
              "Band A \u00B7 Competitive or representative player; strong at every shot, "
              "tactically sharp");
    EXPECT_EQ(skillHint("1"), "Band D \u00B7 New to the sport");
    // The empty field gets the same range hint as wrong input, so the hint never fails.
    for (const char* text : {"", "0", "11", "6.5", "abc"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(skillHint(text), "Whole number from 1 (new) to 10 (strongest)");
    }
}
