#pragma once

#include <string>
#include <vector>

namespace qv::help {

// A table inside an article section.
struct HelpTable
{
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
};

// One section of an article. Texts may mark the program's own button and screen names as
// [[Name]]; `plainHelpText` removes the marks and `quotedNames` lists them.
struct HelpSection
{
    std::string heading;
    std::vector<std::string> paragraphs;
    std::vector<std::string> steps;
    std::vector<std::string> bullets;
    HelpTable table;
};

struct HelpArticle
{
    std::string id;
    std::string topicId;
    std::string title;
    // One or two sentences, shown under the title in search results and atop the article.
    std::string summary;
    // The questions the article answers and its keywords: used by search only.
    std::vector<std::string> questions;
    std::vector<std::string> keywords;
    std::vector<HelpSection> sections;
    std::vector<std::string> relatedIds;
};

// Every text of the body (headings, paragraphs, steps, bullets, table headers and cells),
// joined by blanks; what search calls the body.
std::string articleBody(const HelpArticle& article);

// A text without its [[name]] marks.
std::string plainHelpText(const std::string& text);
// The names a text marks as the program's own, in order.
std::vector<std::string> quotedNames(const std::string& text);
// Every marked name of an article, its summary and sections included.
std::vector<std::string> quotedNames(const HelpArticle& article);

} // namespace qv::help
