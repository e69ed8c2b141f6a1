/*
 * Ranks help articles against a typed query by matching word beginnings. The constructor splits
 * each article's fields into words once, and `search` splits the query with the same `helpTokens`,
 * so case and punctuation do not affect a match. The index and the results point at the caller's
 * articles and copy none of them.
 */
#include "HelpSearch.h"

#include <algorithm>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qv::help {
namespace {

bool isLetterOrDigit(UChar32 c)
{
    // The macro turns the character's general category into one bit, which is tested against all
    // letter and all number categories at once.
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

void appendUtf8(std::string& out, UChar32 c)
{
    char buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, c, error);
    if (!error)
        out.append(buffer, static_cast<std::size_t>(length));
}

// Every query word begins some word of the field.
bool fieldMatches(const std::vector<std::string>& query, const std::vector<std::string>& field)
{
    return std::ranges::all_of(query, [&field](const std::string& word) {
        return std::ranges::any_of(
            field, [&word](const std::string& token) { return token.starts_with(word); });
    });
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words) {
        if (!text.empty())
            text += ' ';
        text += word;
    }
    return text;
}

} // namespace

std::vector<std::string> helpTokens(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string current;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        UChar32 c = 0;
        // Moves `at` past one whole character; an ill-formed sequence gives a negative `c`, which
        // then ends a word like any separator.
        U8_NEXT(data, at, length, c);
        if (c >= 0 && isLetterOrDigit(c)) {
            appendUtf8(current, u_tolower(c));
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    }
    // Keeps the last word when the text ends without a separator after it.
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

HelpSearch::HelpSearch(std::span<const HelpArticle> articles)
{
    for (const auto& article : articles) {
        // The values follow the member order of `Indexed`; questions start empty because each one
        // is split on its own below.
        Indexed indexed{&article,
                        helpTokens(plainHelpText(article.title)),
                        {},
                        helpTokens(joined(article.keywords)),
                        helpTokens(plainHelpText(article.summary)),
                        helpTokens(articleBody(article))};
        for (const auto& question : article.questions)
            indexed.questions.push_back(helpTokens(question));
        m_articles.push_back(std::move(indexed));
    }
}

std::vector<HelpSearchResult> HelpSearch::search(std::string_view query,
                                                 std::string_view currentTopicId) const
{
    const auto words = helpTokens(query);
    if (words.empty())
        return {};
    std::vector<HelpSearchResult> results;
    for (const auto& indexed : m_articles) {
        double score = 0;
        if (fieldMatches(words, indexed.title))
            score += 8;
        // One question has to match all the words by itself, and several matching questions still
        // add 5 just once.
        if (std::ranges::any_of(indexed.questions, [&words](const auto& question) {
                return fieldMatches(words, question);
            }))
            score += 5;
        if (fieldMatches(words, indexed.keywords))
            score += 4;
        if (fieldMatches(words, indexed.summary))
            score += 2;
        if (fieldMatches(words, indexed.body))
            score += 1;
        if (score == 0)
            continue;
        // Added after the zero test, so the topic alone brings no article in. Field scores are
        // whole numbers, so the half point only decides between equal ones: 3.5 stays below 4.
        if (indexed.article->topicId == currentTopicId)
            score += 0.5;
        results.push_back({indexed.article, score});
    }
    // Articles are indexed in their fixed order, so a stable sort keeps it among equal scores.
    std::ranges::stable_sort(results, [](const HelpSearchResult& a, const HelpSearchResult& b) {
        return a.score > b.score;
    });
    return results;
}

} // namespace qv::help
