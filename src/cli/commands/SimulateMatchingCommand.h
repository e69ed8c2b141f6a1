#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli simulate-matching: plays a generated night round after round through matching
// and prints how fairly it went, next to a random draw on the same roster. Reads no club data.
class SimulateMatchingCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "simulate-matching"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Play a generated night through matching and report its fairness as JSON";
    }
    [[nodiscard]] std::string usage() const override;
    [[nodiscard]] std::vector<std::string> options() const override;
    [[nodiscard]] std::vector<std::string> valueOptions() const override { return options(); }
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
