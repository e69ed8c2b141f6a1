#include "services/administration/PlayerSearch.h"

#include "services/text/TextFolding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using services::PlayerSortKey;

namespace {

domain::Player player(std::string first, std::string last, int skill = 5, bool active = true)
{
    domain::Player p;
    p.id = first + "-" + last;
    p.firstName = std::move(first);
    p.lastName = std::move(last);
    p.skillLevel = skill;
    p.active = active;
    return p;
}

std::vector<std::string> names(const std::vector<domain::Player>& club,
                               const std::string& query,
                               PlayerSortKey key = PlayerSortKey::ADDED_ASC)
{
    std::vector<std::string> found;
    for (const auto& p : services::searchPlayerList(club, query, key, "en-NZ"))
        found.push_back(p.displayName());
    return found;
}

using Names = std::vector<std::string>;

TEST(TextFolding, ignores_case_accents_and_compatibility_forms)
{
    EXPECT_EQ(services::foldForSearch("  José  "), u"jose");
    EXPECT_EQ(services::foldForSearch("ZOË"), u"zoe");
    EXPECT_EQ(services::foldForSearch("\uFB01ona"), u"fiona"); // the "fi" ligature
    EXPECT_EQ(services::foldForSearch("İlkay"), u"ilkay");
    EXPECT_EQ(services::foldForSearch("\u00a0\u3000"), u"");
    // Marks outside the combining diacritics block stay (they are part of the letter).
    EXPECT_EQ(services::foldForSearch("\u0915\u093f"), u"\u0915\u093f");

    const std::vector<std::u16string> tokens{u"mary", u"jane", u"o", u"neil", u"2"};
    EXPECT_EQ(services::searchTokens("Mary-Jane  O'Neil #2"), tokens);
    EXPECT_TRUE(services::searchTokens(" -- ").empty());
}

TEST(PlayerSearch, token_scores_follow_the_matching_rules)
{
    const struct
    {
        const char16_t* query;
        const char16_t* name;
        std::optional<double> score;
    } rows[] = {
        {u"jon", u"jon", 0.0},
        {u"jon", u"jonathan", 1.0},              // at position 0
        {u"than", u"jonathan", 1.0 + 4.0 / 8.0}, // at position 4 of 8
        {u"jno", u"jon", 11.0},                  // one swap of neighbours
        {u"jx", u"jon", std::nullopt},           // too short for typo matching
        {u"jonh", u"jonathan", 11.0},            // 4 characters: one edit allowed
        {u"jnhn", u"jonathan", std::nullopt},    // two edits needed, one allowed
        {u"mcdonlad", u"mcdonald", 11.0},        // 8 characters: two edits allowed
        {u"mcdnlad", u"mcdonald", 12.0},
        {u"christofer", u"christopher", 12.0}, // 10 characters: three edits allowed
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(services::toUtf8(row.query));
        EXPECT_EQ(services::tokenMatchScore(row.query, row.name), row.score);
    }
    // Positions and lengths count UTF-16 code units: the emoji takes two.
    EXPECT_EQ(services::tokenMatchScore(u"ab", u"\U0001F3F8ab"), 1.0 + 2.0 / 4.0);
}

TEST(PlayerSearch, finds_names_whatever_the_case_and_accents)
{
    const std::vector<domain::Player> club{player("José", "Ramírez"),
                                           player("Zoë", "Walsh"),
                                           player("Jonathan", "Lee"),
                                           player("Jon", "Snow"),
                                           player("Ana", "Martin"),
                                           player("Ana", "Lopez"),
                                           player("Mara", "Smith")};
    EXPECT_EQ(names(club, "jose"), (Names{"José Ramírez"}));
    EXPECT_EQ(names(club, "RAMIREZ"), (Names{"José Ramírez"}));
    EXPECT_EQ(names(club, "zoe"), (Names{"Zoë Walsh"}));
    // Jon is equal (0), Jonathan starts with it (1), José is one edit away (11).
    EXPECT_EQ(names(club, "jon"), (Names{"Jon Snow", "Jonathan Lee", "José Ramírez"}));
    EXPECT_TRUE(names(club, "jx").empty());
    // Every word must match some name word: Ana Lopez has nothing like "mar". Mara Smith
    // matches "ana" with one edit ("ara"), so she follows at 12.
    EXPECT_EQ(names(club, "ana mar"), (Names{"Ana Martin", "Mara Smith"}));
    // Equal relevance falls back to the sort key; Ramírez holds "mir", one edit from "mar".
    EXPECT_EQ(names(club, "mar"), (Names{"Ana Martin", "Mara Smith", "José Ramírez"}));
    EXPECT_EQ(names(club, "mar", PlayerSortKey::NAME_DESC),
              (Names{"Mara Smith", "Ana Martin", "José Ramírez"}));
}

TEST(PlayerSearch, empty_queries_keep_everyone_in_the_chosen_order)
{
    const std::vector<domain::Player> club{player("Zed", "Young", 3, false),
                                           player("Émile", "Brown", 9),
                                           player("ben", "Ng", 6),
                                           player("Amy", "Brown", 9)};
    EXPECT_EQ(names(club, "   "), (Names{"Zed Young", "Émile Brown", "ben Ng", "Amy Brown"}));
    // Punctuation alone gives no words: everyone matches.
    EXPECT_EQ(names(club, "-", PlayerSortKey::ADDED_DESC),
              (Names{"Amy Brown", "ben Ng", "Émile Brown", "Zed Young"}));
    // The locale's order, not the code units' (which would put "Zed" before "ben" and "Émile").
    EXPECT_EQ(names(club, "", PlayerSortKey::NAME_ASC),
              (Names{"Amy Brown", "ben Ng", "Émile Brown", "Zed Young"}));
    EXPECT_EQ(names(club, "", PlayerSortKey::NAME_DESC),
              (Names{"Zed Young", "Émile Brown", "ben Ng", "Amy Brown"}));
    EXPECT_EQ(names(club, "", PlayerSortKey::SKILL_DESC),
              (Names{"Émile Brown", "Amy Brown", "ben Ng", "Zed Young"}));
    EXPECT_EQ(names(club, "", PlayerSortKey::SKILL_ASC),
              (Names{"Zed Young", "ben Ng", "Émile Brown", "Amy Brown"}));
    EXPECT_EQ(names(club, "", PlayerSortKey::STATUS_ACTIVE),
              (Names{"Émile Brown", "ben Ng", "Amy Brown", "Zed Young"}));
}

TEST(PlayerSearch, equal_names_keep_creation_order_and_positions)
{
    const std::vector<domain::Player> club{
        player("Sam", "Lee"), player("Ann", "Kay"), player("Sam", "Lee"), player("Sam", "Leeds")};
    const auto matches =
        services::searchPlayers(club, "sam lee", PlayerSortKey::NAME_DESC, "en-NZ");
    ASSERT_EQ(matches.size(), 3U);
    // "lee" equals Lee (0) but only starts Leeds (1); the two equal players stay in order.
    EXPECT_EQ(matches[0].index, 0U);
    EXPECT_EQ(matches[1].index, 2U);
    EXPECT_EQ(matches[2].index, 3U);
    EXPECT_EQ(matches[0].relevance, 0.0);
    EXPECT_EQ(matches[2].relevance, 1.0);
}

TEST(PlayerSearch, sort_keys_have_their_labels)
{
    EXPECT_EQ(services::playerSortLabel(PlayerSortKey::ADDED_ASC), "Added: oldest first");
    EXPECT_EQ(services::playerSortLabel(PlayerSortKey::NAME_ASC), "Name: A\u2013Z");
    EXPECT_EQ(services::playerSortLabel(PlayerSortKey::STATUS_ACTIVE), "Status: active first");
    EXPECT_EQ(domain::enumFromName<PlayerSortKey>("SKILL_DESC"), PlayerSortKey::SKILL_DESC);
}

} // namespace
