/*
 * Holds the preferences in memory and mirrors them to a key-value store. The constructor fills
 * them from the stored text through parse; after that the store is not read again, and each setter
 * changes the memory copy before save writes the whole record.
 */
#include "shell/UiPreferences.h"

#include "foundation/Json.h"

namespace qv::shell {

UiPreferencesStore::UiPreferencesStore(platform::KeyValueStore& store)
    : m_store(store)
{
    if (auto text = m_store.get(kKey))
        m_preferences = parse(*text);
}

UiPreferences UiPreferencesStore::parse(const std::string& text)
{
    UiPreferences preferences;
    // With exceptions switched off, broken text gives a discarded value, which is not an object
    // and so leads to the defaults.
    const Json record = Json::parse(text, nullptr, false);
    if (!record.is_object())
        return preferences;
    const auto version = record.find("version");
    // The type is tested before the value is read, so a version stored as "0" or 0.0 is refused
    // without throwing.
    if (version == record.end() || !version->is_number_integer()
        || version->get<std::int64_t>() != kVersion)
        return preferences;
    const auto state = record.find("state");
    if (state == record.end() || !state->is_object())
        return preferences;
    // Each field is taken only when it has the right type; anything else keeps its default.
    if (auto field = state->find("navigationCollapsed");
        field != state->end() && field->is_boolean())
        preferences.navigationCollapsed = field->get<bool>();
    // Only the type is checked, so any stored string is accepted as a theme.
    if (auto field = state->find("themePreference"); field != state->end() && field->is_string())
        preferences.themePreference = field->get<std::string>();
    if (auto field = state->find("soundEnabled"); field != state->end() && field->is_boolean())
        preferences.soundEnabled = field->get<bool>();
    return preferences;
}

// Must write the same field names and nesting that parse looks for, or a saved choice silently
// returns to its default on the next load.
std::string UiPreferencesStore::serialise(const UiPreferences& preferences)
{
    Json state = Json::object();
    state["navigationCollapsed"] = preferences.navigationCollapsed;
    state["themePreference"] = preferences.themePreference;
    state["soundEnabled"] = preferences.soundEnabled;
    Json record = Json::object();
    record["state"] = std::move(state);
    record["version"] = kVersion;
    return record.dump();
}

void UiPreferencesStore::setNavigationCollapsed(bool collapsed)
{
    m_preferences.navigationCollapsed = collapsed;
    save();
}

void UiPreferencesStore::setThemePreference(std::string theme)
{
    m_preferences.themePreference = std::move(theme);
    save();
}

void UiPreferencesStore::setSoundEnabled(bool enabled)
{
    m_preferences.soundEnabled = enabled;
    save();
}

void UiPreferencesStore::save()
{
    m_store.set(kKey, serialise(m_preferences));
}

} // namespace qv::shell
