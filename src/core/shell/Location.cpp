/*
 * Splits an internal address into a path and decoded parameters, and joins them again with
 * encoding. A repeated name is kept in order: reading and setting use its first entry, while
 * removing drops them all.
 */
#include "Location.h"

#include "UriComponent.h"

#include <algorithm>

namespace qv::shell {
namespace {

std::string decodeQueryPart(std::string text)
{
    // Plus signs are replaced before decoding so that an encoded one survives: "a+b%2Bc" becomes
    // "a b+c".
    std::replace(text.begin(), text.end(), '+', ' ');
    auto decoded = decodeUriComponent(text);
    // Text that cannot be decoded is kept, with its plus signs already turned into spaces.
    return decoded ? *decoded : text;
}

} // namespace

Location Location::parse(const std::string& address)
{
    Location location;
    std::string rest = address.substr(0, address.find('#'));
    const auto question = rest.find('?');
    location.path = rest.substr(0, question);
    if (location.path.empty())
        location.path = "/";
    if (question == std::string::npos)
        return location;
    const std::string query = rest.substr(question + 1);
    std::size_t start = 0;
    while (start <= query.size()) {
        // For the last pair find gives npos, which min turns into the size. With "a=1&b" the ends
        // are 3 and 5, and start then becomes 6 and stops the loop.
        const auto end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first equals sign separates, so "a=b=c" gives the value "b=c".
            const auto equals = pair.find('=');
            location.query.emplace_back(decodeQueryPart(pair.substr(0, equals)),
                                        equals == std::string::npos
                                            ? std::string()
                                            : decodeQueryPart(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return location;
}

std::string Location::toString() const
{
    std::string address = path;
    for (std::size_t i = 0; i < query.size(); ++i) {
        // A parameter with an empty value is written as "name=", even if it was parsed without the
        // equals sign.
        address += i == 0 ? '?' : '&';
        address += encodeUriComponent(query[i].first) + "=" + encodeUriComponent(query[i].second);
    }
    return address;
}

std::optional<std::string> Location::parameter(const std::string& name) const
{
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

Location& Location::setParameter(const std::string& name, const std::string& value)
{
    for (auto& [key, existing] : query) {
        if (key == name) {
            existing = value;
            return *this;
        }
    }
    query.emplace_back(name, value);
    return *this;
}

Location& Location::removeParameter(const std::string& name)
{
    std::erase_if(query, [&](const auto& entry) { return entry.first == name; });
    return *this;
}

bool isInternalAddress(const std::string& address)
{
    return address.starts_with('/') && !address.starts_with("//");
}

} // namespace qv::shell
