/*
 * Folds UTF-8 text into a UTF-16 form for searching and cuts it into words. searchTokens chains
 * the two steps: foldForSearch decomposes, strips marks, lower-cases and trims, then
 * splitSearchTokens collects runs of letters and digits. ICU does the conversion and case work,
 * and its strings are copied into standard ones before they leave. Lengths are cast to 32-bit
 * integers, so a text must fit that range.
 */
#include "TextFolding.h"

#include <cstdint>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace qv::services {
namespace {

icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::u16string toStd(const icu::UnicodeString& text)
{
    return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

// The white space a trim removes: the line terminators, the ASCII blanks, the no-break space,
// the byte-order mark and every space separator.
bool isTrimmedSpace(UChar32 c)
{
    // Tabs, line breaks, U+2028, U+2029 and U+FEFF are not in the space separator category, so
    // they have to be listed by hand.
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x2028:
    case 0x2029:
    case 0xFEFF:
        return true;
    default:
        return u_charType(c) == U_SPACE_SEPARATOR;
    }
}

bool isCombiningDiacritic(char16_t unit)
{
    // Testing single code units is enough, as this range contains no surrogates.
    return unit >= 0x0300 && unit <= 0x036F;
}

bool isLetterOrDigit(UChar32 c)
{
    // Combining marks are neither letters nor numbers, so one outside the stripped range survives
    // folding and ends a word.
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::u16string trimmed(const std::u16string& text)
{
    const auto* data = text.data();
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c = 0;
        U16_NEXT(data, next, length, c);
        if (!isTrimmedSpace(c))
            break;
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c = 0;
        // Reading back stops at begin, so text made only of white space ends with both positions
        // equal and gives an empty string.
        U16_PREV(data, begin, previous, c);
        if (!isTrimmedSpace(c))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

} // namespace

std::u16string foldForSearch(std::string_view text)
{
    icu::UnicodeString source = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString decomposed;
    if (U_SUCCESS(status))
        decomposed = nfkd->normalize(source, status);
    // Without the normalisation data the text is still folded for case, just not for accents.
    if (U_FAILURE(status))
        decomposed = source;

    // Marks can be dropped only after decomposition: a single U+00E9 is outside the range, but
    // becomes "e" and U+0301.
    icu::UnicodeString stripped;
    for (std::int32_t i = 0; i < decomposed.length(); ++i) {
        const char16_t unit = decomposed.charAt(i);
        if (!isCombiningDiacritic(unit))
            stripped.append(unit);
    }
    // Root-locale case mapping, so the same name folds alike on every computer.
    stripped.toLower(icu::Locale::getRoot());
    // Trimming comes last because the earlier steps can create white space: U+00A8 decomposes to a
    // space and U+0308, and only the space remains.
    return trimmed(toStd(stripped));
}

std::vector<std::u16string> splitSearchTokens(std::u16string_view folded)
{
    std::vector<std::u16string> tokens;
    const auto* data = folded.data();
    const auto length = static_cast<std::int32_t>(folded.size());
    std::u16string current;
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U16_NEXT(data, i, length, c);
        if (isLetterOrDigit(c)) {
            // Copies the whole code point, which is two units when it is a surrogate pair.
            current.append(folded.substr(static_cast<std::size_t>(start),
                                         static_cast<std::size_t>(i - start)));
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before the next word.
            current.clear();
        }
    }
    // A text ending in a letter or digit has no separator to close its last word.
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

std::vector<std::u16string> searchTokens(std::string_view text)
{
    return splitSearchTokens(foldForSearch(text));
}

std::u16string toUtf16(std::string_view text)
{
    return toStd(fromUtf8(text));
}

std::string toUtf8(std::u16string_view text)
{
    std::string utf8;
    icu::UnicodeString(text.data(), static_cast<std::int32_t>(text.size())).toUTF8String(utf8);
    return utf8;
}

} // namespace qv::services
