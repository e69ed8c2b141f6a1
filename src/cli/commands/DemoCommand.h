#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli demo: a demo club on an empty data root, set up through the services the
// program uses, so that a newcomer can try a club night at once.
class DemoCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "demo"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Set up a demo club (courts, players, users, a template) on an empty data root";
    }
    [[nodiscard]] std::string usage() const override;
    [[nodiscard]] std::vector<std::string> options() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
