/*
 * Percent-encodes text for use as a single path segment and decodes it again, byte by byte.
 * Encoding escapes "/" and "%" too, so valid UTF-8 comes back unchanged from decoding. Escapes can
 * spell any byte sequence, so decoding checks its result as UTF-8 and gives nothing if that fails.
 */
#include "UriComponent.h"

#include <cstdint>

namespace qv::shell {
namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
           || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string encodeUriComponent(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would index kHex out of range;
        // as unsigned, 0xE9 gives "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0f]);
        }
    }
    return encoded;
}

std::optional<std::string> decodeUriComponent(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Everything but a percent sign is copied as it is; a plus sign stays a plus and does not
        // become a space.
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both digits must lie within the text: "%41" decodes to "A", while "%4" is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!isValidUtf8(decoded))
        return std::nullopt;
    return decoded;
}

// Decodes each sequence to its code point, because correct bit patterns alone do not make valid
// UTF-8. For C3 A9 the lead gives 3, and 3 * 64 + 41 = 233, which is U+00E9.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Refuses code points written with more bytes than they need. C0 AF would give 0x2F, a
        // second spelling of "/".
        const bool overlong = (length == 2 && codePoint < 0x80)
                              || (length == 3 && codePoint < 0x800)
                              || (length == 4 && codePoint < 0x10000);
        // UTF-8 ends at U+10FFFF and excludes the surrogates, which are reserved for UTF-16.
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace qv::shell
