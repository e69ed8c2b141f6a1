/*
 * Exercises UiPreferencesStore in two ways: parse, which turns stored text into preferences, and
 * the setters, which write the whole record back to a key-value store. Text that cannot be used
 * gives the defaults instead of an error, so the callers here never handle a failure.
 */
#include "shell/UiPreferences.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::shell;

TEST(UiPreferences, defaults_when_nothing_usable_is_stored)
{
    const UiPreferences defaults;
    EXPECT_FALSE(defaults.navigationCollapsed);
    EXPECT_EQ(defaults.themePreference, "system");
    EXPECT_TRUE(defaults.soundEnabled);

    // Each text breaks a different condition: valid JSON, an object at the root, a version that is
    // the number 0, and a state that is an object.
    const char* unusable[] = {
        "",
        "not json",
        "[]",
        R"({"state":{"soundEnabled":false}})",               // no version
        R"({"state":{"soundEnabled":false},"version":1})",   // another version
        R"({"state":{"soundEnabled":false},"version":"0"})", // version of the wrong type
        R"({"state":[false],"version":0})",
    };
    for (const char* text : unusable)
        EXPECT_EQ(UiPreferencesStore::parse(text), defaults) << text;

    platform::InMemoryKeyValueStore empty;
    EXPECT_EQ(UiPreferencesStore(empty).preferences(), defaults);
}

TEST(UiPreferences, stored_fields_are_laid_over_the_defaults)
{
    const auto partial =
        UiPreferencesStore::parse(R"({"state":{"soundEnabled":false},"version":0})");
    EXPECT_FALSE(partial.soundEnabled);
    EXPECT_FALSE(partial.navigationCollapsed);
    EXPECT_EQ(partial.themePreference, "system");

    // A field of the wrong type keeps its default; the others still count.
    const auto mixed = UiPreferencesStore::parse(
        R"({"state":{"navigationCollapsed":"yes","themePreference":"dark","soundEnabled":0},"version":0})");
    EXPECT_FALSE(mixed.navigationCollapsed);
    EXPECT_EQ(mixed.themePreference, "dark");
    EXPECT_TRUE(mixed.soundEnabled);
}

TEST(UiPreferences, every_change_rewrites_the_record_and_it_lasts)
{
    test::TempDirectory directory;
    const auto file = directory.path() / "preferences.json";
    {
        // The inner scope ends the first store before the file is opened again, so the values
        // checked last can only have come from disk.
        platform::JsonFilePreferences store(file);
        UiPreferencesStore preferences(store);
        preferences.setNavigationCollapsed(true);
        // One change writes all three fields, untouched defaults included. The text is compared
        // exactly, so the alphabetical key order matters too.
        EXPECT_EQ(
            store.get(UiPreferencesStore::kKey),
            R"({"state":{"navigationCollapsed":true,"soundEnabled":true,"themePreference":"system"},"version":0})");
        preferences.setSoundEnabled(false);
        preferences.setThemePreference("dark");
    }
    platform::JsonFilePreferences reopened(file);
    // Positional values: navigation, theme, sound. This is not the order of the keys in the stored
    // text.
    const UiPreferences expected{true, "dark", false};
    EXPECT_EQ(UiPreferencesStore(reopened).preferences(), expected);
}
