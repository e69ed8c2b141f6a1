/*
 * Builds start-up events and converts them to and from JSON. Writing leaves absent optionals out,
 * and reading treats a missing optional field and one of the wrong kind alike, as absent. Only
 * event, stage and level can make fromJson reject a value, so one bad measurement does not lose
 * the whole step.
 */
#include "persistence/StartupEvent.h"

#include <cmath>

namespace qv::persistence {
namespace {

// Accepts fractional numbers as well as integers, because a duration may arrive as a
// floating-point value. Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13.
std::optional<std::int64_t> integerMember(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    const double number = found->get<double>();
    // The bound lies just under 2^53 (about 9.007e15), so the rounded value is exact and fits 64
    // bits; llround has no defined result for numbers outside its range.
    if (!std::isfinite(number) || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(number));
}

std::optional<std::string> textMember(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

StartupEvent
StartupEvent::info(std::string event, std::string stage, std::optional<std::int64_t> durationMs)
{
    StartupEvent result;
    result.event = std::move(event);
    result.stage = std::move(stage);
    result.durationMs = durationMs;
    return result;
}

StartupEvent StartupEvent::error(std::string event,
                                 std::string stage,
                                 std::optional<std::int64_t> durationMs,
                                 std::string errorCode)
{
    // Starts from an INFO event, so the level must be overwritten afterwards.
    StartupEvent result = info(std::move(event), std::move(stage), durationMs);
    result.level = StartupEventLevel::ERROR;
    result.errorCode = std::move(errorCode);
    return result;
}

Json StartupEvent::toJson() const
{
    // These three keys are written unconditionally because fromJson refuses an object that lacks
    // one of them.
    Json json{{"event", event},
              {"stage", stage},
              {"level", level == StartupEventLevel::ERROR ? "ERROR" : "INFO"}};
    if (durationMs)
        json["durationMs"] = *durationMs;
    if (errorCode)
        json["errorCode"] = *errorCode;
    if (errorName)
        json["errorName"] = *errorName;
    if (sqliteVersion)
        json["sqliteVersion"] = *sqliteVersion;
    if (vfs)
        json["vfs"] = *vfs;
    if (poolCapacity)
        json["poolCapacity"] = *poolCapacity;
    return json;
}

std::optional<StartupEvent> StartupEvent::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto event = textMember(value, "event");
    auto stage = textMember(value, "stage");
    auto level = textMember(value, "level");
    // The level is checked against both names here, so the two-way choice below cannot turn an
    // unknown level into INFO.
    if (!event || !stage || !level || (*level != "INFO" && *level != "ERROR"))
        return std::nullopt;
    StartupEvent result;
    result.event = std::move(*event);
    result.stage = std::move(*stage);
    result.level = *level == "ERROR" ? StartupEventLevel::ERROR : StartupEventLevel::INFO;
    result.durationMs = integerMember(value, "durationMs");
    result.errorCode = textMember(value, "errorCode");
    result.errorName = textMember(value, "errorName");
    result.sqliteVersion = textMember(value, "sqliteVersion");
    result.vfs = textMember(value, "vfs");
    result.poolCapacity = integerMember(value, "poolCapacity");
    return result;
}

} // namespace qv::persistence
