#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli report NAME [--event ID] [--player ID]: any report as JSON, for scripting.
class ReportCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "report"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Print a report (event summary, games, finance, player history, ...) as JSON";
    }
    [[nodiscard]] std::string usage() const override;
    [[nodiscard]] std::vector<std::string> options() const override { return {"event", "player"}; }
    [[nodiscard]] std::vector<std::string> valueOptions() const override
    {
        return {"event", "player"};
    }
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
