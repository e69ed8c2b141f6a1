#pragma once

#include "foundation/Assert.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qv::domain {

// Every closed value set of the domain is stored and compared as its exact upper-case name.
// An enumeration takes part by specialising EnumNames with the table of its values:
//     template<> struct EnumNames<Sport> {
//         static constexpr std::array values{std::pair{Sport::BADMINTON, "BADMINTON"}, ...};
//     };
template <typename E>
struct EnumNames;

template <typename E>
constexpr std::string_view enumName(E value)
{
    for (const auto& [candidate, name] : EnumNames<E>::values) {
        if (candidate == value)
            return name;
    }
    QV_ASSERT_MSG(false, "enumeration value without a name");
    return {};
}

// The value whose name is exactly `text`; any other text (another case, blanks) is refused.
template <typename E>
constexpr std::optional<E> enumFromName(std::string_view text)
{
    for (const auto& [candidate, name] : EnumNames<E>::values) {
        if (name == text)
            return candidate;
    }
    return std::nullopt;
}

// The names in declaration order joined by `separator`, e.g. "SINGLES or DOUBLES".
template <typename E>
std::string enumNamesJoined(std::string_view separator)
{
    std::string joined;
    for (const auto& entry : EnumNames<E>::values) {
        if (!joined.empty())
            joined += separator;
        joined += entry.second;
    }
    return joined;
}

template <typename E>
constexpr auto allEnumValues()
{
    std::array<E, EnumNames<E>::values.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = EnumNames<E>::values[i].first;
    return all;
}

} // namespace qv::domain
