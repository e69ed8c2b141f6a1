#pragma once

#include <string>
#include <string_view>

namespace qv::domain {

// Removes leading and trailing white space from UTF-8 text: ASCII blanks and line breaks, the
// Unicode space separators, the line and paragraph separators and the byte-order mark. Names
// typed with a no-break space or pasted with a stray BOM must still count as blank.
std::string_view trimView(std::string_view text);
std::string trim(std::string_view text);

// True when nothing but white space remains after trimming.
bool isBlank(std::string_view text);

} // namespace qv::domain
