#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::cli {

// Arguments after the command name, split into options ("--name=value", "--flag") and
// positional words. "--" ends option parsing. An option named in `valueOptions` may also take
// its value from the next argument ("--players 16").
class CommandLine
{
public:
    static CommandLine parse(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& valueOptions = {});

    [[nodiscard]] bool has(const std::string& option) const { return m_options.contains(option); }
    [[nodiscard]] std::optional<std::string> value(const std::string& option) const;
    [[nodiscard]] const std::vector<std::string>& positional() const { return m_positional; }
    // Options not in the allowed list, for "unknown option" errors.
    [[nodiscard]] std::vector<std::string> unknownOptions(const std::vector<std::string>& allowed) const;

private:
    std::map<std::string, std::string> m_options;
    std::vector<std::string> m_positional;
};

} // namespace qv::cli
