#pragma once

#include <string_view>

namespace qv {

// Orders UTF-8 strings as their UTF-16 forms would order by code units, which is how
// identifiers and keys are ordered everywhere the system sorts them. This differs from byte
// order only for characters beyond U+FFFF, which sort before U+E000..U+FFFF in UTF-16.
//
// Bytes that are not valid UTF-8 are compared as the lone code units 0xDC80..0xDCFF, so the
// order stays total: two strings compare equal only when their bytes are equal.
// Strings are length-aware: embedded U+0000 is an ordinary character (and the smallest one).
int compareUtf16(std::string_view left, std::string_view right);

inline bool utf16Less(std::string_view left, std::string_view right)
{
    return compareUtf16(left, right) < 0;
}

// Comparator for sorted containers and algorithms.
struct Utf16Less
{
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const
    {
        return compareUtf16(left, right) < 0;
    }
};

} // namespace qv
