/*
 * Turns the command line into SimulationOptions, plays the night through simulateNight with a
 * MatchingAdapter and prints the resulting report as indented JSON. Input is checked in stages:
 * the numbers are parsed, then narrowed to int, then format and policy are matched against their
 * two words, and last options.check() judges the combination. A failure in these stages ends with
 * kUsageStatus before anything is simulated, while a simulation that fails ends with 1.
 */
#include "commands/SimulateMatchingCommand.h"

#include "simulation/NightSimulation.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>

namespace qv::cli {
namespace {

// A whole number option; `fallback` when it is not given.
std::optional<std::int64_t>
number(const CommandLine& line, const std::string& name, std::int64_t fallback)
{
    // An absent option gives the fallback, and nullopt means the text was given but is not a whole
    // number, so callers can tell the two apart.
    const auto text = line.value(name);
    if (!text)
        return fallback;
    std::int64_t value = 0;
    const auto* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 with stop
    // before end and is refused here. Empty text and values beyond 64 bits set error instead.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::string SimulateMatchingCommand::usage() const
{
    // The defaults named in this text are plain words, so a change to them in SimulationOptions or
    // in run() has to be made here too.
    return "Usage: quorvel-cli simulate-matching --players N --courts N --rounds N\n"
           "           [--format doubles|singles] [--seed N] [--late N] [--leavers N]\n"
           "           [--policy balanced|varied]\n\n"
           "Generates a roster (skill levels spread over 1 to 10), lets --late players arrive\n"
           "after the first round and --leavers players leave before the last, and plays timed\n"
           "rounds through matching, feeding each round's games back into the night. Prints JSON:\n"
           "per player games played and rounds sat out; per night the sit-out spread among\n"
           "players present all night, the share of sit-outs that follow a sit-out, partner and\n"
           "opponent pairs that met more than once and the mean skill difference between teams;\n"
           "and the same for a seeded random draw on the same roster. Defaults: 16 players,\n"
           "4 courts, 10 rounds, doubles, seed 1, policy balanced (skill balance before partner\n"
           "variety; varied weighs them against each other).\n";
}

std::vector<std::string> SimulateMatchingCommand::options() const
{
    // The header returns this same list as valueOptions(), so a name added here is also declared
    // as taking a value.
    return {"players", "courts", "rounds", "format", "seed", "late", "leavers", "policy"};
}

int SimulateMatchingCommand::run(const CommandLine& line, Console& console)
{
    simulation::SimulationOptions options;
    const auto bad = [&](const std::string& what) {
        console.err << "quorvel-cli simulate-matching: " << what << "\n";
        return kUsageStatus;
    };
    const auto players = number(line, "players", options.players);
    const auto courts = number(line, "courts", options.courts);
    const auto rounds = number(line, "rounds", options.rounds);
    const auto seed = number(line, "seed", 1);
    const auto late = number(line, "late", 0);
    const auto leavers = number(line, "leavers", 0);
    // A negative seed is refused here because the later cast to an unsigned type would quietly
    // turn -1 into 18446744073709551615.
    if (!players || !courts || !rounds || !seed || !late || !leavers || *seed < 0)
        return bad(
            "--players, --courts, --rounds, --seed, --late and --leavers take whole numbers");
    // Clamping comes before the cast so that a huge number cannot wrap into a plausible one:
    // 4294967312 would become 16 as a 32-bit int, but here becomes 1000000. Any negative becomes
    // -1 and so still reaches options.check() as a negative.
    const auto narrow = [](std::int64_t value) {
        return static_cast<int>(std::clamp<std::int64_t>(value, -1, 1'000'000));
    };
    options.players = narrow(*players);
    options.courts = narrow(*courts);
    options.rounds = narrow(*rounds);
    options.late = narrow(*late);
    options.leavers = narrow(*leavers);
    options.seed = static_cast<std::uint64_t>(*seed);
    const auto format = line.value("format").value_or("doubles");
    if (format == "singles")
        options.format = matching::MatchFormat::SINGLES;
    else if (format != "doubles")
        return bad("--format is doubles or singles");
    const auto policy = line.value("policy").value_or("balanced");
    if (policy == "varied")
        options.policy = matching::MatchingPolicy::VARIED_CLUB_PLAY;
    else if (policy != "balanced")
        return bad("--policy is balanced or varied");
    if (auto checked = options.check(); !checked)
        return bad(checked.error().message);

    const runtime::MatchingAdapter adapter;
    auto report = simulation::simulateNight(options, adapter);
    if (!report) {
        console.err << "quorvel-cli simulate-matching: " << report.error().describe() << "\n";
        return 1;
    }
    console.out << report->dump(2) << "\n";
    return 0;
}

} // namespace qv::cli
