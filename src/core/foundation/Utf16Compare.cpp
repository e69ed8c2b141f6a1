/*
 * Compares two UTF-8 strings by the UTF-16 code units they would decode to, without building the
 * converted strings. The comparison skips the common bytes, backs up to a point where a character
 * must begin, and then draws units from one decoder per side until they differ or a side ends.
 * Each decoder keeps its position and, between the halves of a surrogate pair, the second half
 * still to be handed out.
 */
#include "Utf16Compare.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {
namespace {

// Decodes UTF-16 code units from UTF-8 one character at a time. A character beyond the
// Basic Multilingual Plane yields its surrogate pair; an invalid byte yields 0xDC00 + byte.
class Utf16Units
{
public:
    Utf16Units(std::string_view text, std::size_t position)
        : m_text(text)
        , m_position(position)
    {}

    // Zero can mean "no pending unit" because a low surrogate is at least 0xDC00. The last
    // character may still owe its second half after the bytes are used up.
    [[nodiscard]] bool atEnd() const { return m_pendingLow == 0 && m_position >= m_text.size(); }

    // Call only while atEnd() is false, as the lead byte is read without a bounds check.
    char16_t next()
    {
        if (m_pendingLow != 0) {
            const char16_t low = m_pendingLow;
            m_pendingLow = 0;
            return low;
        }
        const auto lead = byteAt(m_position);
        if (lead < 0x80) {
            ++m_position;
            return static_cast<char16_t>(lead);
        }
        std::uint32_t codePoint = 0;
        std::size_t length = 0;
        if (decode(lead, codePoint, length)) {
            m_position += length;
            if (codePoint < 0x10000)
                return static_cast<char16_t>(codePoint);
            // U+1F600 gives offset 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D, then 0xDC00 +
            // 0x200 = 0xDE00.
            const std::uint32_t offset = codePoint - 0x10000;
            m_pendingLow = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
            return static_cast<char16_t>(0xD800 + (offset >> 10));
        }
        // Only one byte is consumed, so decoding picks up again at the very next byte.
        ++m_position;
        return static_cast<char16_t>(0xDC00 + lead);
    }

private:
    [[nodiscard]] std::uint8_t byteAt(std::size_t index) const
    {
        return static_cast<std::uint8_t>(m_text[index]);
    }

    [[nodiscard]] bool continuation(std::size_t index, std::uint8_t low, std::uint8_t high) const
    {
        // A character cut off by the end of the text counts as invalid.
        if (index >= m_text.size())
            return false;
        const auto value = byteAt(index);
        return value >= low && value <= high;
    }

    // Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
    bool decode(std::uint8_t lead, std::uint32_t& codePoint, std::size_t& length) const
    {
        const std::size_t at = m_position;
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (!continuation(at + 1, 0x80, 0xBF))
                return false;
            codePoint = ((lead & 0x1Fu) << 6) | (byteAt(at + 1) & 0x3Fu);
            length = 2;
            return true;
        }
        if (lead >= 0xE0 && lead <= 0xEF) {
            // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F
            // would encode a surrogate.
            const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
            const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
            if (!continuation(at + 1, low, high) || !continuation(at + 2, 0x80, 0xBF))
                return false;
            codePoint =
                ((lead & 0x0Fu) << 12) | ((byteAt(at + 1) & 0x3Fu) << 6) | (byteAt(at + 2) & 0x3Fu);
            length = 3;
            return true;
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F
            // would pass U+10FFFF.
            const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
            const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
            if (!continuation(at + 1, low, high) || !continuation(at + 2, 0x80, 0xBF)
                || !continuation(at + 3, 0x80, 0xBF))
                return false;
            codePoint = ((lead & 0x07u) << 18) | ((byteAt(at + 1) & 0x3Fu) << 12)
                        | ((byteAt(at + 2) & 0x3Fu) << 6) | (byteAt(at + 3) & 0x3Fu);
            length = 4;
            return true;
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_position;
    char16_t m_pendingLow = 0;
};

} // namespace

int compareUtf16(std::string_view left, std::string_view right)
{
    const auto [leftAt, rightAt] =
        std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    const auto firstDifference = static_cast<std::size_t>(leftAt - left.begin());
    if (leftAt == left.end() && rightAt == right.end())
        return 0;

    // The common prefix decodes alike in both strings. Resume decoding just after its last
    // ASCII byte, where a decoder is always between characters, so that a multi-byte
    // character straddling the first difference is decoded whole.
    std::size_t start = firstDifference;
    // For bytes C3 A9 against C3 A8 the first difference is at 1, and this steps back to 0, the
    // lead byte.
    while (start > 0 && static_cast<std::uint8_t>(left[start - 1]) >= 0x80)
        --start;

    Utf16Units leftUnits(left, start);
    Utf16Units rightUnits(right, start);
    while (!leftUnits.atEnd() && !rightUnits.atEnd()) {
        const char16_t a = leftUnits.next();
        const char16_t b = rightUnits.next();
        // U+FFFD against U+1F600 returns 1 (0xFFFD > 0xD83D), although their first bytes, 0xEF <
        // 0xF0, would say the opposite.
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (leftUnits.atEnd() && rightUnits.atEnd())
        return 0;
    return leftUnits.atEnd() ? -1 : 1;
}

} // namespace qv
