/*
 * Follows help articles from their plain text form to structured parts and on to one flat string.
 * parseArticleText turns header lines and ## sections into an article or an error, articleBody
 * flattens the sections, and quotedNames and plainHelpText deal with the [[...]] marks around
 * names.
 */
#include "help/ArticleText.h"

#include <gtest/gtest.h>

using namespace qv::help;

TEST(ArticleText, reads_headers_sections_and_their_parts)
{
    // A comma is kept in title but separates entries in keywords and related, and a repeated
    // question line adds another question.
    const auto article = parseArticleText(R"(id: sample
topic: data
title: Sample, with a comma
summary: One sentence.
question: How?
question: Why?
keywords: a, b c ,  d
related: one, two

## First
A paragraph
over two lines.

Second paragraph with [[Save]].
1. step one
2. step two
- bullet

## Second
| Term | Meaning |
|---|---|
| a | b |
)");
    ASSERT_TRUE(article.ok()) << article.error().message;
    const auto& value = article.value();
    EXPECT_EQ(value.title, "Sample, with a comma");
    EXPECT_EQ(value.questions, (std::vector<std::string>{"How?", "Why?"}));
    EXPECT_EQ(value.keywords, (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_EQ(value.relatedIds, (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(value.sections.size(), 2u);
    // Consecutive lines join with one space, and a blank line starts a new paragraph. The marks
    // stay in the stored text.
    EXPECT_EQ(value.sections[0].paragraphs,
              (std::vector<std::string>{"A paragraph over two lines.",
                                        "Second paragraph with [[Save]]."}));
    EXPECT_EQ(value.sections[0].steps, (std::vector<std::string>{"step one", "step two"}));
    EXPECT_EQ(value.sections[0].bullets, (std::vector<std::string>{"bullet"}));
    // The first table row supplies the headers, and the dashed row below it is dropped.
    EXPECT_EQ(value.sections[1].table.headers, (std::vector<std::string>{"Term", "Meaning"}));
    EXPECT_EQ(value.sections[1].table.rows, (std::vector<std::vector<std::string>>{{"a", "b"}}));
    // The body runs through headings, paragraphs, steps, bullets and table cells, without title,
    // summary or marks.
    EXPECT_EQ(articleBody(value),
              "First A paragraph over two lines. Second paragraph with Save. step one step two "
              "bullet Second Term Meaning a b");
    EXPECT_EQ(quotedNames(value), (std::vector<std::string>{"Save"}));
}

TEST(ArticleText, refuses_malformed_texts)
{
    const char* const cases[] = {
        "id: x\ntopic: data\ntitle: T\nsummary: S\n",                         // no section
        "id: x\ntopic: data\ntitle: T\n\n## A\ntext\n",                       // no summary
        "id: x\ntopic: data\ntitle: T\nsummary: S\ncolour: red\n\n## A\n",    // unknown header
        "id: x\ntopic: data\ntitle: T\nsummary: S\njust text\n\n## A\n",      // not a header
        "id: x\ntopic: data\ntitle: T\nsummary: S\n## A\n| a | b |\n| c |\n", // short row
        // Shown as paragraphs, steps, bullets, table: a text in another order would mislead.
        "id: x\ntopic: data\ntitle: T\nsummary: S\n## A\n1. step\nthen text\n",
        "id: x\ntopic: data\ntitle: T\nsummary: S\n## A\n- bullet\n1. step\n",
        "id: x\ntopic: data\ntitle: T\nsummary: S\n## A\n| a |\n| b |\n- bullet\n",
    };
    for (const char* text : cases)
        EXPECT_FALSE(parseArticleText(text).ok()) << text;
}

TEST(ArticleText, marks_are_removed_and_listed_even_when_unclosed)
{
    EXPECT_EQ(plainHelpText("Select [[Start Round]] or [[Cancel]]."),
              "Select Start Round or Cancel.");
    // Without a closing ]] the brackets are ordinary text: they stay in place here, and [[C below
    // yields no name.
    EXPECT_EQ(plainHelpText("a [[b"), "a [[b");
    EXPECT_EQ(quotedNames(std::string("[[A]] and [[B]] then [[C")),
              (std::vector<std::string>{"A", "B"}));
}
