/*
 * Builds the in-memory help library from article source texts and answers lookups on it. Loading
 * parses each text into a map by id, then takes the articles out in the fixed order, so a missing
 * article and a left-over one both show up as errors. Lookups are linear scans over the ordered
 * articles and hand out pointers into the library, which are good only while that library lives
 * and stays unmoved.
 */
#include "HelpLibrary.h"

#include "ArticleText.h"
#include "HelpTopics.h"
#include "foundation/Assert.h"

#include <algorithm>
#include <array>
#include <map>

namespace qv::help {
namespace {

// A new article needs both a text and an entry here, or `load` fails. The size is spelled out, so
// it has to change with the list: a count that is too large leaves empty ids at the end, which
// `load` reports as missing.
constexpr std::array<std::string_view, 44> kArticleOrder{
    "what-is-quorvel",
    "first-run-setup",
    "login",
    "roles",
    "controller-observer",
    "club-setup-checklist",
    "organisation-settings",
    "club-courts",
    "club-users",
    "club-players",
    "skill-scale",
    "skill-bands",
    "skill-corrections",
    "club-event-profile",
    "timing-settings",
    "general-events",
    "lifecycle-overview",
    "start-first-round",
    "finish-round-now",
    "pause-and-start-now",
    "live-event-settings",
    "continue-event",
    "event-status-controls",
    "check-in-and-payments",
    "away-and-leaving",
    "pairs",
    "player-details",
    "edit-proposals",
    "approve-and-start",
    "matching-advice",
    "matching-overview",
    "matching-rules",
    "matching-relaxation",
    "matching-ranking",
    "matching-fairness",
    "matching-skill",
    "matching-diversity",
    "matching-gender",
    "reports-overview",
    "backups",
    "player-csv-import",
    "event-log",
    "desktop-app",
    "glossary",
};

Error invalid(std::string message)
{
    return Error::of(ErrorCode::INVALID_ARGUMENT, std::move(message));
}

} // namespace

std::span<const std::string_view> articleOrder()
{
    return kArticleOrder;
}

Result<HelpLibrary> HelpLibrary::load(std::span<const EmbeddedArticleText> texts)
{
    // The transparent comparator lets the string_view ids of the order be looked up without
    // building a string for each.
    std::map<std::string, HelpArticle, std::less<>> byId;
    for (const auto& text : texts) {
        auto article = parseArticleText(text.text);
        if (!article)
            return invalid(std::string(text.fileName) + ": " + article.error().message);
        if (!findTopic(article.value().topicId))
            return invalid(std::string(text.fileName) + ": unknown topic \""
                           + article.value().topicId + "\"");
        // Copied first, because the article and its own id are moved into the map, while the
        // duplicate message still needs the id.
        auto id = article.value().id;
        if (!byId.emplace(id, std::move(article.value())).second)
            return invalid("help article \"" + id + "\" appears twice");
    }
    HelpLibrary library;
    for (const auto id : kArticleOrder) {
        const auto found = byId.find(id);
        if (found == byId.end())
            return invalid("help article \"" + std::string(id) + "\" is missing");
        library.m_articles.push_back(std::move(found->second));
        // Taking each placed article out leaves just those that the fixed order does not name.
        byId.erase(found);
    }
    if (!byId.empty())
        return invalid("help article \"" + byId.begin()->first + "\" is not in the article order");
    // Checked once all articles are in place, since one may relate to another that comes later in
    // the order.
    for (const auto& article : library.m_articles)
        for (const auto& related : article.relatedIds)
            if (!library.find(related))
                return invalid("help article \"" + article.id + "\" relates to unknown \"" + related
                               + "\"");
    return library;
}

const HelpLibrary& HelpLibrary::builtIn()
{
    // The first call loads the texts; the language runs this initialisation once even when several
    // threads arrive together.
    static const HelpLibrary library = [] {
        auto loaded = load(embeddedArticleTexts());
        QV_ASSERT_MSG(loaded.ok(), "the built-in help articles must load");
        return std::move(loaded.value());
    }();
    return library;
}

const HelpArticle* HelpLibrary::find(std::string_view id) const
{
    const auto found = std::ranges::find_if(
        m_articles, [id](const HelpArticle& article) { return article.id == id; });
    return found == m_articles.end() ? nullptr : &*found;
}

// Matches the topic itself and not its sub-topics; a topic without articles gives an empty list.
std::vector<const HelpArticle*> HelpLibrary::articlesOfTopic(std::string_view topicId) const
{
    std::vector<const HelpArticle*> result;
    for (const auto& article : m_articles)
        if (article.topicId == topicId)
            result.push_back(&article);
    return result;
}

std::string HelpLibrary::topicPath(const HelpArticle& article) const
{
    std::string path;
    // The root is left out of the path, so an article filed directly under it gets an empty one.
    for (const auto* topic : topicAncestry(article.topicId)) {
        if (topic->id == kRootTopicId)
            continue;
        if (!path.empty())
            path += " › ";
        path += topic->title;
    }
    return path;
}

} // namespace qv::help
