/*
 * Trims white space from the ends of UTF-8 text. trimView walks inward from both ends one byte
 * sequence at a time: sequenceEnd and sequenceBegin find the bounds, decode turns the bytes into a
 * code point, and isWhiteSpace decides whether to go on. trim and isBlank both build on that view.
 */
#include "Text.h"

#include <cstdint>

namespace qv::domain {
namespace {

bool isWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isContinuation(unsigned char byte)
{
    // Bytes of the form 10xxxxxx follow a lead byte in UTF-8.
    return (byte & 0xC0U) == 0x80U;
}

// Decodes the code point that occupies text[begin, end); invalid sequences decode to a value
// that is not white space, so malformed bytes are never trimmed away.
char32_t decode(std::string_view text, std::size_t begin, std::size_t end)
{
    const auto lead = static_cast<unsigned char>(text[begin]);
    const std::size_t length = end - begin;
    char32_t value = 0;
    if (lead < 0x80U && length == 1)
        return lead;
    if ((lead & 0xE0U) == 0xC0U && length == 2)
        value = lead & 0x1FU;
    else if ((lead & 0xF0U) == 0xE0U && length == 3)
        value = lead & 0x0FU;
    else if ((lead & 0xF8U) == 0xF0U && length == 4)
        value = lead & 0x07U;
    else
        return 0xFFFD;
    for (std::size_t i = begin + 1; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!isContinuation(byte))
            return 0xFFFD;
        // Each continuation byte adds six bits: C2 A0 starts as 2, then 2 * 64 + 32 gives 0xA0,
        // the no-break space.
        value = (value << 6U) | (byte & 0x3FU);
    }
    return value;
}

std::size_t sequenceEnd(std::string_view text, std::size_t begin)
{
    // At least one byte is taken, even a stray continuation byte, so the first loop in trimView
    // keeps moving forward.
    std::size_t end = begin + 1;
    while (end < text.size() && isContinuation(static_cast<unsigned char>(text[end])))
        ++end;
    return end;
}

std::size_t sequenceBegin(std::string_view text, std::size_t end)
{
    // Needs end > 0; trimView ensures it by calling only while end > begin.
    std::size_t begin = end - 1;
    while (begin > 0 && isContinuation(static_cast<unsigned char>(text[begin])))
        --begin;
    return begin;
}

} // namespace

std::string_view trimView(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t next = sequenceEnd(text, begin);
        if (!isWhiteSpace(decode(text, begin, next)))
            break;
        begin = next;
    }
    // If all of the text was white space, begin equals its size, the second loop is skipped and
    // the result is empty.
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t previous = sequenceBegin(text, end);
        if (previous < begin || !isWhiteSpace(decode(text, previous, end)))
            break;
        end = previous;
    }
    // The result points into the caller's buffer and must not outlive it.
    return text.substr(begin, end - begin);
}

std::string trim(std::string_view text)
{
    return std::string(trimView(text));
}

bool isBlank(std::string_view text)
{
    return trimView(text).empty();
}

} // namespace qv::domain
