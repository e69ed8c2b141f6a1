/*
 * Keeps the settings of a simulated night as one JSON object in a file. save writes the complete
 * object to a neighbouring file and renames it into place, and load accepts it only when all nine
 * keys are present with usable types. A field added to the settings therefore has to be added to
 * both methods, and a file written before that would then be refused as unreadable.
 */
#include "commands/SimulatedNightStore.h"

#include "foundation/Json.h"

#include <fstream>
#include <system_error>

namespace qv::cli {

Result<std::optional<SimulatedNightSettings>> SimulatedNightStore::load() const
{
    std::error_code failed;
    if (!std::filesystem::exists(m_path, failed))
        return std::optional<SimulatedNightSettings>();
    std::ifstream in(m_path);
    // With exceptions switched off, text that is not valid JSON gives a discarded value, which the
    // is_object() test below turns into the unreadable error.
    const Json value = Json::parse(in, nullptr, false);
    const auto unreadable = [&] {
        return Error::of(ErrorCode::INVALID_ARGUMENT,
                         "The simulated night's settings could not be read.",
                         {{"path", m_path.string()}});
    };
    if (!value.is_object())
        return unreadable();
    SimulatedNightSettings settings;
    // at() throws for a missing key and get() for a wrong type; both exceptions derive from
    // Json::exception.
    try {
        settings.players = value.at("players").get<int>();
        settings.courts = value.at("courts").get<int>();
        settings.minutes = value.at("minutes").get<int>();
        settings.seed = value.at("seed").get<std::uint64_t>();
        settings.spreadArrivals = value.at("spreadArrivals").get<bool>();
        settings.singles = value.at("singles").get<bool>();
        settings.speed = value.at("speed").get<std::int64_t>();
        settings.clockOrigin = value.at("clockOrigin").get<std::int64_t>();
        settings.wallOrigin = value.at("wallOrigin").get<std::int64_t>();
    } catch (const Json::exception&) {
        return unreadable();
    }
    // The speed multiplies elapsed time, so a value below 1 would stop the scaled clock or run it
    // backwards.
    if (settings.speed < 1)
        return unreadable();
    return std::optional(settings);
}

Result<void> SimulatedNightStore::save(const SimulatedNightSettings& settings) const
{
    const Json value{{"players", settings.players},
                     {"courts", settings.courts},
                     {"minutes", settings.minutes},
                     {"seed", settings.seed},
                     {"spreadArrivals", settings.spreadArrivals},
                     {"singles", settings.singles},
                     {"speed", settings.speed},
                     {"clockOrigin", settings.clockOrigin},
                     {"wallOrigin", settings.wallOrigin}};
    // The new file lies in the same directory, so the rename stays within one file system.
    auto written = m_path;
    written += ".new";
    {
        std::ofstream out(written, std::ios::trunc);
        out << value.dump(2) << "\n";
        // Buffered text may reach the disk only at the flush, so the stream is tested after it.
        // The enclosing block then closes the file before the rename, which Windows can refuse for
        // an open file.
        out.flush();
        if (!out)
            return Error::of(ErrorCode::PERSISTENCE_ERROR,
                             "The simulated night's settings could not be written.",
                             {{"path", written.string()}});
    }
    std::error_code failed;
    std::filesystem::rename(written, m_path, failed);
    if (failed)
        return Error::of(ErrorCode::PERSISTENCE_ERROR,
                         "The simulated night's settings could not be written.",
                         {{"path", m_path.string()}, {"reason", failed.message()}});
    return success();
}

} // namespace qv::cli
