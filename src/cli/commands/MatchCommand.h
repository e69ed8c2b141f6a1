#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli match: one matching request as JSON on standard input, its result as JSON on
// standard output. Reads no club data: the request carries the night's records.
class MatchCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "match"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Answer one matching request read as JSON from standard input";
    }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
