/*
 * Plays a simulated club night from the command line. run() turns the night's options into a
 * NightOptions and refuses malformed or out-of-range values before any night starts. An ordinary
 * night then goes to simulateNight in a temporary directory and its report is printed as one JSON
 * document. With a data root, speed, status or closing minute, control passes to runOnDataRoot()
 * instead, which either prints the status of a kept night or lets DataRootNight write its own
 * output while it plays. Either way a temporary directory is removed before the outcome is
 * reported.
 */
#include "commands/SimulateCommand.h"

#include "commands/DataRootNight.h"
#include "simulation/SimulatedNight.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>

namespace qv::cli {
namespace {

using simulation::NightOptions;

// Gives the fallback when the option has no value, and nothing when its text is not a whole number
// that fits 64 bits. Negative numbers pass, so each caller checks its own range.
std::optional<std::int64_t>
number(const CommandLine& line, const std::string& name, std::int64_t fallback)
{
    const auto text = line.value(name);
    if (!text)
        return fallback;
    std::int64_t value = 0;
    const auto* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // The whole text must be used up: "40x" parses as 40 but stops at the x and is refused. Empty
    // text, a leading space and a leading plus sign fail in from_chars itself.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

// The defaults and limits named here are plain text. The real ones for players, courts and minutes
// come from NightOptions and the others from run(), so a change there has to be repeated here.
std::string SimulateCommand::usage() const
{
    return "Usage: quorvel-cli simulate --players N --courts N --minutes N [--mode timed|games]\n"
           "           [--format doubles|singles] [--seed N] [--arrivals spread|all] [--leavers "
           "N]\n"
           "           [--switch-auto-start ROUND] [--edits N] [--policy balanced|varied]\n\n"
           "Runs a whole club night on a temporary database through the program's own services:\n"
           "a club with N players (skill levels spread over 1 to 10) and N courts, a night from "
           "its\n"
           "template, check-ins (all at the start, or a quarter of the players arriving during "
           "the\n"
           "night), --leavers players leaving in the second half, and the matching worker. A "
           "timed\n"
           "night is moved by the timer driver with a clock that jumps from deadline to deadline;\n"
           "a game night plays game by game with results. Prints JSON: rounds, games per player,\n"
           "holds and blocks with their reason codes, fairness figures and the p50/p95 timings of\n"
           "check-in, round generation and the progression step. Defaults: 40 players, 8 courts,\n"
           "180 minutes, timed, doubles, seed 1, spread arrivals, no leavers, balanced.\n\n"
           "--policy varied plays the night with the \"Partner variety\" matching emphasis.\n\n"
           "--switch-auto-start ROUND (timed nights): the operator switches \"Auto-start next "
           "round\"\n"
           "off halfway through the changeover after ROUND and on again halfway through the "
           "next\n"
           "one; a running countdown keeps the setting it began with, so the operator starts the\n"
           "round that then waits, half a minute after its countdown ended.\n\n"
           "--edits N (timed nights): N proposal-editing sessions, at most one a round; each "
           "swaps\n"
           "two proposed players and approves, in turn before the round is due, exactly when it "
           "is\n"
           "due (then started at once) and after it (then started after a fresh changeover).\n\n"
           "Crash testing (timed nights):\n"
           "  --data-root DIR  play the night on DIR, the data root the program and quorvel-cli "
           "open\n"
           "                   with QUORVEL_DATA_ROOT=DIR, setting the club up when DIR is empty.\n"
           "                   Started again on the same DIR, the command continues that night\n"
           "                   through the program's start-up path (sign-in, the running night's\n"
           "                   recovery check); a held night is taken up with Continue Event, the\n"
           "                   operator confirming that the round finished on court or that the\n"
           "                   next round had not started. The night keeps the players, courts,\n"
           "                   minutes, seed, format and arrivals it was first started with (kept\n"
           "                   in DIR/simulated-night.json). Once the night is over, a further "
           "start\n"
           "                   prints {\"night\":\"over\",...} and exits 0: play a new night on a "
           "new\n"
           "                   DIR.\n"
           "  --speed N        a clock that runs N times faster than the wall clock (default 1 "
           "with\n"
           "                   --data-root, else a temporary data root). The time a crashed night\n"
           "                   stood still counts N times too. A later start may change N.\n"
           "  --close-after M  the operator closes the program M minutes into the night, which\n"
           "                   stays running for the next start (prints "
           "{\"night\":\"closed\",...}).\n"
           "  --status         with --data-root: print the kept night (event id, status, "
           "revision,\n"
           "                   timer phase, round) as one JSON line and change nothing.\n"
           "With --data-root or --speed the output is JSON lines, each written as soon as it is\n"
           "true: {\"eventId\",\"revision\"} after each committed change of the night, and lines\n"
           "with \"night\" (started, continued, closed, over), \"continuation\" (Continue Event's "
           "outcome) or\n"
           "\"action\" (an operator action that failed). --mode games, --leavers,\n"
           "--switch-auto-start and --edits are not available with them.\n";
}

std::vector<std::string> SimulateCommand::options() const
{
    return {"players",
            "courts",
            "minutes",
            "mode",
            "format",
            "seed",
            "arrivals",
            "leavers",
            "switch-auto-start",
            "edits",
            "policy",
            "data-root",
            "speed",
            "close-after",
            "status"};
}

// Derived from options(), so a new option takes a value unless it is erased here too; status is
// the one plain flag.
std::vector<std::string> SimulateCommand::valueOptions() const
{
    auto taking = options();
    std::erase(taking, "status");
    return taking;
}

namespace {

// Expects a night whose numbers run() has already range-checked, and returns the exit status of
// the command.
int runOnDataRoot(const CommandLine& line, const NightOptions& night, Console& console)
{
    const auto bad = [&](const std::string& what) {
        console.err << "quorvel-cli simulate: " << what << "\n";
        return kUsageStatus;
    };
    // These settings have no field in the options filled below, so they are refused here and not
    // silently dropped. The zero comparisons work because zero is the value run() uses when the
    // option is absent.
    if (night.mode == simulation::NightMode::GAMES || night.leavers > 0
        || night.switchAutoStartAfterRound > 0 || night.edits > 0)
        return bad("--mode games, --leavers, --switch-auto-start and --edits are not available "
                   "with --data-root or --speed");
    const auto root = line.value("data-root");
    // Tells a --data-root without a usable directory from one that was not given; without this
    // check the former could be played on a temporary directory and then deleted.
    if (line.has("data-root") && (!root || root->empty()))
        return bad("--data-root takes a directory");
    // Answered before speed and closing minute are looked at, and before any night is run, because
    // this request only reads the kept night.
    if (line.has("status")) {
        if (!root)
            return bad("--status needs --data-root");
        auto status = DataRootNight::status(*root);
        if (!status) {
            console.err << "quorvel-cli simulate: " << status.error().describe() << "\n";
            return kCommandFailedStatus;
        }
        console.out << status->dump() << "\n";
        return kSuccessStatus;
    }
    // Stays empty when --speed is absent, which keeps "not given" apart from an explicit 1.
    std::optional<std::int64_t> speed;
    if (line.has("speed")) {
        // The fallback 0 lies outside the accepted range, so an option that is present without a
        // value is refused as well.
        speed = number(line, "speed", 0);
        if (!speed || *speed < 1 || *speed > 100'000)
            return bad("--speed takes a whole number from 1 to 100000");
    }

    std::optional<int> closeAfter;
    if (line.has("close-after")) {
        const auto minutes = number(line, "close-after", 0);
        if (!minutes || *minutes < 1 || *minutes > 24 * 60)
            return bad("--close-after takes a minute of the night from 1 to 1440");
        closeAfter = static_cast<int>(*minutes);
    }

    // The fresh part describes a night that is still to be set up; the fields beside it apply to
    // this start of the command.
    DataRootNight::Options options;
    options.closeAfterMinutes = closeAfter;
    options.fresh.players = night.players;
    options.fresh.courts = night.courts;
    options.fresh.minutes = night.minutes;
    options.fresh.seed = night.seed;
    options.fresh.spreadArrivals = night.arrivals == simulation::Arrivals::SPREAD;
    options.fresh.singles = night.format == domain::EventFormat::SINGLES;
    // A new night needs a definite speed, so an absent one becomes 1 here, while the line after
    // next passes the optional on as it is. With --speed 60 both hold 60.
    options.fresh.speed = speed.value_or(1);
    options.speed = speed;
    std::error_code failed;
    // Set only when no data root was given; the cleanup below depends on this, so that a directory
    // named by the user is never removed.
    std::optional<std::filesystem::path> temporary;
    if (root) {
        options.dataRoot = *root;
    } else {
        std::random_device entropy;
        temporary = std::filesystem::temp_directory_path(failed)
                    / ("quorvel-simulate-" + std::to_string(entropy()) + std::to_string(entropy()));
        // The path built above is unusable if the lookup failed, so this check comes before it is
        // handed on.
        if (failed)
            return bad("no temporary directory is available");
        options.dataRoot = *temporary;
    }
    auto played = DataRootNight::run(options, console.out);
    // Runs after success and failure alike. The error code overload keeps a failed removal from
    // throwing, and its result is ignored, so the exit status reflects the night alone.
    if (temporary)
        std::filesystem::remove_all(*temporary, failed);
    if (!played) {
        console.err << "quorvel-cli simulate: " << played.error().describe() << "\n";
        return kCommandFailedStatus;
    }
    return kSuccessStatus;
}

} // namespace

int SimulateCommand::run(const CommandLine& line, Console& console)
{
    const auto bad = [&](const std::string& what) {
        console.err << "quorvel-cli simulate: " << what << "\n";
        return kUsageStatus;
    };
    // The default-constructed values serve as fallbacks for players, courts and minutes.
    NightOptions options;
    const auto players = number(line, "players", options.players);
    const auto courts = number(line, "courts", options.courts);
    const auto minutes = number(line, "minutes", options.minutes);
    const auto seed = number(line, "seed", 1);
    const auto leavers = number(line, "leavers", 0);
    const auto switchAfter = number(line, "switch-auto-start", 0);
    const auto edits = number(line, "edits", 0);
    // Has to come before the range checks, which dereference all of these values.
    if (!players || !courts || !minutes || !seed || !leavers || !switchAfter || !edits)
        return bad("--players, --courts, --minutes, --seed, --leavers, --switch-auto-start and "
                   "--edits take whole numbers");
    if (*edits < 0 || *edits > 1000)
        return bad("--edits takes a number of sessions up to 1000");
    if (*switchAfter < 0 || *switchAfter > 1000)
        return bad("--switch-auto-start takes a round number up to 1000 (0: never)");
    // Leavers are compared with the players of this same command: 10 players allow 0 to 10
    // leavers. The bounds also make the narrowing to int and the unsigned seed below lossless.
    if (*players < 2 || *players > 400 || *courts < 1 || *courts > 50 || *minutes < 15
        || *minutes > 24 * 60 || *seed < 0 || *leavers < 0 || *leavers > *players)
        return bad("use 2 to 400 players, 1 to 50 courts, 15 to 1440 minutes and at most as many "
                   "leavers as players");
    options.players = static_cast<int>(*players);
    options.courts = static_cast<int>(*courts);
    options.minutes = static_cast<int>(*minutes);
    options.seed = static_cast<std::uint64_t>(*seed);
    options.leavers = static_cast<int>(*leavers);
    options.switchAutoStartAfterRound = static_cast<int>(*switchAfter);
    options.edits = static_cast<int>(*edits);
    // The words are compared exactly, so "Timed" is refused; the same holds for format, arrivals
    // and policy. Once only two words remain possible, a single comparison picks the value.
    const auto mode = line.value("mode").value_or("timed");
    if (mode != "timed" && mode != "games")
        return bad("--mode is timed or games");
    options.mode = mode == "games" ? simulation::NightMode::GAMES : simulation::NightMode::TIMED;
    const auto format = line.value("format").value_or("doubles");
    if (format != "doubles" && format != "singles")
        return bad("--format is doubles or singles");
    options.format =
        format == "singles" ? domain::EventFormat::SINGLES : domain::EventFormat::DOUBLES;
    const auto arrivals = line.value("arrivals").value_or("spread");
    if (arrivals != "spread" && arrivals != "all")
        return bad("--arrivals is spread or all");
    options.arrivals =
        arrivals == "spread" ? simulation::Arrivals::SPREAD : simulation::Arrivals::ALL_AT_START;
    const auto policy = line.value("policy").value_or("balanced");
    if (policy != "balanced" && policy != "varied")
        return bad("--policy is balanced or varied");
    options.policy = policy == "varied" ? matching::MatchingPolicy::VARIED_CLUB_PLAY
                                        : matching::MatchingPolicy::BALANCED_CLUB_PLAY;

    // One of these options is enough: --close-after alone plays on a temporary data root at speed
    // 1. The check stands after the parsing above, so the general limits apply to these nights
    // too.
    if (line.has("data-root") || line.has("speed") || line.has("status") || line.has("close-after"))
        return runOnDataRoot(line, options, console);

    std::error_code failed;
    auto directory = std::filesystem::temp_directory_path(failed);
    if (failed)
        return bad("no temporary directory is available");
    std::random_device entropy;
    // Two random numbers in the name keep nights that run at the same time out of each other's
    // directory.
    directory /= "quorvel-simulate-" + std::to_string(entropy()) + std::to_string(entropy());
    std::filesystem::create_directories(directory, failed);
    if (failed)
        return bad("the temporary database could not be created");
    const Result<Json> report = simulation::simulateNight(options, directory);
    // The report is already held in memory, so the directory can go before the result is examined,
    // and a failed night leaves nothing behind either unless the removal itself fails.
    std::filesystem::remove_all(directory, failed);
    if (!report) {
        console.err << "quorvel-cli simulate: " << report.error().describe() << "\n";
        return 1;
    }
    console.out << report->dump(2) << "\n";
    return 0;
}

} // namespace qv::cli
