/*
 * Declares the command that lists the courts; its name() also goes to the shared listing helper
 * when the command runs.
 */
#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli courts list
class CourtsCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "courts"; }
    [[nodiscard]] std::string summary() const override { return "Print every court as JSON"; }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
