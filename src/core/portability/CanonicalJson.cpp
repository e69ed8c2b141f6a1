/*
 * Turns a parsed JSON value into one exact byte sequence, and separately checks that bytes are
 * well-formed UTF-8. The writer walks the value recursively and appends to a single string owned
 * by the caller, with one helper for strings and object keys and another for floating-point
 * numbers. An error at any depth passes straight up through the recursion and leaves what was
 * already appended. The writer does not run the UTF-8 check itself: bytes of 0x80 and above are
 * copied as they stand.
 */
#include "portability/CanonicalJson.h"

#include "foundation/Utf16Compare.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qv::portability {
namespace {

Error canonicalError(std::string message)
{
    return Error::of(ErrorCode::INVALID_ARGUMENT, std::move(message));
}

// Keys of plain ASCII (all the system writes) are already in UTF-16 order in the map; only keys
// with characters beyond U+FFFF order differently.
bool needsUtf16Sort(const Json& object)
{
    for (const auto& [key, unused] : object.items()) {
        (void)unused;
        for (const unsigned char byte : key) {
            // A byte of 0xF0 or more leads a four-byte character, which UTF-16 stores as a
            // surrogate pair starting at 0xD800 or above. U+1F600 therefore sorts before U+FF21 in
            // UTF-16 (D83D against FF21) but after it by bytes (F0 against EF).
            if (byte >= 0xF0)
                return true;
        }
    }
    return false;
}

} // namespace

void appendJsonString(std::string_view text, std::string& out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        // Plain char may be signed; without the unsigned copy, UTF-8 bytes of 0x80 and above could
        // pass for control characters below.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void appendJsonNumber(double value, std::string& out)
{
    // Negative zero also compares equal to 0, so it leaves here without a sign.
    if (value == 0) {
        out.push_back('0');
        return;
    }
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    // The shortest digits that read back as the same double, and the decimal exponent n such
    // that value = 0.d1d2...dk * 10^n, as the JavaScript conversion defines them.
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view text(buffer.data(),
                                static_cast<std::size_t>(written.ptr - buffer.data()));
    const auto e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e)) {
        if (c != '.')
            digits.push_back(c);
    }
    // Trailing zeros would raise k and could change which of the four forms is picked; one digit
    // is kept whatever happens.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::stoi(std::string(text.substr(e + 1)));
    const int k = static_cast<int>(digits.size());
    // The scientific text has its point after the first digit, the formula before it, hence the
    // one added. 1500 arrives as 1.5e+03 and gives digits 15, k = 2 and n = 4.
    const int n = exponent + 1;
    if (k <= n && n <= 21) {
        // A whole number: 1500 is 15 followed by n - k = 2 zeros. 1e20 has n = 21 and is still
        // written out in full, while 1e21 goes to the exponent form.
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12.5 has digits 125 and n = 2.
        out += digits.substr(0, static_cast<std::size_t>(n));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.000001 has n = -5 and gets five zeros after the point; 1e-7 has n = -6 and takes the
        // exponent form.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out.push_back(n - 1 >= 0 ? '+' : '-');
        out += std::to_string(std::abs(n - 1));
    }
}

Result<void> appendCanonicalJson(const Json& value, std::string& out)
{
    switch (value.type()) {
    case Json::value_t::null:
        out += "null";
        return success();
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return success();
    case Json::value_t::number_integer:
        // Integers never pass through a double, so values beyond 2^53 keep every digit.
        out += std::to_string(value.get<std::int64_t>());
        return success();
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return success();
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            return canonicalError("Canonical JSON only supports finite numbers.");
        appendJsonNumber(number, out);
        return success();
    }
    case Json::value_t::string:
        appendJsonString(value.get_ref<const std::string&>(), out);
        return success();
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out.push_back(',');
            first = false;
            if (auto written = appendCanonicalJson(element, out); !written)
                return written;
        }
        out.push_back(']');
        return success();
    }
    case Json::value_t::object: {
        out.push_back('{');
        // Pointers are sorted in place of the members, since the map's own order is fixed and
        // copying whole subtrees would be costly.
        std::vector<const Json::object_t::value_type*> members;
        members.reserve(value.size());
        for (const auto& member : value.get_ref<const Json::object_t&>())
            members.push_back(&member);
        if (needsUtf16Sort(value)) {
            std::sort(members.begin(), members.end(), [](const auto* left, const auto* right) {
                return utf16Less(left->first, right->first);
            });
        }
        bool first = true;
        for (const auto* member : members) {
            if (!first)
                out.push_back(',');
            first = false;
            appendJsonString(member->first, out);
            out.push_back(':');
            if (auto written = appendCanonicalJson(member->second, out); !written)
                return written;
        }
        out.push_back('}');
        return success();
    }
    case Json::value_t::binary:
        return canonicalError("Canonical JSON does not support binary values.");
    case Json::value_t::discarded:
        return canonicalError("Canonical JSON does not support discarded values.");
    }
    return canonicalError("Canonical JSON does not support unknown values.");
}

Result<std::string> canonicalJson(const Json& value)
{
    std::string out;
    if (auto written = appendCanonicalJson(value, out); !written)
        return std::move(written).error();
    return out;
}

// Steps through the text one character at a time, with i always on a lead byte. Empty input is
// well formed.
bool isStrictUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t size = bytes.size();
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t minimum = 0;
        std::uint32_t codePoint = 0;
        // The lead byte fixes the length and supplies the top bits; minimum is the smallest code
        // point that needs that many bytes.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, codePoint = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the loop below, which reads length - 1 further bytes.
        if (i + static_cast<std::size_t>(length) > size)
            return false;
        for (int j = 1; j < length; ++j) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(j)]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // C0 AF decodes to 0x2F, below its minimum of 0x80, and F4 90 80 80 decodes to 0x110000,
        // past the last code point; both are refused.
        if (codePoint < minimum || codePoint > 0x10FFFF
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

} // namespace qv::portability
