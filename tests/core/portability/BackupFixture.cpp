/*
 * OpenClub wires storage, persistence, service environment and backup service together over one
 * profile directory for the backup tests. The constructor opens the storage and then builds the
 * backup service, and tests must look at opened() before using either. The counters for timer
 * stops and starts live in the fixture, so they carry on when useSizeLimit replaces the service.
 */
#include "core/portability/BackupFixture.h"

#include "platform/Crypto.h"
#include "portability/BackupFormat.h"

#include <algorithm>
#include <vector>

namespace qv::test {

// Members are built in the order the class declares them, not in the order of this list.
// Persistence takes the storage client, logger, clocks and crypto, so those must stay declared
// above it, and environment must stay below it.
OpenClub::OpenClub(const std::filesystem::path& profile)
    : profileDirectory(profile)
    , storage({profile, nullptr, nullptr, nullptr, {}})
    , persistence({storage.client(), logger, clock, monotonic, &crypto})
    , environment{persistence, clock, monotonic, crypto, logger}
    , locks(profile)
{
    m_opened = storage.open().ok();
    useSizeLimit(portability::kDefaultBackupSizeLimit);
}

void OpenClub::useSizeLimit(std::int64_t sizeLimit)
{
    // The limit is one of the construction options, so changing it means a new service. The two
    // callbacks capture this, which ties the service to the fixture's address.
    backups = std::make_unique<portability::BackupService>(
        portability::BackupService::Options{environment,
                                            storage.client(),
                                            storage.databasePath(),
                                            locks,
                                            nullptr,
                                            profileDirectory / "safety-backups",
                                            "1.5.0",
                                            sizeLimit,
                                            [this] { ++timerStops; },
                                            [this] { ++timerStarts; }});
}

OpenClub::~OpenClub()
{
    (void)storage.close();
}

std::map<std::string, std::string> OpenClub::tableDigests()
{
    std::map<std::string, std::string> digests;
    for (const auto table : portability::tablesInDeleteOrder()) {
        auto rows = database().query("SELECT * FROM " + std::string(table));
        if (!rows) {
            // A table that cannot be read gets a marker no readable table can produce, so it shows
            // up as a difference instead of as an empty table.
            digests[std::string(table)] = "unreadable";
            continue;
        }
        std::vector<std::string> lines;
        for (const auto& row : *rows) {
            std::string line;
            // The variant index goes before the value so that the type counts too: an integer 1
            // and a text 1 give different lines.
            for (const auto& value : row.values())
                line += std::to_string(value.index()) + ":"
                        + persistence::sqlite::describeValue(value) + "|";
            lines.push_back(std::move(line));
        }
        std::sort(lines.begin(), lines.end());
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        digests[std::string(table)] =
            std::to_string(lines.size()) + " rows " + platform::sha256Hex(all);
    }
    return digests;
}

} // namespace qv::test
