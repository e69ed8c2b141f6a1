/*
 * Records startup steps in a StartupLog and inspects the JSON report, the console lines and the
 * report's file name. A FakeClock makes the timestamps predictable, and the console callback
 * stores its lines in the fixture. The tests cover which values are replaced before they are
 * recorded, how many records are kept, and which worker events are let in.
 */
#include "shell/StartupLog.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::shell;

namespace {

struct Fixture
{
    // The clock and the line list are declared before the log so that they exist when it is built
    // and outlive it; its callback writes to consoleLines through this.
    platform::FakeClock clock{1765791000123};
    std::vector<std::string> consoleLines;
    StartupLog log{{"8c1d-report", "1.5.0+abc1234", "desktop-sahpool"},
                   clock,
                   [this](const std::string& line, bool error) {
                       consoleLines.push_back((error ? "E " : "I ") + line);
                   }};
};

} // namespace

TEST(StartupLog, records_carry_the_fixed_fields_in_order_and_sanitise_the_rest)
{
    Fixture fixture;
    StartupStep step;
    step.event = "capabilities.checked";
    step.stage = "capabilities";
    // A negative duration is recorded as 0, as checked below.
    step.durationMs = -3;
    step.origin = "app://quorvel";
    step.workerAvailable = true;
    fixture.log.record(step);

    StartupStep failure;
    failure.event = "event name with spaces";
    // Plain letters throughout, so it can only be the length of 81 that gets this stage redacted.
    failure.stage = std::string(81, 's');
    failure.level = "ERROR";
    failure.errorCode = "STORAGE_ALREADY_IN_USE";
    failure.hasMessage = true; // the supplied text itself never reaches the record
    fixture.log.record(failure);

    const auto report = fixture.log.snapshot();
    const auto& first = report["records"][0];
    std::vector<std::string> keys;
    // The comparison covers the order as well as the names. Fields the step never set, such as
    // errorCode, must be absent instead of null.
    for (const auto& item : first.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"diagnosticSchemaVersion",
                                        "timestamp",
                                        "component",
                                        "sessionId",
                                        "buildId",
                                        "storageMode",
                                        "event",
                                        "stage",
                                        "level",
                                        "durationMs",
                                        "origin",
                                        "workerAvailable"}));
    // This is the clock's 1765791000123 ms in UTC, with the last three digits as the milliseconds.
    EXPECT_EQ(first["timestamp"], "2025-12-15T09:30:00.123Z");
    EXPECT_EQ(first["durationMs"], 0);

    const auto& second = report["records"][1];
    EXPECT_EQ(second["event"], "REDACTED");
    EXPECT_EQ(second["stage"], "REDACTED");
    EXPECT_EQ(second["message"], "See error code and stage.");
    EXPECT_EQ(report["firstFailure"], second);
    ASSERT_EQ(fixture.consoleLines.size(), 2U);
    // The callback's error flag gives the "E"; the line itself starts with the event name, already
    // redacted, followed by JSON.
    EXPECT_TRUE(fixture.consoleLines[1].starts_with("E REDACTED {"));
}

TEST(StartupLog, keeps_the_newest_500_records_and_the_first_failure)
{
    Fixture fixture;
    // Recorded first, so the 600 steps after it push it out of the 500 kept records; it survives
    // in firstFailure alone.
    const auto failure = StartupStep::of("storage.owner.denied", "owner", "ERROR");
    fixture.log.record(failure);
    for (int i = 0; i < 600; ++i)
        fixture.log.record(StartupStep::of("sqlite.module.load.started", "module-load"));
    const auto report = fixture.log.snapshot();
    EXPECT_EQ(report["records"].size(), 500U);
    EXPECT_EQ(report["firstFailure"]["event"], "storage.owner.denied");
}

TEST(StartupLog, worker_events_without_their_required_fields_are_dropped)
{
    Fixture fixture;
    // Only the first event has a name, a stage and an accepted level. The second lacks its stage,
    // and WARN is not accepted as a level.
    fixture.log.recordEvents(Json::array({
        {{"event", "storage.owner.acquired"},
         {"stage", "owner"},
         {"level", "INFO"},
         {"durationMs", 3}},
        {{"event", "no.stage"}, {"level", "INFO"}},
        {{"event", "bad.level"}, {"stage", "owner"}, {"level", "WARN"}},
    }));
    const auto report = fixture.log.snapshot();
    ASSERT_EQ(report["records"].size(), 1U);
    EXPECT_EQ(report["records"][0]["durationMs"], 3);
}

TEST(StartupLog, report_file_name_keeps_only_safe_characters)
{
    platform::FakeClock clock;
    StartupLog log(
        {"startup-17/../x y", "1.5.0", "desktop-sahpool"}, clock, [](const std::string&, bool) {});
    // Each refused character becomes one underscore: "/../" gives four and the space gives one, so
    // the id cannot add a directory to the name.
    EXPECT_EQ(log.reportFileName(), "quorvel-startup-startup-17____x_y.json");
    EXPECT_TRUE(log.reportText().starts_with("{\n  \"reportId\""));
}
