/*
 * Checks how help queries are split into words, scored and ranked. Small hand-made articles fix
 * the exact scores, while the built-in articles check that everyday queries put the intended
 * article first. The tests read hits in the order search returns them, best first.
 */
#include "help/HelpSearch.h"

#include "help/HelpLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::help;

namespace {

// Fills HelpArticle by position, so the arguments must follow the order of its fields. The body
// becomes the only paragraph of one section.
HelpArticle article(std::string id,
                    std::string topic,
                    std::string title,
                    std::string summary,
                    std::vector<std::string> questions,
                    std::vector<std::string> keywords,
                    std::string body)
{
    HelpArticle result{std::move(id),
                       std::move(topic),
                       std::move(title),
                       std::move(summary),
                       std::move(questions),
                       std::move(keywords),
                       {},
                       {}};
    result.sections.push_back({"Section", {std::move(body)}, {}, {}, {}});
    return result;
}

std::vector<std::pair<std::string, double>>
scores(const HelpSearch& search, std::string_view query, std::string_view topic = {})
{
    std::vector<std::pair<std::string, double>> result;
    // The order is kept as search returned it, so comparing the result checks ranking as well as
    // scores.
    for (const auto& hit : search.search(query, topic))
        result.emplace_back(hit.article->id, hit.score);
    return result;
}

} // namespace

TEST(HelpSearch, tokens_are_lower_case_runs_of_letters_and_digits)
{
    // Hyphen, en dash, comma and curly quotes all end a token, so "1–10" gives "1" and "10".
    EXPECT_EQ(helpTokens("Skill-level 1–10, “Club Board”!"),
              (std::vector<std::string>{"skill", "level", "1", "10", "club", "board"}));
    // Lower-casing reaches beyond ASCII: É and Ä are changed too.
    EXPECT_EQ(helpTokens("ÉTÉ Ärger"), (std::vector<std::string>{"été", "ärger"}));
    EXPECT_TRUE(helpTokens(" ?!… ").empty());
}

TEST(HelpSearch, each_field_adds_its_weight_and_the_current_topic_half_a_point)
{
    const std::vector<HelpArticle> articles{
        article("body", "a", "Other", "Nothing.", {}, {}, "Mentions the skill level."),
        article("all",
                "b",
                "Skill levels",
                "About skill levels.",
                {"What is a skill level?"},
                {"skill", "level"},
                "The skill level."),
        article("keywords", "a", "Other", "Nothing.", {}, {"levels of skill"}, "Nothing."),
    };
    const HelpSearch search(articles);
    // The article "all" matches in five fields, 8 + 5 + 4 + 2 + 1 = 20, with its two query words
    // found in separate keywords. The article "keywords" scores 4 although its words stand in the
    // other order, and "body" scores 1.
    EXPECT_EQ(scores(search, "skil lev"),
              (std::vector<std::pair<std::string, double>>{
                  {"all", 8 + 5 + 4 + 2 + 1}, {"keywords", 4}, {"body", 1}}));
    // Half a point for the current screen's topic.
    EXPECT_EQ(scores(search, "level", "a"),
              (std::vector<std::pair<std::string, double>>{
                  {"all", 20}, {"keywords", 4.5}, {"body", 1.5}}));
    // Every word must begin some word of one and the same field.
    EXPECT_TRUE(scores(search, "skill nothing").empty());
    // "kill" occurs inside "skill" but starts no word.
    EXPECT_TRUE(scores(search, "kill").empty());
    // A query without tokens finds nothing rather than everything.
    EXPECT_TRUE(scores(search, "  ?! ").empty());
}

TEST(HelpSearch, finds_the_expected_article_first)
{
    // These rankings depend on the wording of the real articles, so editing one can change which
    // comes first.
    const HelpSearch search(HelpLibrary::builtIn().articles());
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"pause", "pause-and-start-now"},
        {"backup", "backups"},
        {"visitor", "check-in-and-payments"},
        {"pin", "club-users"},
        {"skil lev", "skill-scale"},
        {"restore", "backups"},
        {"observer", "controller-observer"},
        {"csv", "player-csv-import"},
        {"fairness", "matching-fairness"},
        {"changeover", "timing-settings"},
        {"break", "away-and-leaving"},
        {"gender", "matching-gender"},
        {"check in", "check-in-and-payments"},
        {"forgot pin", "login"},
        {"event log", "event-log"},
        {"finish round", "finish-round-now"},
        {"pair", "pairs"},
        {"template", "club-event-profile"},
        {"swap", "edit-proposals"},
        {"empty court", "matching-relaxation"},
    };
    for (const auto& [query, expected] : cases) {
        // general is the root topic's id, and no article in the catalogue's list is filed under it
        // directly.
        const auto results = search.search(query, "general");
        ASSERT_FALSE(results.empty()) << query;
        EXPECT_EQ(results.front().article->id, expected) << query;
    }
}

TEST(HelpSearch, title_match_beats_articles_that_only_mention_the_word)
{
    const auto& library = HelpLibrary::builtIn();
    const HelpSearch search(library.articles());
    // The current topic is lifecycle, not the winner's own club-users, so the winner has to lead
    // from outside the current topic.
    const auto results = search.search("pin", "lifecycle");
    // At least two hits are needed, or the loop below would compare nothing.
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results.front().article->id, "club-users");
    EXPECT_GE(results.front().score, 8);
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_LT(results[i].score, results.front().score) << results[i].article->id;
}
