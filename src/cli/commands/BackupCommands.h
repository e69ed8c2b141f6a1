#pragma once

#include "Command.h"

namespace qv::cli {

// quorvel-cli backup [--output FILE]: writes a full backup of the club data.
class BackupCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "backup"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Write a full backup of the club data";
    }
    [[nodiscard]] std::string usage() const override;
    [[nodiscard]] std::vector<std::string> valueOptions() const override { return {"output"}; }
    int run(const CommandLine& line, Console& console) override;
};

// quorvel-cli inspect FILE: checks a backup file and prints the inspection as JSON. Reads only
// the file; the club data is not opened.
class InspectCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "inspect"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Check a backup file (never writes)";
    }
    [[nodiscard]] std::string usage() const override;
    int run(const CommandLine& line, Console& console) override;
};

// quorvel-cli restore FILE [--yes]: replaces all club data with a backup's.
class RestoreCommand final : public Command
{
public:
    [[nodiscard]] std::string name() const override { return "restore"; }
    [[nodiscard]] std::string summary() const override
    {
        return "Replace all club data with a backup";
    }
    [[nodiscard]] std::string usage() const override;
    [[nodiscard]] std::vector<std::string> options() const override { return {"yes"}; }
    int run(const CommandLine& line, Console& console) override;
};

} // namespace qv::cli
