#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli simulate: runs a whole club night through the program's own services, the timer
// driver and the matching worker, on a temporary database, with a clock that jumps from one
// deadline to the next. It is the end-to-end run of the night's runtime. With --data-root or
// --speed it plays the night in scaled real time on a data root instead, and continues it after
// a crash (DataRootNight).
class SimulateCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "simulate"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Run a whole club night through the real services and report it as JSON";
    }
    [[nodiscard]] std::string usage() const override;
    [[nodiscard]] std::vector<std::string> options() const override;
    [[nodiscard]] std::vector<std::string> valueOptions() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
