/*
 * Converts the logging configuration between its struct, its JSON form and the text kept in the
 * preferences store. Parsing answers either a complete configuration or an error, never a partly
 * filled one. Loading runs the stored text through the JSON parser and then that check, and falls
 * back to the defaults when a stage fails.
 */
#include "DiagnosticsConfig.h"

#include "diagnostics/EventCatalogue.h"
#include "platform/KeyValueStore.h"

namespace qv::diagnostics {

namespace {

Error invalid(std::string message)
{
    return Error::of(ErrorCode::INVALID_ARGUMENT, std::move(message));
}

// A switch member: absent keeps the base value, anything but a boolean is refused.
Result<bool> readSwitch(const Json& value, const char* key, bool base)
{
    // With a base of true, an absent key gives true and false gives false, while 0 or the string
    // "false" is an error.
    const auto found = value.find(key);
    if (found == value.end())
        return base;
    if (!found->is_boolean())
        return invalid(std::string("The diagnostics setting ") + key + " must be true or false.");
    return found->get<bool>();
}

} // namespace

Json DiagnosticsConfig::toJson() const
{
    // No category list is written as null and not left out, because parseDiagnosticsConfig refuses
    // a value without "categories".
    return {{"level", logLevelName(level)},
            {"categories", categories ? Json(*categories) : Json()},
            {"consoleEnabled", consoleEnabled},
            {"recordingEnabled", recordingEnabled}};
}

Result<DiagnosticsConfig> parseDiagnosticsConfig(const Json& value, const DiagnosticsConfig& base)
{
    if (!value.is_object())
        return invalid("The diagnostics configuration must be an object.");

    // Level and categories must be in the value; only the two switches fall back to the base. So
    // {"level": "INFO"} alone is refused.
    DiagnosticsConfig config;
    const auto level = value.find("level");
    // A missing level, one that is not a string and an unknown name all end as nullopt and share
    // one message.
    const auto parsedLevel = level != value.end() && level->is_string()
                                 ? parseLogLevel(level->get<std::string>())
                                 : std::nullopt;
    if (!parsedLevel)
        return invalid("The diagnostics level must be one of ERROR, WARN, INFO, DEBUG or TRACE.");
    config.level = *parsedLevel;

    const auto categories = value.find("categories");
    if (categories == value.end())
        return invalid("The diagnostics categories must be given (null for all).");
    if (!categories->is_null()) {
        if (!categories->is_array())
            return invalid("The diagnostics categories must be null or a list of categories.");
        std::vector<std::string> names;
        // One unknown name refuses the whole list. An empty list is accepted and stays distinct
        // from null, which means all categories.
        for (const Json& category : *categories) {
            if (!category.is_string() || !isLogCategory(category.get<std::string>()))
                return invalid("The diagnostics categories must be known log categories.");
            names.push_back(category.get<std::string>());
        }
        config.categories = std::move(names);
    }

    const auto consoleEnabled = readSwitch(value, "consoleEnabled", base.consoleEnabled);
    if (!consoleEnabled)
        return consoleEnabled.error();
    const auto recordingEnabled = readSwitch(value, "recordingEnabled", base.recordingEnabled);
    if (!recordingEnabled)
        return recordingEnabled.error();
    config.consoleEnabled = *consoleEnabled;
    config.recordingEnabled = *recordingEnabled;
    return config;
}

DiagnosticsConfig loadDiagnosticsConfig(const platform::KeyValueStore* preferences) noexcept
{
    const DiagnosticsConfig defaults;
    if (!preferences)
        return defaults;
    // The function is noexcept, so an exception from the store that got past this block would end
    // the program.
    try {
        const auto text = preferences->get(std::string(kDiagnosticsConfigKey));
        if (!text)
            return defaults;
        const Json value = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded())
            return defaults;
        // With the defaults as base, stored text that lacks a switch still loads and gets that
        // switch's default.
        auto config = parseDiagnosticsConfig(value, defaults);
        return config ? std::move(config).value() : defaults;
    } catch (...) {
        return defaults;
    }
}

void storeDiagnosticsConfig(platform::KeyValueStore* preferences,
                            const DiagnosticsConfig& config) noexcept
{
    if (!preferences)
        return;
    try {
        preferences->set(std::string(kDiagnosticsConfigKey), config.toJson().dump());
    } catch (...) {
        // The configuration still applies to this run.
    }
}

void removeDiagnosticsConfig(platform::KeyValueStore* preferences) noexcept
{
    if (!preferences)
        return;
    try {
        preferences->remove(std::string(kDiagnosticsConfigKey));
    } catch (...) {
        // Nothing to undo: the defaults apply to this run either way.
    }
}

} // namespace qv::diagnostics
