#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli check: the database integrity check, as JSON.
class CheckCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "check"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Run the database integrity check and print its report as JSON";
    }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
