#pragma once

#include "commands/SimulatedNightStore.h"
#include "foundation/Json.h"
#include "foundation/Result.h"

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace qv::cli {

// A club night played in real time, scaled, on a data root the program can open afterwards,
// and continued after a crash the way the program continues it: every start goes through the
// program's start-up path (the services, the database, sign-in, the running event's recovery
// check), and a night the check holds is taken up with Continue Event and the confirmation the
// simulated operator gives. One JSON line is written for each committed change of the night,
// after it committed, and one for each start, continuation and the end of the night.
class DataRootNight
{
public:
    struct Options
    {
        std::filesystem::path dataRoot;
        // The night's shape and clock when nothing was set up on the data root yet.
        SimulatedNightSettings fresh;
        // The clock speed asked for now, when it should change from the stored one.
        std::optional<std::int64_t> speed;
        // The operator closes the program this many minutes into the night, leaving the night
        // running for a later start to continue.
        std::optional<int> closeAfterMinutes;
    };

    // Plays the night (the set-up, the continuation, or the rest of it) to its end, or until
    // the program is closed; answers once the night is over, also when it already was.
    static Result<void> run(const Options& options, std::ostream& out);

    // The night kept on the data root as one JSON object: its event id, status, revision, timer
    // phase and round; {"night": "none"} before it started. Reads only.
    static Result<Json> status(const std::filesystem::path& dataRoot);
};

} // namespace qv::cli
