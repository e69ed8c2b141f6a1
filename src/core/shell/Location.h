#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::shell {

// An address inside the program: a path and its search parameters, in order.
struct Location
{
    std::string path = "/";
    std::vector<std::pair<std::string, std::string>> query;

    // Parses "/path?a=1&b=two" (a fragment is ignored). The path stays percent-encoded, as
    // addresses carry it; parameters are decoded.
    static Location parse(const std::string& address);
    [[nodiscard]] std::string toString() const;

    [[nodiscard]] std::optional<std::string> parameter(const std::string& name) const;
    Location& setParameter(const std::string& name, const std::string& value);
    Location& removeParameter(const std::string& name);

    friend bool operator==(const Location&, const Location&) = default;
};

// Addresses handed in from outside (a redirect parameter, the start route) are kept only when
// they begin with "/" but not "//", so they cannot point anywhere else.
bool isInternalAddress(const std::string& address);

} // namespace qv::shell
