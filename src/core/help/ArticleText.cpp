/*
 * Parses a help article from a small line-based markup into a HelpArticle, or returns an error. A
 * single pass trims each line and sorts it by its first characters: headers until the first "## "
 * heading, then paragraphs, numbered steps, bullets and table rows for the current section.
 * Paragraph text gathers over several lines and is stored when another kind of line, or the end of
 * the text, closes it. Required fields are checked once the whole text has been read.
 */
#include "ArticleText.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qv::help {
namespace {

std::string_view trim(std::string_view text)
{
    // The cast matters: isspace is undefined for the negative values a plain char may hold in
    // UTF-8 text.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> splitTrimmed(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    while (true) {
        const auto at = text.find(separator);
        const auto part = trim(text.substr(0, at));
        // Empty pieces are dropped, so "a, ,b," gives a and b.
        if (!part.empty())
            parts.emplace_back(part);
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// "12. text" -> "text"; not a step without the number and the ". ".
bool stepText(std::string_view line, std::string_view& text)
{
    std::size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    // The space is required, so that "1.5 kg" stays paragraph text.
    if (digits == 0 || line.substr(digits, 2) != ". ")
        return false;
    text = trim(line.substr(digits + 2));
    return true;
}

std::vector<std::string> tableCells(std::string_view line)
{
    line = trim(line);
    // Drops the leading bar, so the line must start with one. Unlike in splitTrimmed, empty cells
    // stay, as they count as columns: "| a | | c |" gives a, an empty cell and c.
    line.remove_prefix(1);
    if (!line.empty() && line.back() == '|')
        line.remove_suffix(1);
    std::vector<std::string> cells;
    while (true) {
        const auto at = line.find('|');
        cells.emplace_back(trim(line.substr(0, at)));
        if (at == std::string_view::npos)
            break;
        line.remove_prefix(at + 1);
    }
    return cells;
}

// Also true for a row whose cells are all empty; the parser skips such rows wherever they stand in
// a table.
bool isRuleRow(std::string_view line)
{
    return line.find_first_not_of("|-: ") == std::string_view::npos;
}

Error malformed(std::size_t lineNumber, std::string_view why)
{
    return Error::of(ErrorCode::INVALID_ARGUMENT,
                     "help article line " + std::to_string(lineNumber) + ": " + std::string(why));
}

} // namespace

Result<HelpArticle> parseArticleText(std::string_view text)
{
    HelpArticle article;
    HelpSection* section = nullptr;
    std::string paragraph;
    // A section shows its paragraphs, then its steps, bullets and table; the text must follow
    // that order, or it would read differently on screen than in the source.
    enum Part
    {
        Paragraphs,
        Steps,
        Bullets,
        Table
    };
    Part reached = Paragraphs;
    bool outOfOrder = false;
    const auto enter = [&](Part part) {
        // Steps after bullets compare 1 < 2 and set the flag, which nothing clears again. Several
        // steps in a row compare equal and pass.
        outOfOrder = outOfOrder || part < reached;
        reached = std::max(reached, part);
    };
    // Runs before another part is entered, so that the pending paragraph is checked and stored at
    // its own place in the order.
    const auto endParagraph = [&] {
        if (section && !paragraph.empty()) {
            enter(Paragraphs);
            section->paragraphs.push_back(std::move(paragraph));
        }
        paragraph.clear();
    };

    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto rawLine = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        const auto line = trim(rawLine);

        if (line.starts_with("## ")) {
            endParagraph();
            // Set anew on each append, so it never keeps an address that growth of the container
            // could invalidate.
            section = &article.sections.emplace_back();
            section->heading = trim(line.substr(3));
            // Each section starts its order afresh, but outOfOrder is kept, so a violation found
            // by the endParagraph call above still leads to an error.
            reached = Paragraphs;
            continue;
        }
        if (!section) {
            if (line.empty())
                continue;
            // Only the first colon separates, so a value may contain more of them. The key is not
            // trimmed at the colon: "id : x" is refused as unknown.
            const auto colon = line.find(':');
            if (colon == std::string_view::npos)
                return malformed(lineNumber, "expected a header line \"key: value\"");
            const auto key = line.substr(0, colon);
            const std::string value(trim(line.substr(colon + 1)));
            // A repeated question adds to the list; any other repeated key replaces the earlier
            // value.
            if (key == "id")
                article.id = value;
            else if (key == "topic")
                article.topicId = value;
            else if (key == "title")
                article.title = value;
            else if (key == "summary")
                article.summary = value;
            else if (key == "question")
                article.questions.push_back(value);
            else if (key == "keywords")
                article.keywords = splitTrimmed(value, ',');
            else if (key == "related")
                article.relatedIds = splitTrimmed(value, ',');
            else
                return malformed(lineNumber, "unknown header \"" + std::string(key) + "\"");
            continue;
        }
        std::string_view step;
        if (line.empty()) {
            endParagraph();
        } else if (stepText(line, step)) {
            endParagraph();
            enter(Steps);
            section->steps.emplace_back(step);
        } else if (line.starts_with("- ")) {
            endParagraph();
            enter(Bullets);
            section->bullets.emplace_back(trim(line.substr(2)));
        } else if (line.starts_with("|")) {
            endParagraph();
            enter(Table);
            if (isRuleRow(line))
                continue;
            auto cells = tableCells(line);
            auto& table = section->table;
            // The first row that is not a rule row supplies the headers and fixes the column count
            // for the section.
            if (table.headers.empty())
                table.headers = std::move(cells);
            else if (cells.size() != table.headers.size())
                return malformed(lineNumber, "table row and header differ in cell count");
            else
                table.rows.push_back(std::move(cells));
        } else {
            if (!paragraph.empty())
                paragraph += ' ';
            paragraph += line;
        }
        if (outOfOrder)
            return malformed(lineNumber,
                             "a section's paragraphs, steps, bullets and table must come in "
                             "that order");
    }
    // Text that ends without a blank line still has its last paragraph pending, and storing it can
    // reveal an order error too.
    endParagraph();
    if (outOfOrder)
        return malformed(lineNumber, "a section's paragraphs must come before its lists");

    if (article.id.empty() || article.topicId.empty() || article.title.empty()
        || article.summary.empty())
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "help article \"" + article.id
                             + "\" lacks an id, topic, title or summary");
    if (article.sections.empty())
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "help article \"" + article.id + "\" has no sections");
    return article;
}

} // namespace qv::help
