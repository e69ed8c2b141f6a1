#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv::cli {

// What a night simulated on a data root keeps beside the club data, so that a later start
// continues the same night: the shape of the night and the anchor of its scaled clock.
struct SimulatedNightSettings
{
    int players = 16;
    int courts = 3;
    int minutes = 60;
    std::uint64_t seed = 1;
    bool spreadArrivals = true;
    bool singles = false;
    // The scaled clock shows `clockOrigin` at the wall instant `wallOrigin` and runs `speed`
    // times faster than the wall clock.
    std::int64_t speed = 1;
    std::int64_t clockOrigin = 0;
    std::int64_t wallOrigin = 0;

    friend bool operator==(const SimulatedNightSettings&, const SimulatedNightSettings&) = default;
};

// The settings file "simulated-night.json" in a data root. It is written once before the club
// is touched (and again when a later start changes the speed), by writing a new file and
// renaming it over the old one, so a kill at any moment leaves either the old or the new file.
class SimulatedNightStore
{
public:
    explicit SimulatedNightStore(std::filesystem::path dataRoot)
        : m_path(std::move(dataRoot) / "simulated-night.json")
    {}

    // Nothing when no night was set up here; INVALID_ARGUMENT when the file cannot be read.
    Result<std::optional<SimulatedNightSettings>> load() const;
    Result<void> save(const SimulatedNightSettings& settings) const;
    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace qv::cli
