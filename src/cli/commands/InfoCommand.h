#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli info: where the data lives and what it is, as JSON.
class InfoCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "info"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Print the data location, database path and versions as JSON";
    }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
