/*
 * Flattens an article into the plain text that search reads, and handles the [[name]] marks inside
 * texts. Two scanners look for an open mark and the next close mark after it: one drops the marks
 * and keeps the names, the other collects the names. Both treat an open mark that is not closed as
 * ordinary text.
 */
#include "HelpArticle.h"

namespace qv::help {
namespace {

constexpr std::string_view kOpen = "[[";
constexpr std::string_view kClose = "]]";

void append(std::string& out, const std::string& text)
{
    // An empty text adds nothing, not even the separating blank, so empty cells leave no double
    // blanks behind.
    if (text.empty())
        return;
    if (!out.empty())
        out += ' ';
    out += text;
}

} // namespace

std::string articleBody(const HelpArticle& article)
{
    std::string body;
    for (const auto& section : article.sections) {
        append(body, section.heading);
        for (const auto* list : {&section.paragraphs, &section.steps, &section.bullets})
            for (const auto& text : *list)
                append(body, text);
        for (const auto& header : section.table.headers)
            append(body, header);
        for (const auto& row : section.table.rows)
            for (const auto& cell : row)
                append(body, cell);
    }
    return plainHelpText(body);
}

std::string plainHelpText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const auto open = text.find(kOpen, position);
        // Without an open mark, `close` takes over its npos, so the one test below covers both a
        // missing open and a missing close mark.
        const auto close = open == std::string::npos ? open : text.find(kClose, open);
        if (close == std::string::npos) {
            out.append(text, position);
            break;
        }
        // For "Press [[Save]] now", open is 6 and close is 12: "Press " is copied, then the 12 - 6
        // - 2 = 4 characters from 8 on, and the scan resumes at 14.
        out.append(text, position, open - position);
        out.append(text, open + kOpen.size(), close - open - kOpen.size());
        position = close + kClose.size();
    }
    return out;
}

std::vector<std::string> quotedNames(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t position = 0;
    while (true) {
        const auto open = text.find(kOpen, position);
        if (open == std::string::npos)
            break;
        const auto close = text.find(kClose, open);
        if (close == std::string::npos)
            break;
        names.push_back(text.substr(open + kOpen.size(), close - open - kOpen.size()));
        position = close + kClose.size();
    }
    return names;
}

std::vector<std::string> quotedNames(const HelpArticle& article)
{
    std::vector<std::string> names = quotedNames(article.summary);
    const auto add = [&names](const std::string& text) {
        // The inner call returns a fresh vector, so its strings can be moved out. Repeated names
        // are kept.
        for (auto& name : quotedNames(text))
            names.push_back(std::move(name));
    };
    for (const auto& section : article.sections) {
        add(section.heading);
        for (const auto* list : {&section.paragraphs, &section.steps, &section.bullets})
            for (const auto& text : *list)
                add(text);
        for (const auto& row : section.table.rows)
            for (const auto& cell : row)
                add(cell);
    }
    return names;
}

} // namespace qv::help
