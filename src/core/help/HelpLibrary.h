#pragma once

#include "HelpArticle.h"
#include "foundation/Result.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::help {

// The source texts compiled into the program, one per article file.
struct EmbeddedArticleText
{
    std::string_view fileName;
    std::string_view text;
};
std::span<const EmbeddedArticleText> embeddedArticleTexts();

// Every article id, in the fixed order articles are listed, searched and tied in.
std::span<const std::string_view> articleOrder();

// The articles of the help, held in memory in their fixed order.
class HelpLibrary final
{
public:
    // Reads the texts; every article of `articleOrder()` must be there exactly once, with a
    // known topic and related ids that exist.
    static Result<HelpLibrary> load(std::span<const EmbeddedArticleText> texts);
    // The articles compiled into the program (loaded once; a broken text is a bug).
    static const HelpLibrary& builtIn();

    [[nodiscard]] const std::vector<HelpArticle>& articles() const { return m_articles; }
    [[nodiscard]] const HelpArticle* find(std::string_view id) const;
    // The articles of one topic, in the fixed order.
    [[nodiscard]] std::vector<const HelpArticle*> articlesOfTopic(std::string_view topicId) const;
    // "Club setup (Admin) › Users and PINs": the titles of the article's topic and its
    // ancestors below the root, from the top down.
    [[nodiscard]] std::string topicPath(const HelpArticle& article) const;

private:
    std::vector<HelpArticle> m_articles;
};

} // namespace qv::help
