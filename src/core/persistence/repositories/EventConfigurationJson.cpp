/*
 * Turns an event configuration into JSON text, and parsed JSON back into a configuration. The
 * writer emits the mode alone or the mode with five timer members, and the reader accepts just
 * those two shapes, so a new member must be added to both functions and to kTimerMembers. Reading
 * settles the mode first, then the set of members, then the type of each value.
 */
#include "persistence/repositories/EventConfigurationJson.h"

#include "foundation/JsonNumber.h"
#include "persistence/PersistenceError.h"

#include <array>
#include <string_view>

namespace qv::persistence {
namespace {

using domain::EventMode;

// Includes mode, because the size of this list is compared with the size of the whole object.
constexpr std::array<std::string_view, 6> kTimerMembers = {"mode",
                                                           "roundDurationSeconds",
                                                           "nextPickLeadTimeSeconds",
                                                           "changeoverDurationSeconds",
                                                           "autoPick",
                                                           "autoStart"};

Error invalidMember(std::string_view member)
{
    return persistenceError("Invalid persisted Event configuration " + std::string(member) + ".");
}

} // namespace

std::string eventConfigurationJson(const domain::EventConfiguration& configuration)
{
    Json json = {{"mode", domain::enumName(configuration.mode())}};
    if (const auto& timer = configuration.timer) {
        json["roundDurationSeconds"] = timer->roundDurationSeconds;
        json["nextPickLeadTimeSeconds"] = timer->nextPickLeadTimeSeconds;
        json["changeoverDurationSeconds"] = timer->changeoverDurationSeconds;
        json["autoPick"] = timer->autoPick;
        json["autoStart"] = timer->autoStart;
    }
    return json.dump();
}

Result<domain::EventConfiguration> parseEventConfiguration(const Json& json)
{
    const auto mode = json.find("mode");
    // The string test guards the get call, which would throw on a number. A missing or non-string
    // mode becomes nullopt and is refused below.
    const auto parsedMode = mode != json.end() && mode->is_string()
                                ? domain::enumFromName<EventMode>(mode->get<std::string>())
                                : std::nullopt;
    if (!parsedMode)
        return invalidMember("mode");

    if (*parsedMode == EventMode::GAME_BASED) {
        if (json.size() != 1)
            return persistenceError("Invalid persisted GAME_BASED Event configuration.");
        return domain::EventConfiguration::gameBased();
    }

    // Keys in an object are unique, so equal size plus the presence of each listed name means an
    // exact match. A misspelt autoPick fails on contains, and a seventh member fails on size.
    bool exactMembers = json.size() == kTimerMembers.size();
    for (const auto member : kTimerMembers)
        exactMembers = exactMembers && json.contains(member);
    if (!exactMembers)
        return persistenceError("Invalid persisted TIMER_BASED Event configuration.");

    domain::TimerConfiguration timer;
    const auto integer = [&](std::string_view member, std::int64_t& target) -> Result<void> {
        const auto value = jsonSafeInteger(json.at(member));
        if (!value)
            return invalidMember(member);
        target = *value;
        return success();
    };
    const auto boolean = [&](std::string_view member, bool& target) -> Result<void> {
        const Json& value = json.at(member);
        if (!value.is_boolean())
            return invalidMember(member);
        target = value.get<bool>();
        return success();
    };
    // The braced list is built in full, left to right, before the loop starts, so all five reads
    // run even if the first fails. The loop then returns the earliest failure in this order, and
    // timer is used only when there is none.
    for (auto read : {integer("roundDurationSeconds", timer.roundDurationSeconds),
                      integer("nextPickLeadTimeSeconds", timer.nextPickLeadTimeSeconds),
                      integer("changeoverDurationSeconds", timer.changeoverDurationSeconds),
                      boolean("autoPick", timer.autoPick),
                      boolean("autoStart", timer.autoStart)}) {
        if (!read)
            return read.error();
    }
    return domain::EventConfiguration::timerBased(timer);
}

} // namespace qv::persistence
