/*
 * Checks that preferences written to a JSON file can be read by a later store, and that a damaged
 * file does not stop the store from working.
 */
#include "platform/KeyValueStore.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qv::platform;

TEST(JsonFilePreferences, values_survive_a_new_store_on_the_same_file)
{
    qv::test::TempDirectory directory;
    // The webview folder does not exist yet, so the store has to create it when saving.
    const auto file = directory / "webview" / "preferences.json";
    {
        JsonFilePreferences preferences(file);
        preferences.set("mossbank.ui-preferences",
                        R"({"state":{"soundEnabled":true},"version":0})");
        preferences.set("mossbank.last-login-user", "user-1");
        // Set and then removed, to show that the removal also reaches the file.
        preferences.remove("mossbank.last-login-user");
    }
    JsonFilePreferences reopened(file);
    EXPECT_EQ(reopened.get("mossbank.ui-preferences"),
              R"({"state":{"soundEnabled":true},"version":0})");
    EXPECT_FALSE(reopened.get("mossbank.last-login-user"));
}

TEST(JsonFilePreferences, an_unreadable_file_is_set_aside_and_the_store_starts_empty)
{
    qv::test::TempDirectory directory;
    const auto file = directory / "preferences.json";
    {
        std::ofstream(file) << "{ not json";
    }

    JsonFilePreferences preferences(file);
    EXPECT_FALSE(preferences.get("quorvel.diagnostics"));
    preferences.set("quorvel.diagnostics", "{}");

    // The damaged file must be kept under a new name, not overwritten. The suffix varies, so files
    // are counted by prefix.
    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        if (entry.path().filename().string().starts_with("preferences.json.corrupt-"))
            ++asideCount;
    }
    EXPECT_EQ(asideCount, 1);
    // Read through a new store, so the value must come from the file and not from memory.
    EXPECT_EQ(JsonFilePreferences(file).get("quorvel.diagnostics"), "{}");
}
