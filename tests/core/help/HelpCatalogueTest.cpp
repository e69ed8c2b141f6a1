/*
 * Holds the built-in help to a hand-kept list of articles and to the program's own source text.
 * The library's articles are compared with the list position by position, topics are checked for
 * articles, and names quoted in articles are searched for in the C++ sources read from disk. The
 * last test feeds altered copies of the embedded texts to HelpLibrary::load and expects each
 * alteration to be refused.
 */
#include "help/HelpLibrary.h"
#include "help/HelpTopics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace qv::help;

namespace {

// The parts of an article that the catalogue test compares literally. Summary, questions, keywords
// and section contents are only checked there for being present, so rewording them needs no change
// to this list.
struct ExpectedArticle
{
    const char* id;
    const char* topicId;
    const char* title;
    // Both lists are compared as whole vectors, so the order of headings and of related ids counts
    // too.
    std::vector<std::string> headings;
    std::vector<std::string> relatedIds;
};

// Every article of the help, in its fixed order, with its title, section headings and related
// articles exactly as the help promises them.
const std::vector<ExpectedArticle>& expectedArticles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. An article that is added, removed, moved or renamed needs the same change here,
    // because entries are matched by index rather than by id.
    static const std::vector<ExpectedArticle> articles{
        {"what-is-quorvel",
         "getting-started",
         "What is Quorvel?",
         {"The main parts", "A typical night", "Works offline"},
         {"roles", "club-setup-checklist", "lifecycle-overview", "matching-overview"}},
        {"first-run-setup",
         "getting-started",
         "First-run setup",
         {"What setup asks for", "After setup"},
         {"club-setup-checklist", "roles", "login"}},
        {"login",
         "getting-started",
         "Logging in and out",
         {"Problems logging in"},
         {"club-users", "roles"}},
        {"roles",
         "getting-started",
         "Admin and Operator roles",
         {"Permissions", "Where you see your role"},
         {"controller-observer", "club-users"}},
        {"controller-observer",
         "getting-started",
         "Controller and observer: why some buttons are disabled",
         {"How to tell", "Moving control", "Why"},
         {"roles", "desktop-app"}},
        {"club-setup-checklist",
         "club-setup",
         "Club setup checklist",
         {"In order"},
         {"organisation-settings",
          "club-courts",
          "club-players",
          "club-users",
          "club-event-profile",
          "backups"}},
        {"organisation-settings",
         "organisation",
         "Organisation settings",
         {"Fields", "Fees for club nights"},
         {"club-event-profile", "check-in-and-payments"}},
        {"club-courts",
         "club-courts",
         "Club courts",
         {"Club courts (Admin)", "Courts for one night"},
         {"club-event-profile", "live-event-settings", "matching-rules"}},
        {"club-users",
         "club-users",
         "Users, PINs and deactivation",
         {"Adding a user", "Changing access"},
         {"roles", "login"}},
        {"club-players",
         "club-players",
         "Club players",
         {"Managing players", "Bulk import"},
         {"skill-scale", "skill-bands", "player-details", "player-csv-import"}},
        {"skill-scale",
         "skills",
         "The 1–10 skill level",
         {"What the number is for", "The scale", "Rules"},
         {"skill-bands", "skill-corrections", "matching-skill"}},
        {"skill-bands",
         "skills",
         "Skill bands A, B, C and D",
         {"Mapping", "Where bands appear", "Bands and matching"},
         {"skill-scale", "matching-skill"}},
        {"skill-corrections",
         "skills",
         "Correcting a skill level",
         {"During an Event", "What changes"},
         {"player-details", "skill-scale"}},
        {"club-event-profile",
         "club-event-setup",
         "Event templates",
         {"Fields", "When changes apply"},
         {"timing-settings", "live-event-settings", "club-courts"}},
        {"timing-settings",
         "club-event-setup",
         "Timing: playing, changeover, prepare and lock",
         {"Timeline of one round", "Rules the settings must follow", "Example"},
         {"lifecycle-overview", "club-event-profile", "live-event-settings"}},
        {"general-events",
         "general-events",
         "Events administration and other Event modes",
         {"Event fields", "Which to use"},
         {"club-event-profile", "lifecycle-overview"}},
        {"lifecycle-overview",
         "lifecycle",
         "How a time-based club night runs",
         {"Phases", "Each round", "Ending the night", "When something needs attention"},
         {"timing-settings",
          "start-first-round",
          "finish-round-now",
          "pause-and-start-now",
          "continue-event"}},
        {"start-first-round",
         "lifecycle",
         "Starting the first round",
         {"Choices", "Before you start"},
         {"edit-proposals", "check-in-and-payments", "lifecycle-overview"}},
        {"finish-round-now",
         "lifecycle",
         "Finishing a round early",
         {"When it is shown", "What happens", "No undo"},
         {"edit-proposals", "event-status-controls"}},
        {"pause-and-start-now",
         "lifecycle",
         "Pausing, auto-start and starting early",
         {"Controls", "Not the same"},
         {"lifecycle-overview", "edit-proposals", "live-event-settings"}},
        {"live-event-settings",
         "lifecycle",
         "Changing settings during the night",
         {"Fields", "Fee changes"},
         {"timing-settings", "club-courts", "check-in-and-payments"}},
        {"continue-event",
         "recovery",
         "Continue an interrupted Event",
         {"The questions", "If it still cannot continue"},
         {"event-status-controls", "edit-proposals", "event-log"}},
        {"event-status-controls",
         "recovery",
         "Event Status & Controls",
         {"Common actions", "Technical details"},
         {"continue-event", "event-log"}},
        {"check-in-and-payments",
         "event-players",
         "Checking players in and recording payments",
         {"Checking in", "Payments", "Waiting list order"},
         {"away-and-leaving", "player-details", "reports-overview"}},
        {"away-and-leaving",
         "event-players",
         "Breaks, leaving and returning",
         {"Actions", "Finding the actions", "Effect on proposals"},
         {"check-in-and-payments", "edit-proposals", "pairs"}},
        {"pairs",
         "event-players",
         "Pairing players to play together",
         {"How pairing works in matching"},
         {"matching-rules", "away-and-leaving"}},
        {"player-details",
         "event-players",
         "Correcting a player's details",
         {"What changes"},
         {"skill-corrections", "club-players"}},
        {"edit-proposals",
         "proposals",
         "Editing the next round",
         {"Editing", "While editing", "Approving"},
         {"approve-and-start", "matching-overview", "finish-round-now"}},
        {"approve-and-start",
         "proposals",
         "When the approved round starts",
         {"Choices after a late approval", "Special cases"},
         {"edit-proposals", "pause-and-start-now"}},
        {"matching-advice",
         "proposals",
         "Matching advice and locked-round warnings",
         {"Advice", "Locked-round attention"},
         {"matching-relaxation", "edit-proposals"}},
        {"matching-overview",
         "matching",
         "How matching works: the pipeline",
         {"Inputs", "Steps", "What it never does"},
         {"matching-rules", "matching-ranking", "matching-fairness", "matching-relaxation"}},
        {"matching-rules",
         "matching",
         "Rules and strictness (club defaults)",
         {"Always enforced (ABSOLUTE)", "Club defaults", "Weights"},
         {"matching-relaxation", "matching-ranking", "matching-skill", "matching-gender", "pairs"}},
        {"matching-relaxation",
         "matching",
         "Relaxation: filling courts when rules conflict",
         {"Passes", "What you see", "When no round is possible"},
         {"matching-rules", "matching-advice"}},
        {"matching-ranking",
         "matching",
         "Ranking: how the best game is chosen",
         {"Candidate order", "Round order", "What that means in practice"},
         {"matching-fairness", "matching-skill", "matching-diversity"}},
        {"matching-fairness",
         "matching",
         "Fairness: sharing playing time",
         {"Formula", "Consequences"},
         {"matching-ranking", "matching-overview"}},
        {"matching-skill",
         "matching",
         "How matching balances skill",
         {"Scores", "Example", "Bands"},
         {"skill-bands", "skill-scale", "matching-relaxation"}},
        {"matching-diversity",
         "matching",
         "Variety: partners, opponents, courts and rest",
         {"Diversity", "Other components"},
         {"matching-ranking", "matching-rules"}},
        {"matching-gender",
         "matching",
         "Gender and matching",
         {"Current behaviour"},
         {"matching-rules", "edit-proposals"}},
        {"reports-overview",
         "reports",
         "Reports",
         {"Event Reports", "Across Events"},
         {"check-in-and-payments", "backups"}},
        {"backups",
         "data",
         "Backups and restore",
         {"Backing up", "Restoring"},
         {"player-csv-import", "event-log"}},
        {"player-csv-import",
         "data",
         "Importing and exporting players (CSV)",
         {"Format"},
         {"club-players", "skill-scale"}},
        {"event-log",
         "data",
         "Event logs and diagnostics",
         {"What to send for support", "Limits"},
         {"event-status-controls", "backups"}},
        {"desktop-app",
         "desktop",
         "Browser and desktop app",
         {"Storage", "Notifications"},
         {"backups", "controller-observer"}},
        {"glossary", "glossary", "Glossary", {"Terms"}, {"what-is-quorvel", "matching-overview"}},
    };
    return articles;
}

// Names of screens that are still being built in other branches; the articles already
// describe them under the names those screens will carry.
const std::set<std::string> kNamesOfScreensInProgress{
    "Choose Player CSV",
    "Download Event log",
    "Event log",
    "Export Players CSV",
    "Import Players",
    "Player History",
    "Preview Import",
    "Print report",
    "Record event diagnostics",
    "Save report",
    "View cross-Event history",
};

// Every C++ source of the program except the help's own, concatenated.
std::string programSources()
{
    namespace fs = std::filesystem;
    // The build has to define QUORVEL_SOURCE_DIR as the root of the program's sources. The
    // directory iterator throws if that path does not exist, which fails the test that called
    // this.
    const fs::path root = QUORVEL_SOURCE_DIR;
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto& path = entry.path();
        // Only .cpp and .h files count, so a text that lives in another kind of file is not found.
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h"))
            continue;
        // Files directly in core/help are left out, since a name quoted there would otherwise
        // vouch for itself.
        if (path.parent_path() == root / "core" / "help")
            continue;
        // Binary mode avoids newline translation and, on Windows, a stop at a Ctrl-Z byte, so the
        // whole file is read as stored.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        // An empty file inserts nothing and sets failbit on text, which does no harm: text is new
        // for each file and str() is then empty.
        text << in.rdbuf();
        all += text.str();
        // The newline keeps the end of one file from forming a quoted name together with the start
        // of the next.
        all += '\n';
    }
    return all;
}

} // namespace

TEST(HelpCatalogue, holds_every_article_in_its_fixed_order_with_its_title_and_headings)
{
    const auto& articles = HelpLibrary::builtIn().articles();
    const auto& expected = expectedArticles();
    // ASSERT rather than EXPECT: the loop uses one index for both lists, and a shorter articles
    // list would be read past its end.
    ASSERT_EQ(articles.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& article = articles[i];
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(article.id, expected[i].id);
        EXPECT_EQ(article.topicId, expected[i].topicId);
        // Titles are compared byte for byte, so the en dash in "The 1–10 skill level" must not
        // become a hyphen.
        EXPECT_EQ(article.title, expected[i].title);
        std::vector<std::string> headings;
        for (const auto& section : article.sections)
            headings.push_back(section.heading);
        EXPECT_EQ(headings, expected[i].headings);
        EXPECT_EQ(article.relatedIds, expected[i].relatedIds);
        EXPECT_FALSE(article.summary.empty());
        EXPECT_FALSE(article.questions.empty());
        EXPECT_FALSE(article.keywords.empty());
        // One kind of content is enough for a section. A table counts by its rows, so one with
        // headers alone is still empty.
        for (const auto& section : article.sections)
            EXPECT_FALSE(section.paragraphs.empty() && section.steps.empty()
                         && section.bullets.empty() && section.table.rows.empty())
                << "empty section " << section.heading;
    }
}

TEST(HelpCatalogue, every_topic_with_articles_is_in_the_tree)
{
    // Topic ids that own at least one article directly; the second loop climbs from them to cover
    // the topics above.
    std::set<std::string> topicsWithArticles;
    for (const auto& article : HelpLibrary::builtIn().articles()) {
        // An unknown topic id gives a null pointer, the sign that an article hangs outside the
        // tree.
        EXPECT_NE(findTopic(article.topicId), nullptr) << article.id;
        topicsWithArticles.insert(article.topicId);
    }
    // Every topic leads to an article, directly or through a sub-topic.
    for (const auto& topic : helpTopics()) {
        // A topic is reachable when it lies on the way from the root to some topic with an
        // article. For example, an article in general-events also covers club-event-setup and
        // general, because topicAncestry("general-events") returns all three.
        bool reachable = false;
        for (const auto& id : topicsWithArticles)
            for (const auto* ancestor : topicAncestry(id))
                reachable = reachable || ancestor->id == topic.id;
        EXPECT_TRUE(reachable) << topic.id;
    }
}

TEST(HelpCatalogue, topic_path_names_the_topics_below_the_root)
{
    const auto& library = HelpLibrary::builtIn();
    // The path leaves out the root's title and joins the lower levels with ›. These ids must exist
    // in the library, as the pointer from find is dereferenced at once.
    EXPECT_EQ(library.topicPath(*library.find("club-users")),
              "Club setup (Admin) › Users and PINs");
    EXPECT_EQ(library.topicPath(*library.find("continue-event")),
              "Club Board lifecycle › Interruptions and recovery");
    // A topic directly below the root gives a path of one name and no separator.
    EXPECT_EQ(library.topicPath(*library.find("glossary")), "Glossary");
}

TEST(HelpCatalogue, every_quoted_button_or_screen_name_is_a_text_of_the_program)
{
    const std::string sources = programSources();
    // With no sources read, the names would all look missing; stopping here points at the
    // directory instead.
    ASSERT_FALSE(sources.empty());
    for (const auto& article : HelpLibrary::builtIn().articles())
        for (const auto& name : quotedNames(article)) {
            // An entry in kNamesOfScreensInProgress switches the check off for that name. Once the
            // screen is built its entry can go, and the name is then looked up like the others.
            if (kNamesOfScreensInProgress.contains(name))
                continue;
            // The quotation marks are part of the search, so a name has to be a complete string
            // literal. "Save report" does not satisfy [[Save]], and a text split over two literals
            // or put together at run time is not found.
            EXPECT_NE(sources.find('"' + name + '"'), std::string::npos)
                << article.id << " quotes [[" << name << "]], which no source of the program has";
        }
}

TEST(HelpCatalogue, loading_refuses_missing_duplicate_and_dangling_articles)
{
    // This copy of the embedded texts is the starting point, and each case below alters a copy of
    // its own, so no change carries over to the next.
    std::vector<EmbeddedArticleText> texts(embeddedArticleTexts().begin(),
                                           embeddedArticleTexts().end());
    // The unaltered texts must load first; otherwise the refusals below could have any cause.
    const auto loaded = HelpLibrary::load(texts);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;

    auto missing = texts;
    // Removing a single text is enough for a refusal: a partial set is not loaded.
    missing.pop_back();
    EXPECT_FALSE(HelpLibrary::load(missing).ok());

    auto duplicate = texts;
    duplicate.push_back(texts.front());
    EXPECT_FALSE(HelpLibrary::load(duplicate).ok());

    auto extra = texts;
    // The id extra belongs to no article of the expected list, while its topic, data, is one that
    // exists.
    extra.push_back({"extra.txt", "id: extra\ntopic: data\ntitle: T\nsummary: S\n\n## H\nText.\n"});
    EXPECT_FALSE(HelpLibrary::load(extra).ok());

    auto dangling = texts;
    auto& changed = dangling.front();
    std::string text(changed.text);
    const auto related = text.find("related:");
    // Without a related line the position would be npos, and replace would throw.
    ASSERT_NE(related, std::string::npos);
    // Replaces from "related:" up to but not including the line break, so the following lines stay
    // intact. The new line names nowhere, an id that no article has.
    text.replace(related, text.find('\n', related) - related, "related: nowhere");
    changed.text = text;
    EXPECT_FALSE(HelpLibrary::load(dangling).ok());
}
