#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli users list: the users of the club, as JSON.
class UsersCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "users"; }
    [[nodiscard]] std::string summary() const override
    {
        return "List the club's users as JSON (users list)";
    }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
