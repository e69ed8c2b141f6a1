/*
 * Checks how players are ranked and capped into a pool, and how candidates are then drawn from
 * pool positions. poolIds returns ids in pool order, so the expected lists test the ranking as
 * well as the membership. The numbered nights give rank n the id with the same number, which lets
 * ranks write an expected pool as inclusive ranges. The last test needs no night, because
 * buildCandidates works on positions alone.
 */
#include "matching/engine/CandidatePool.h"

#include "NightBuilder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

using namespace qv::matching;
using namespace qv::matching::testing;

namespace {

// Thirty players ranked r01 (most owed) to r30: nobody has played, so they rank by how long
// they have waited.
NightBuilder rankedNight(std::size_t count = 30)
{
    NightBuilder night;
    night.at(kEvening + 60 * kMinute);
    // At minute 60, r01 has waited 59 minutes and r30 has waited 30. Zero-padded ids keep id order
    // equal to rank order.
    for (std::size_t rank = 1; rank <= count; ++rank)
        night.player(fmt::format("r{:02}", rank),
                     5,
                     Gender::UNSPECIFIED,
                     kEvening + static_cast<Instant>(rank) * kMinute);
    return night;
}

std::vector<std::string> poolIds(const EngineSnapshot& snapshot, std::size_t maximum = 24)
{
    const EngineContext context(snapshot, 1800);
    const auto pool = selectPool(context, eligiblePlayers(context), maximum);
    std::vector<std::string> ids;
    for (const auto index : pool)
        ids.push_back(context.player(index).id);
    return ids;
}

std::vector<std::string> ranks(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<std::string> ids;
    for (const auto& [from, to] : ranges) {
        for (int rank = from; rank <= to; ++rank)
            ids.push_back(fmt::format("r{:02}", rank));
    }
    return ids;
}

} // namespace

TEST(CandidatePool, takes_the_most_owed_players_up_to_the_cap)
{
    EXPECT_EQ(poolIds(rankedNight().build()), ranks({{1, 24}}));
}

TEST(CandidatePool, a_pair_enters_whole_when_its_better_partner_is_reached)
{
    auto night = rankedNight();
    night.keepTogether("r29", "r20");
    // Reaching r20 brings in r29 too, so 19 + 2 = 21 places are taken and only r21 to r23 still
    // fit.
    EXPECT_EQ(poolIds(night.build()), ranks({{1, 23}, {29, 29}}));
}

TEST(CandidatePool, a_late_pair_pushes_out_the_lowest_ranked_single_players)
{
    auto night = rankedNight();
    night.keepTogether("r26", "r27");
    // The pair needs two of the 24 places, so r23 and r24 miss out, and so does r25, although all
    // three outrank both partners.
    EXPECT_EQ(poolIds(night.build()), ranks({{1, 22}, {26, 27}}));
}

TEST(CandidatePool, a_bound_group_larger_than_the_pool_never_enters)
{
    auto night = rankedNight(6);
    // r01 requires r02, r02 requires r03, and r03 is paired with r04: a group of four.
    night.find("r01").relationships = {{"r02", RelationshipRequirement::REQUIRED, {}}};
    // The link is declared by r03, and r02 declares nothing, so a requirement has to bind from
    // both ends.
    night.find("r03").relationships = {{"r02", RelationshipRequirement::REQUIRED, {}}};
    night.keepTogether("r03", "r04");
    // A cap of 3 skips the four whole and leaves one place empty; a cap of 4 is filled by them
    // exactly.
    EXPECT_EQ(poolIds(night.build(), 3), ranks({{5, 6}}));
    EXPECT_EQ(poolIds(night.build(), 4), ranks({{1, 4}}));
}

TEST(CandidatePool, ranks_by_debt_then_waiting_then_streak_then_id)
{
    NightBuilder night;
    night.at(kEvening + 60 * kMinute);
    night.player("late", 5, Gender::UNSPECIFIED, kEvening + 50 * kMinute);
    night.player("busy", 5);
    night.player("owed", 5, Gender::UNSPECIFIED, kEvening + 30 * kMinute);
    night.player("b-rested", 5, Gender::UNSPECIFIED, kEvening + 50 * kMinute);
    night.player("a-streak", 5, Gender::UNSPECIFIED, kEvening + 50 * kMinute);
    night.player("c-rested", 5, Gender::UNSPECIFIED, kEvening + 50 * kMinute);
    night.find("busy").session.playingSeconds = 1800;
    // Four players have waited ten minutes. The streak puts this one behind the other three,
    // although its id sorts first.
    night.find("a-streak").session.consecutiveGames = 1;
    // "owed" arrived 30 minutes ago and has not played while the others shared 30 minutes.
    EXPECT_EQ(
        poolIds(night.build()),
        (std::vector<std::string>{"owed", "b-rested", "c-rested", "late", "a-streak", "busy"}));
}

TEST(CandidatePool, leaves_out_a_player_whose_partner_is_away)
{
    NightBuilder night;
    night.players(6);
    night.find("p02").status = PlayerStatus::PAUSED;
    night.find("p05").status = PlayerStatus::PLAYING;
    // p01 has a paused partner and p03 one who is not in the night, so both are left out although
    // they are free themselves.
    night.keepTogether("p01", "p02").keepTogether("p03", "ghost").keepTogether("p04", "p06");
    const auto snapshot = night.build();
    const EngineContext context(snapshot, 1800);
    const auto eligible = eligiblePlayers(context);
    ASSERT_EQ(eligible.size(), 2u);
    EXPECT_EQ(context.player(eligible[0]).id, "p04");
    EXPECT_EQ(context.player(eligible[1]).id, "p06");
}

TEST(CandidatePool, draws_every_pair_or_every_four_with_three_splits)
{
    // 24 * 23 / 2 = 276 pairs. 10,626 groups of four times three splits give 31,878, so the last
    // group index is 10,625.
    EXPECT_EQ(buildCandidates(24, MatchFormat::SINGLES).size(), 276u);
    const auto doubles = buildCandidates(24, MatchFormat::DOUBLES);
    EXPECT_EQ(doubles.size(), 31'878u);
    EXPECT_EQ(doubles.back().group, 10'625u);

    const auto five = buildCandidates(5, MatchFormat::DOUBLES);
    ASSERT_EQ(five.size(), 15u);
    // Lexicographic by pool position; the three splits list team 1, then team 2.
    const std::array<std::uint8_t, 4> expected[] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(five[i].places, expected[i]);
    EXPECT_EQ(five[3].places, (std::array<std::uint8_t, 4>{0, 1, 2, 4}));
    EXPECT_EQ(five[14].places, (std::array<std::uint8_t, 4>{1, 4, 2, 3}));
    // Bit n stands for pool position n: positions 1 to 4 are set and bit 0 stays clear.
    EXPECT_EQ(five[14].members, 0b11110u);
}
