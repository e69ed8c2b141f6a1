// quorvel-generate-club: writes a realistic club history into a profile directory, the way the
// desktop program would keep it, then checks what it wrote: the integrity check must pass and
// every night must read back through the repositories.
//
//   quorvel-generate-club [--profile DIR] [--years N] [--nights-per-year N] [--players N]
//                         [--players-per-night N] [--courts N] [--rounds N] [--seed N] [--small]
//
// The database lands in DIR/quorvel-sahpool/quorvel.sqlite3 (default DIR: ./quorvel-club).
// --small is one year of ten nights, for quick runs.

#include "ClubGenerator.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/IntegrityCheck.h"
#include "persistence/sqlite/Connection.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace qv;

// Returns 2, so a script can tell a bad command line from a failed generation or check, which ends
// with 1.
int usage()
{
    std::cerr << "usage: quorvel-generate-club [--profile DIR] [--years N] [--nights-per-year N] "
                 "[--players N] [--players-per-night N] [--courts N] [--rounds N] [--seed N] "
                 "[--small]\n";
    return 2;
}

// Parses a whole non-negative int and leaves `target` untouched on failure, so a default in the
// shape survives a rejected value. Zero is accepted.
bool readNumber(std::string_view text, int& target)
{
    try {
        std::size_t used = 0;
        const int value = std::stoi(std::string(text), &used);
        // `std::stoi` stops at the first character it cannot use: for "12x" it returns 12 with
        // `used` at 2 while the text is 3 long, so the length comparison is what rejects trailing
        // characters.
        if (used != text.size() || value < 0)
            return false;
        target = value;
        return true;
    } catch (...) {
        // `std::stoi` throws when there are no digits or the value does not fit an int; both count
        // as a bad number here.
        return false;
    }
}

// Reads every night back through the repositories, as the event reader would.
Result<int> readEveryNight(const std::filesystem::path& file, const bench::GeneratedClub& club)
{
    // Opens its own read-only connection, so the nights come from the database file and this pass
    // cannot alter them.
    auto connection =
        persistence::sqlite::Connection::open(file, persistence::sqlite::OpenMode::ReadOnly);
    if (!connection)
        return connection.error();
    // The clock stands at the running night's "now", so time-dependent code sees that night as it
    // was left and not at today's date.
    platform::FakeClock clock(club.nowMs);
    persistence::ConnectionExecutor executor(*connection);
    persistence::PersistenceBundle persistence(
        {executor, diagnostics::NullLogger::instance(), clock, clock, nullptr});
    int nights = 0;
    for (const auto& id : club.nightIds) {
        // One transaction per night, and the first failure ends the pass with that night's error.
        auto checked = persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<void> {
                const auto fail = [](const Error& error) { return error; };
                // Two outcomes are failures: the query itself fails, or it succeeds but finds no
                // event, which becomes NOT_FOUND. The reads below only have to succeed; their
                // contents are not examined, so an empty list or an absent record passes.
                if (auto r = persistence.events.findById(id, tx); !r || !*r)
                    return r ? Error::of(ErrorCode::NOT_FOUND) : fail(r.error());
                if (auto r = persistence.attendance.listByEvent(id, tx); !r)
                    return r.error();
                if (auto r = persistence.games.listByEvent(id, tx); !r)
                    return r.error();
                if (auto r = persistence.eventPayments.listByEvent(id, tx); !r)
                    return r.error();
                if (auto r = persistence.pendingProposals.listByEvent(id, tx); !r)
                    return r.error();
                if (auto r = persistence.runtimeCheckpoints.findByEvent(id, tx); !r)
                    return r.error();
                if (auto r = persistence.clubEventSnapshots.findByEvent(id, tx); !r)
                    return r.error();
                if (auto r = persistence.eventPlayerPairings.listByEvent(id, tx); !r)
                    return r.error();
                return success();
            });
        if (!checked)
            return checked.error();
        ++nights;
    }
    return nights;
}

} // namespace

// Exits with 0 when generation and both checks succeed, 1 when one of them fails and 2 for a bad
// command line.
int main(int argc, char** argv)
{
    std::filesystem::path profile = "quorvel-club";
    bench::ClubShape shape;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Handled before the value check below because it takes no value. Options apply from left
        // to right, so "--small --years 3" gives three years of ten nights, while "--years 3
        // --small" gives one year.
        if (option == "--small") {
            shape.years = 1;
            shape.nightsPerYear = 10;
            continue;
        }
        // Every other option needs a value, so a last argument without one, known or not, ends in
        // the usage text.
        if (i + 1 >= argc)
            return usage();
        const std::string_view value = argv[++i];
        int seed = 0;
        // The first matching name decides and an unknown name yields false. The comma expressions
        // make an assignment count as true. The seed is read through an int, so it is limited to
        // the int range, and `shape.seed` changes only once the number has parsed.
        const bool ok =
            option == "--profile"             ? (profile = std::string(value), true)
            : option == "--years"             ? readNumber(value, shape.years)
            : option == "--nights-per-year"   ? readNumber(value, shape.nightsPerYear)
            : option == "--players"           ? readNumber(value, shape.players)
            : option == "--players-per-night" ? readNumber(value, shape.playersPerNight)
            : option == "--courts"            ? readNumber(value, shape.courts)
            : option == "--rounds"            ? readNumber(value, shape.roundsPerNight)
            : option == "--seed"
                ? (readNumber(value, seed) && (shape.seed = static_cast<std::uint64_t>(seed), true))
                : false;
        // Leaves before generation starts, so a bad command line never replaces an existing
        // database.
        if (!ok)
            return usage();
    }

    // Three steady-clock readings split the run: generation first, then everything from reopening
    // the file to the last night read back.
    const auto started = std::chrono::steady_clock::now();
    auto club = bench::generateClubDatabase(profile, shape);
    if (!club) {
        std::cerr << "generation failed: " << club.error() << "\n";
        return 1;
    }
    const auto generated = std::chrono::steady_clock::now();
    const auto file = bench::clubDatabaseFile(profile);

    auto connection =
        persistence::sqlite::Connection::open(file, persistence::sqlite::OpenMode::ReadOnly);
    if (!connection) {
        std::cerr << "cannot reopen " << file << ": " << connection.error() << "\n";
        return 1;
    }
    persistence::ConnectionExecutor executor(*connection);
    platform::SystemClock clock;
    auto report = persistence::IntegrityCheck(executor, clock).checkCurrentDatabase();
    // `report` must be tested before it is dereferenced. An empty result means the check could not
    // run and prints its error; a report that is not ok means it ran and found problems, and is
    // printed whole as JSON.
    if (!report || !report->ok) {
        std::cerr << "integrity check failed: "
                  << (report ? report->toJson().dump(2) : report.error().describe()) << "\n";
        return 1;
    }
    // Runs after the integrity check and covers what that result alone does not show: that the
    // repositories can load the stored nights.
    auto nights = readEveryNight(file, *club);
    if (!nights) {
        std::cerr << "a night does not read back: " << nights.error() << " "
                  << nights.error().details.dump() << "\n";
        return 1;
    }
    const auto checked = std::chrono::steady_clock::now();
    // Converts to fractional seconds, so 1500 ms prints as 1.5 and not as a truncated 1.
    const auto seconds = [](auto from, auto to) {
        return std::chrono::duration<double>(to - from).count();
    };

    // The size is divided as an integer, so a file of 3.9 MiB is shown as 3.
    std::cout << "database             " << file.string() << " ("
              << std::filesystem::file_size(file) / 1024 / 1024 << " MiB)\n"
              << "nights               " << club->nightIds.size()
              << " (running: " << club->runningNightId << ")\n"
              << "players              " << club->players << "\n"
              << "attendances          " << club->attendances << " with "
              << club->attendanceHistoryEntries << " history entries\n"
              << "payments             " << club->payments << "\n"
              << "games                " << club->games << "\n"
              << "pairings             " << club->pairings << "\n"
              << "pending proposals    " << club->pendingProposals << "\n"
              << "runtime records      " << club->runtimeCheckpoints << "\n"
              << "integrity            " << report->statistics.recordsChecked << " records, "
              << report->statistics.errorCount << " errors, " << report->statistics.warningCount
              << " warnings\n"
              << "read back            " << *nights << " nights\n"
              << "generated in         " << seconds(started, generated) << " s\n"
              << "checked in           " << seconds(generated, checked) << " s\n";
    return 0;
}
