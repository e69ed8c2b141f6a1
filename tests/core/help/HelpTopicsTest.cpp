/*
 * Covers the way from a screen's path to the help articles offered there: topicForPath maps the
 * path to a topic id, suggestedArticleIds gives the article ids for that topic, and HelpLibrary
 * turns them into articles. The topic tree itself is checked for its root at the front, valid
 * parents, and parents listed ahead of children.
 */
#include "help/HelpTopics.h"

#include "help/HelpLibrary.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv::help;

namespace {

std::vector<std::string> suggestions(std::string_view path)
{
    std::vector<std::string> titles;
    // Needs each suggested id to exist in the library, as the result of find is dereferenced
    // directly; every_topic_suggests_articles_that_exist checks that.
    for (const auto id : suggestedArticleIds(topicForPath(path)))
        titles.emplace_back(HelpLibrary::builtIn().find(id)->title);
    return titles;
}

} // namespace

TEST(HelpTopics, tree_has_one_root_and_known_parents_listed_before_children)
{
    const auto topics = helpTopics();
    // The count is fixed, so a new topic also needs a change here.
    ASSERT_EQ(topics.size(), 19u);
    EXPECT_EQ(topics.front().id, kRootTopicId);
    EXPECT_TRUE(topics.front().parentId.empty());
    for (std::size_t i = 1; i < topics.size(); ++i) {
        const auto* parent = findTopic(topics[i].parentId);
        ASSERT_NE(parent, nullptr) << topics[i].id;
        // The subtraction gives the parent's index, provided findTopic returns a pointer into the
        // same array that helpTopics() spans. A value below i means the parent comes earlier,
        // which also rules out cycles.
        EXPECT_LT(parent - topics.data(), static_cast<std::ptrdiff_t>(i)) << topics[i].id;
    }
    // The chain runs from the root down and ends with the topic itself.
    const auto chain = topicAncestry("general-events");
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0]->id, "general");
    EXPECT_EQ(chain[1]->id, "club-event-setup");
    EXPECT_EQ(chain[2]->id, "general-events");
}

TEST(HelpTopics, every_path_finds_its_topic_first_row_wins_and_unknown_paths_get_the_root)
{
    // Trailing slashes make no difference, and a longer path may have a topic where its shorter
    // form has none: /admin/players/p1/edit gives club-players, while /admin/players/p1 falls back
    // to the root. A path without its leading slash, such as home, gets the root as well.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/", "getting-started"},
        {"/home", "getting-started"},
        {"/home/", "getting-started"},
        {"/setup", "getting-started"},
        {"/login", "getting-started"},
        {"/club-board/e1", "lifecycle"},
        {"/club-board/e1///", "lifecycle"},
        {"/event/e1/players", "event-players"},
        {"/event/e1/matching", "matching"},
        {"/event/e1/reports", "reports"},
        {"/event/e1/recovery", "recovery"},
        {"/event/e1/board", "general-events"},
        {"/event/e1/courts", "general-events"},
        {"/reports", "reports"},
        {"/reports/players/p1", "reports"},
        {"/diagnostics", "data"},
        {"/admin", "club-setup"},
        {"/admin/players", "club-players"},
        {"/admin/players/new", "club-players"},
        {"/admin/players/p1/edit", "club-players"},
        {"/admin/courts", "club-courts"},
        {"/admin/courts/new", "club-courts"},
        {"/admin/courts/c1/edit", "club-courts"},
        {"/admin/events", "general-events"},
        {"/admin/events/new", "general-events"},
        {"/admin/events/e1/edit", "general-events"},
        {"/admin/users", "club-users"},
        {"/admin/organisation", "organisation"},
        {"/admin/club-event", "club-event-setup"},
        {"/admin/data", "data"},
        // Not in the table: the root topic.
        {"/event/e1", "general"},
        {"/event/e1/overview", "general"},
        {"/club-board", "general"},
        {"/admin/players/p1", "general"},
        {"/nowhere", "general"},
        {"", "general"},
        {"home", "general"},
    };
    for (const auto& [path, topic] : cases)
        EXPECT_EQ(topicForPath(path), topic) << path;
}

TEST(HelpTopics, every_topic_suggests_articles_that_exist)
{
    const auto& library = HelpLibrary::builtIn();
    for (const auto& topic : helpTopics()) {
        const auto ids = suggestedArticleIds(topic.id);
        // This also holds for topics without a list of their own, which share the root's.
        EXPECT_FALSE(ids.empty()) << topic.id;
        for (const auto id : ids)
            EXPECT_NE(library.find(id), nullptr) << topic.id << " suggests " << id;
    }
    // Topics without their own list use the root's.
    EXPECT_EQ(suggestedArticleIds("skills").data(), suggestedArticleIds("general").data());
}

TEST(HelpTopics, for_this_screen_lists_the_screens_articles)
{
    EXPECT_EQ(
        suggestions("/admin/users"),
        (std::vector<std::string>{"Users, PINs and deactivation", "Admin and Operator roles"}));
    // An unknown path resolves to the root topic, so these are the root's own suggestions.
    EXPECT_EQ(
        suggestions("/no/such/screen"),
        (std::vector<std::string>{"What is Quorvel?", "Glossary", "Admin and Operator roles"}));
    // Only the first suggestion is fixed here; the rest of the list may change.
    EXPECT_EQ(suggestions("/club-board/e1").front(), "How a time-based club night runs");
    EXPECT_EQ(suggestions("/admin/data"),
              (std::vector<std::string>{"Backups and restore", "Event logs and diagnostics"}));
}
