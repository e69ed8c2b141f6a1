/*
 * Splits arguments in one pass into a name-to-value map and a list of positional words. A repeated
 * option keeps its last value, and -h is stored as help. Checking names is left to the caller
 * through unknownOptions.
 */
#include "CommandLine.h"

#include <algorithm>

namespace qv::cli {

CommandLine CommandLine::parse(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& valueOptions)
{
    CommandLine line;
    bool optionsEnded = false;
    const auto takesValue = [&](const std::string& name) {
        return std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
    };
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const auto& argument = arguments[index];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.starts_with("--") && argument.size() > 2) {
            const auto equals = argument.find('=');
            // For "--players=16" the equals sign is at 9, so the name is 7 characters from 2 and
            // the value starts at 10. Without one, npos takes the rest as the name.
            const auto name = argument.substr(2, equals == std::string::npos ? equals : equals - 2);
            if (equals != std::string::npos)
                line.m_options[name] = argument.substr(equals + 1);
            else if (takesValue(name) && index + 1 < arguments.size())
                line.m_options[name] = arguments[++index];
            else
                line.m_options[name] = "";
        } else if (!optionsEnded && argument == "-h") {
            line.m_options["help"] = "";
        } else {
            line.m_positional.push_back(argument);
        }
    }
    return line;
}

std::optional<std::string> CommandLine::value(const std::string& option) const
{
    auto found = m_options.find(option);
    if (found == m_options.end())
        return std::nullopt;
    return found->second;
}

// Names come back in the map's sorted order, not as typed; help passes without being listed.
std::vector<std::string> CommandLine::unknownOptions(const std::vector<std::string>& allowed) const
{
    std::vector<std::string> unknown;
    for (const auto& [name, value] : m_options) {
        if (name != "help" && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            unknown.push_back("--" + name);
    }
    return unknown;
}

} // namespace qv::cli
