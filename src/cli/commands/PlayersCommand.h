/*
 * Declares the command that lists the club's players as JSON; it adds no options of its own, and
 * the work is in run().
 */
#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli players list
class PlayersCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "players"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Print every club player (with skill band) as JSON";
    }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
