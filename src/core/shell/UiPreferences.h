#pragma once

#include "platform/KeyValueStore.h"

#include <string>

namespace qv::shell {

// The operator's interface choices that outlast the window: whether the navigation drawer is
// closed on wide windows, the theme, and whether the round sound plays.
struct UiPreferences
{
    bool navigationCollapsed = false;
    std::string themePreference = "system";
    bool soundEnabled = true;

    friend bool operator==(const UiPreferences&, const UiPreferences&) = default;
};

// Keeps the preferences under "mossbank.ui-preferences" as {"state": {...}, "version": 0}.
// Stored fields are laid over the defaults; a missing or unreadable record, or one of another
// version, gives the defaults. Every change rewrites the whole record.
class UiPreferencesStore
{
public:
    static constexpr const char* kKey = "mossbank.ui-preferences";
    static constexpr int kVersion = 0;

    // Reads the stored record once; the store must outlive this object.
    explicit UiPreferencesStore(platform::KeyValueStore& store);

    [[nodiscard]] const UiPreferences& preferences() const { return m_preferences; }

    void setNavigationCollapsed(bool collapsed);
    void setThemePreference(std::string theme);
    void setSoundEnabled(bool enabled);

    // The preferences a stored text stands for.
    [[nodiscard]] static UiPreferences parse(const std::string& text);
    [[nodiscard]] static std::string serialise(const UiPreferences& preferences);

private:
    void save();

    platform::KeyValueStore& m_store;
    UiPreferences m_preferences;
};

} // namespace qv::shell
