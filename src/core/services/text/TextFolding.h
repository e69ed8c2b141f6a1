#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

// Text folded so that a search ignores case and accents: compatibility decomposition (NFKD),
// the combining diacritical marks U+0300 to U+036F removed, lower-cased and trimmed. "José"
// and "JOSE" both fold to "jose"; the ligature "ﬁ" folds to "fi". The result is UTF-16, so
// positions and lengths in it count UTF-16 code units.
std::u16string foldForSearch(std::string_view text);

// The words of a text for matching: its folded form split at every run of characters that
// are neither letters nor digits, without empty pieces. "Mary-Jane O'Neil" gives "mary",
// "jane", "o", "neil".
std::vector<std::u16string> searchTokens(std::string_view text);

// The same split applied to text that is already folded.
std::vector<std::u16string> splitSearchTokens(std::u16string_view folded);

// UTF-8 to UTF-16 and back; malformed UTF-8 becomes U+FFFD.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

} // namespace qv::services
