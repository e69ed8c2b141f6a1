/*
 * Checks how the diagnostics settings are parsed, stored, applied and reset. A value comes in as
 * JSON, text or a typed configuration, is validated as a whole, and then reaches the logger, the
 * preferences store and the recording switch together. A refused value leaves the current settings
 * alone. Unreadable stored text or a store that throws leads to the defaults, so diagnostics keep
 * working without usable preferences.
 */
#include "diagnostics/Diagnostics.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv::diagnostics;
using qv::Json;

namespace qv::diagnostics {

// Readable failure output.
void PrintTo(const DiagnosticsConfig& config, std::ostream* out)
{
    *out << config.toJson().dump();
}

} // namespace qv::diagnostics

namespace {

// The stores take std::string keys, so the constant is converted once for the whole file.
const std::string kKey(kDiagnosticsConfigKey);

// Keeps whatever it is given, even while recordingEnabled is false. An empty records list
// therefore proves that the caller held the record back, not that this class dropped it.
class FakeRecording final : public RecordingSink
{
public:
    void record(const LogRecord& record) noexcept override { records.push_back(record); }
    void setRecordingEnabled(bool enabled) noexcept override
    {
        recordingEnabled = enabled;
        ++switchCount;
    }

    std::vector<LogRecord> records;
    bool recordingEnabled = false;
    int switchCount = 0;
};

// A preferences store whose disk has gone away.
class BrokenStore final : public qv::platform::KeyValueStore
{
public:
    // Reading, writing and removing all throw, so loading, applying and resetting each have to
    // cope with an exception from the store.
    std::optional<std::string> get(const std::string&) const override
    {
        throw std::runtime_error("unreadable");
    }
    void set(const std::string&, const std::string&) override { throw std::runtime_error("full"); }
    void remove(const std::string&) override { throw std::runtime_error("read-only"); }
};

// Builds an expected value by position: level, categories, console switch, recording switch. For
// the categories, nullopt stands for JSON null, which is a different value from an empty list.
DiagnosticsConfig config(LogLevel level,
                         std::optional<std::vector<std::string>> categories,
                         bool consoleEnabled,
                         bool recordingEnabled)
{
    return {level, std::move(categories), consoleEnabled, recordingEnabled};
}

} // namespace

TEST(DiagnosticsConfig, parsing_validates_against_a_base)
{
    // Both switches are the opposite of the built-in defaults, which have the console off and
    // recording on. A missing switch filled from the defaults instead of from this base would be
    // noticed.
    const DiagnosticsConfig base = config(LogLevel::WARN, std::nullopt, true, false);
    struct Case
    {
        const char* name;
        Json value;
        // Empty when the value must be refused.
        std::optional<DiagnosticsConfig> expected;
    };
    // The level and the categories have to be present; the two switches may be left out, but null
    // does not count as left out. One bad entry spoils the whole value: {"round", "rounds"} is
    // refused and not cut down to "round".
    const Case cases[] = {
        {"full value",
         {{"level", "DEBUG"},
          {"categories", {"round", "timer"}},
          {"consoleEnabled", false},
          {"recordingEnabled", true}},
         config(LogLevel::DEBUG, std::vector<std::string>{"round", "timer"}, false, true)},
        {"missing switches keep the base",
         {{"level", "TRACE"}, {"categories", nullptr}},
         config(LogLevel::TRACE, std::nullopt, true, false)},
        {"one switch given",
         {{"level", "INFO"}, {"categories", nullptr}, {"recordingEnabled", true}},
         config(LogLevel::INFO, std::nullopt, true, true)},
        {"empty category list",
         {{"level", "INFO"}, {"categories", Json::array()}},
         config(LogLevel::INFO, std::vector<std::string>{}, true, false)},
        {"unknown members are ignored",
         {{"level", "INFO"}, {"categories", nullptr}, {"colour", "red"}},
         config(LogLevel::INFO, std::nullopt, true, false)},
        {"categories missing", {{"level", "INFO"}}, std::nullopt},
        {"level missing", {{"categories", nullptr}}, std::nullopt},
        {"level lower case", {{"level", "info"}, {"categories", nullptr}}, std::nullopt},
        {"level unknown", {{"level", "VERBOSE"}, {"categories", nullptr}}, std::nullopt},
        {"level a number", {{"level", 2}, {"categories", nullptr}}, std::nullopt},
        {"unknown category",
         {{"level", "INFO"}, {"categories", {"round", "rounds"}}},
         std::nullopt},
        {"category not text", {{"level", "INFO"}, {"categories", {1}}}, std::nullopt},
        {"categories as text", {{"level", "INFO"}, {"categories", "round"}}, std::nullopt},
        {"switch as text",
         {{"level", "INFO"}, {"categories", nullptr}, {"consoleEnabled", "true"}},
         std::nullopt},
        {"switch as null",
         {{"level", "INFO"}, {"categories", nullptr}, {"recordingEnabled", nullptr}},
         std::nullopt},
        {"not an object", Json::array({"INFO"}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseDiagnosticsConfig(c.value, base);
        // Stops at the first case whose acceptance is wrong, so the branches below read the value
        // or the error only where it exists.
        ASSERT_EQ(parsed.ok(), c.expected.has_value()) << c.name;
        if (parsed)
            EXPECT_EQ(*parsed, *c.expected) << c.name;
        else
            EXPECT_EQ(parsed.error().code, qv::ErrorCode::INVALID_ARGUMENT) << c.name;
    }
}

TEST(DiagnosticsConfig, the_stored_value_is_read_with_defaults_for_anything_unusable)
{
    const DiagnosticsConfig defaults;
    EXPECT_EQ(defaults, config(LogLevel::INFO, std::nullopt, false, true));

    qv::platform::InMemoryKeyValueStore store;
    EXPECT_EQ(loadDiagnosticsConfig(&store), defaults);
    EXPECT_EQ(loadDiagnosticsConfig(nullptr), defaults);
    // Empty text, broken JSON, JSON that is no object, a missing member and an unknown level.
    // Nothing is rescued from a bad value: {"level":"DEBUG"} lacks the categories, so the result
    // is INFO and not DEBUG.
    for (const char* text : {"",
                             "{not json",
                             "null",
                             R"({"level":"DEBUG"})",
                             R"({"level":"LOUD","categories":null})"}) {
        store.set(kKey, text);
        EXPECT_EQ(loadDiagnosticsConfig(&store), defaults) << text;
    }
    // Usable, but without switches. They are taken from the defaults, which gives console off and
    // recording on.
    store.set(kKey, R"({"level":"DEBUG","categories":["sqlite"]})");
    EXPECT_EQ(loadDiagnosticsConfig(&store),
              config(LogLevel::DEBUG, std::vector<std::string>{"sqlite"}, false, true));

    const BrokenStore broken;
    EXPECT_EQ(loadDiagnosticsConfig(&broken), defaults);
}

TEST(Diagnostics, starts_from_the_stored_configuration_and_tells_the_recording)
{
    qv::platform::FakeClock clock;
    qv::platform::InMemoryKeyValueStore store;
    store.set(
        kKey,
        R"({"level":"WARN","categories":null,"consoleEnabled":true,"recordingEnabled":false})");
    FakeRecording recording;
    // Set to the opposite of the stored value, so that false afterwards can only come from the
    // constructor.
    recording.recordingEnabled = true;

    Diagnostics diagnostics(clock, &store, &recording, [](LogLevel, std::string_view) {});
    EXPECT_EQ(diagnostics.getConfig(), config(LogLevel::WARN, std::nullopt, true, false));
    EXPECT_FALSE(recording.recordingEnabled);
    EXPECT_EQ(diagnostics.recording(), &recording);
}

TEST(Diagnostics, apply_stores_accepted_values_and_switches_the_recording)
{
    qv::platform::FakeClock clock;
    qv::platform::InMemoryKeyValueStore store;
    FakeRecording recording;
    std::vector<std::string> console;
    Diagnostics diagnostics(clock, &store, &recording, [&](LogLevel, std::string_view line) {
        console.emplace_back(line);
    });
    // The fake starts with false. The store is empty, so the constructor applied the default,
    // which has recording on.
    EXPECT_TRUE(recording.recordingEnabled);

    EXPECT_TRUE(diagnostics.applyConfig(Json{{"level", "DEBUG"},
                                             {"categories", {"round"}},
                                             {"consoleEnabled", true},
                                             {"recordingEnabled", false}}));
    EXPECT_FALSE(recording.recordingEnabled);
    // Compared as parsed JSON, so spacing and the order of members in the stored text do not
    // matter.
    EXPECT_EQ(Json::parse(*store.get(kKey)),
              (Json{{"level", "DEBUG"},
                    {"categories", {"round"}},
                    {"consoleEnabled", true},
                    {"recordingEnabled", false}}));

    // The logger follows at once.
    diagnostics.logger().log({LogLevel::DEBUG, "round", "round.locked", {}, {}});
    // The record passes the new level and category filter and reaches the console, while the
    // recording, just switched off, gets nothing. Under the earlier defaults the outcome would
    // have been the reverse of this for the console.
    EXPECT_EQ(console.size(), 1u);
    EXPECT_TRUE(recording.records.empty());

    // Without categories the value is refused and nothing changes.
    EXPECT_FALSE(diagnostics.applyConfig(Json{{"level", "ERROR"}}));
    EXPECT_EQ(diagnostics.getConfig().level, LogLevel::DEBUG);

    // With categories null and no switches, the current switches stay.
    EXPECT_TRUE(diagnostics.applyConfig(Json{{"level", "ERROR"}, {"categories", nullptr}}));
    // The switches come from the configuration in force, console on and recording off, and not
    // from the defaults, which have them the other way round.
    EXPECT_EQ(diagnostics.getConfig(), config(LogLevel::ERROR, std::nullopt, true, false));

    EXPECT_TRUE(diagnostics.setRecordingEnabled(true));
    EXPECT_TRUE(recording.recordingEnabled);
    EXPECT_TRUE(diagnostics.setConsoleEnabled(false));
    // Read back from the store to show that the two setters save their change as well as applying
    // it.
    EXPECT_EQ(loadDiagnosticsConfig(&store), config(LogLevel::ERROR, std::nullopt, false, true));

    // A typed configuration is checked like any other.
    EXPECT_FALSE(diagnostics.applyConfig(
        config(LogLevel::INFO, std::vector<std::string>{"nope"}, true, true)));
    // 9 is outside the known levels. The enum type alone does not keep such a value out, so the
    // typed overload has to check it too.
    EXPECT_FALSE(
        diagnostics.applyConfig(config(static_cast<LogLevel>(9), std::nullopt, true, true)));
    EXPECT_EQ(diagnostics.getConfig(), config(LogLevel::ERROR, std::nullopt, false, true));
}

TEST(Diagnostics, reset_restores_the_defaults_removes_the_key_and_switches_recording_on)
{
    qv::platform::FakeClock clock;
    qv::platform::InMemoryKeyValueStore store;
    FakeRecording recording;
    Diagnostics diagnostics(clock, &store, &recording, [](LogLevel, std::string_view) {});
    // All four settings are made to differ from the defaults where possible, so the reset has
    // something to undo in the level and in both switches.
    ASSERT_TRUE(diagnostics.applyConfig(Json{{"level", "TRACE"},
                                             {"categories", nullptr},
                                             {"consoleEnabled", true},
                                             {"recordingEnabled", false}}));

    diagnostics.resetConfig();
    EXPECT_EQ(diagnostics.getConfig(), DiagnosticsConfig{});
    // The key is removed, not overwritten with the defaults; a later load finds nothing and falls
    // back on them.
    EXPECT_FALSE(store.get(kKey));
    EXPECT_TRUE(recording.recordingEnabled);
}

TEST(Diagnostics, a_broken_preferences_store_does_not_stop_configuration)
{
    qv::platform::FakeClock clock;
    BrokenStore store;
    // Passes no recording at all, which is allowed, so the switch has nobody to tell.
    Diagnostics diagnostics(clock, &store, nullptr, [](LogLevel, std::string_view) {});
    EXPECT_EQ(diagnostics.getConfig(), DiagnosticsConfig{});
    // Reports success although the write throws. The change holds in memory for this object and is
    // simply not stored.
    EXPECT_TRUE(diagnostics.setConsoleEnabled(true));
    EXPECT_TRUE(diagnostics.getConfig().consoleEnabled);
    // The failing removal must not stop the reset of the settings in memory.
    diagnostics.resetConfig();
    EXPECT_FALSE(diagnostics.getConfig().consoleEnabled);
}

TEST(DiagnosticsHook, reads_applies_and_resets_as_json)
{
    qv::platform::FakeClock clock;
    qv::platform::InMemoryKeyValueStore store;
    Diagnostics diagnostics(clock, &store, nullptr, [](LogLevel, std::string_view) {});
    // The hook works on the diagnostics it came from. It is const here, yet its calls change that
    // object and the store.
    const DiagnosticsHook hook = diagnostics.hook();

    EXPECT_EQ(hook.getConfig(),
              (Json{{"level", "INFO"},
                    {"categories", nullptr},
                    {"consoleEnabled", false},
                    {"recordingEnabled", true}}));
    EXPECT_TRUE(hook.applyConfigText(
        R"({"level":"DEBUG","categories":["matching"],"consoleEnabled":true})"));
    EXPECT_EQ(hook.getConfig()["categories"], Json::array({"matching"}));
    // Neither broken text nor a value without categories gets through, and the level read next is
    // still the one applied before.
    EXPECT_FALSE(hook.applyConfigText("{oops"));
    EXPECT_FALSE(hook.applyConfig(Json{{"level", "DEBUG"}}));
    EXPECT_EQ(hook.getConfig()["level"], "DEBUG");

    hook.resetConfig();
    EXPECT_EQ(hook.getConfig()["level"], "INFO");
    EXPECT_FALSE(store.get(kKey));
}
