#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli setup: first-run setup (the owner organisation and its first Admin), with the
// Admin's PIN read from standard input.
class SetupCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "setup"; }
    [[nodiscard]] std::string summary() const override
    {
        return "First-run setup: create the club and its first Admin (PIN on standard input)";
    }
    [[nodiscard]] std::string usage() const override;
    [[nodiscard]] std::vector<std::string> options() const override;
    [[nodiscard]] std::vector<std::string> valueOptions() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
