/*
 * Declares the command that prints the owner organisation's event templates; it overrides neither
 * options() nor valueOptions(), so the base class answers for those.
 */
#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli templates list
class TemplatesCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "templates"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Print the owner organisation's event templates as JSON";
    }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
