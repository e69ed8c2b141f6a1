#pragma once

#include "HelpArticle.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::help {

// The words of a text for help search: lower-cased, split at every run of characters that are
// neither letters nor digits, without empty pieces ("Skill-level 1–10" -> skill, level, 1, 10).
std::vector<std::string> helpTokens(std::string_view text);

struct HelpSearchResult
{
    const HelpArticle* article = nullptr;
    double score = 0;
};

// Search over articles (a library's, in their fixed order). A field matches when every query word
// begins some word of the field; an article scores 8 for its title, 5 for any question, 4 for its
// keywords, 2 for its summary and 1 for its body, plus 0.5 when it belongs to the current screen's
// topic. Results run by score, then the articles' fixed order; a query without words finds nothing.
class HelpSearch final
{
public:
    // The articles must outlive the search.
    explicit HelpSearch(std::span<const HelpArticle> articles);

    [[nodiscard]] std::vector<HelpSearchResult> search(std::string_view query,
                                                       std::string_view currentTopicId) const;

private:
    struct Indexed
    {
        const HelpArticle* article;
        std::vector<std::string> title;
        std::vector<std::vector<std::string>> questions;
        std::vector<std::string> keywords;
        std::vector<std::string> summary;
        std::vector<std::string> body;
    };
    std::vector<Indexed> m_articles;
};

} // namespace qv::help
