#include "CommandLine.h"

#include <algorithm>

namespace qv::cli {

CommandLine CommandLine::parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const auto& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.starts_with("--") && argument.size() > 2) {
            const auto equals = argument.find('=');
            if (equals == std::string::npos)
                line.m_options[argument.substr(2)] = "";
            else
                line.m_options[argument.substr(2, equals - 2)] = argument.substr(equals + 1);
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
