#pragma once

#include "HelpArticle.h"
#include "foundation/Result.h"

#include <string_view>

namespace qv::help {

// Reads one article from its source text. The text starts with header lines
//     id: club-users
//     topic: club-users
//     title: Users, PINs and deactivation
//     summary: One or two sentences.
//     question: How do I reset a PIN?        (repeatable)
//     keywords: pin, operator, admin         (comma-separated)
//     related: roles, login                  (comma-separated)
// followed by sections, each opened by "## Heading". In a section, lines joined until a blank
// line make a paragraph; "1. " lines are steps, "- " lines bullets, and "| a | b |" lines a
// table whose first row is the header (a "|---|" row is skipped). A section shows them in that
// order, so its text must give them in that order too.
// A malformed text is INVALID_ARGUMENT with the line that broke it.
Result<HelpArticle> parseArticleText(std::string_view text);

} // namespace qv::help
