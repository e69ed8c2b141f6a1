/*
 * Tests how the structured logger routes a request to two sinks, a console function and a
 * recording. The console goes by its threshold and categories, the recording by a retention rule
 * of its own, and a request that neither wants is dropped before its context function runs.
 * Otherwise the record is stamped from the clock, built by the catalogue's rules and given to the
 * sinks that want it. The fixture owns the clock and both captured outputs, and logOnce empties
 * those outputs before each request.
 */
#include "diagnostics/StructuredLogger.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv::diagnostics;
using qv::Json;

namespace {

class FakeRecording final : public RecordingSink
{
public:
    void record(const LogRecord& record) noexcept override { records.push_back(record); }
    void setRecordingEnabled(bool enabled) noexcept override { recordingEnabled = enabled; }

    std::vector<LogRecord> records;
    bool recordingEnabled = true;
};

struct ConsoleLine
{
    LogLevel level;
    std::string text;
};

class StructuredLoggerTest : public ::testing::Test
{
protected:
    // A null sink gives a logger without a recording. The console function writes into this
    // fixture through the captured this, so the logger must not outlive it; the tests keep theirs
    // in a local variable.
    StructuredLogger makeLogger(DiagnosticsConfig config, RecordingSink* sink)
    {
        return StructuredLogger(
            clock, sink, std::move(config), [this](LogLevel level, std::string_view line) {
                console.push_back({level, std::string(line)});
            });
    }

    // Logs one request and says which sinks took it and whether its context was built.
    struct Outcome
    {
        bool console;
        bool recorded;
        bool contextBuilt;
    };
    Outcome
    logOnce(StructuredLogger& logger, LogLevel level, std::string category, std::string event)
    {
        // Without this, output left from an earlier call would count for this one. It also means
        // that records cannot be counted across several calls.
        console.clear();
        recording.records.clear();
        bool built = false;
        // The context function refers to a local variable, so log has to run it, if at all, before
        // it returns.
        logger.log({level, std::move(category), std::move(event), {}, [&] {
                        built = true;
                        return Json{{"eventId", "e1"}};
                    }});
        return {!console.empty(), !recording.records.empty(), built};
    }

    qv::platform::FakeClock clock{1'700'000'000'000};
    FakeRecording recording;
    std::vector<ConsoleLine> console;
};

} // namespace

TEST(Recording, retains_info_and_above_and_the_debug_records_of_night_decisions)
{
    struct Case
    {
        LogLevel level;
        const char* event;
        bool retained;
    };
    // From INFO up the level is enough. At DEBUG the event name decides: the sqlite events are
    // split, with transactions and migrations kept and rpc_started not. TRACE is not retained,
    // even for a matching event.
    const Case cases[] = {
        {LogLevel::ERROR, "sqlite.rpc_failed", true},
        {LogLevel::WARN, "sqlite.transaction_committed", true},
        {LogLevel::INFO, "player.checked_in", true},
        {LogLevel::DEBUG, "matching.input_summary", true},
        {LogLevel::DEBUG, "matching_worker.request_started", true},
        {LogLevel::DEBUG, "proposal.generated", true},
        {LogLevel::DEBUG, "round.locked", true},
        {LogLevel::DEBUG, "timer.pick_decision", true},
        {LogLevel::DEBUG, "controller.acquired", true},
        {LogLevel::DEBUG, "recovery.evaluated", true},
        {LogLevel::DEBUG, "club_event.opened", true},
        {LogLevel::DEBUG, "sqlite.transaction_started", true},
        {LogLevel::DEBUG, "sqlite.migration_started", true},
        {LogLevel::DEBUG, "sqlite.rpc_started", false},
        {LogLevel::DEBUG, "player.checked_in", false},
        {LogLevel::DEBUG, "changeover.started", false},
        {LogLevel::TRACE, "matching.candidate_summary", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(retainedByRecording(c.level, c.event), c.retained) << c.event;
}

TEST_F(StructuredLoggerTest, the_default_configuration_records_but_prints_nothing)
{
    auto logger = makeLogger({}, &recording);
    struct Case
    {
        LogLevel level;
        const char* category;
        const char* event;
        bool recorded;
    };
    const Case cases[] = {
        {LogLevel::ERROR, "sqlite", "sqlite.rpc_failed", true},
        {LogLevel::INFO, "player", "player.checked_in", true},
        {LogLevel::DEBUG, "matching", "matching.input_summary", true},
        {LogLevel::DEBUG, "sqlite", "sqlite.rpc_started", false},
        {LogLevel::TRACE, "matching", "matching.candidate_summary", false},
    };
    for (const auto& c : cases) {
        const Outcome outcome = logOnce(logger, c.level, c.category, c.event);
        EXPECT_FALSE(outcome.console) << c.event;
        EXPECT_EQ(outcome.recorded, c.recorded) << c.event;
        // With the console off, the recording is the only possible taker, so the context is built
        // exactly when the record is kept.
        EXPECT_EQ(outcome.contextBuilt, c.recorded) << c.event;
    }
    // enabled sees the level and category but not the event, so it says yes if some event could be
    // taken. Here it does so for sqlite at DEBUG although sqlite.rpc_started was not recorded
    // above. A true answer is no promise of a record.
    EXPECT_TRUE(logger.enabled(LogLevel::DEBUG, "sqlite"));
    EXPECT_FALSE(logger.enabled(LogLevel::TRACE, "matching"));
}

TEST_F(StructuredLoggerTest, the_console_follows_its_threshold_and_categories)
{
    DiagnosticsConfig config;
    config.consoleEnabled = true;
    // Leaves the console as the only sink, so whether the context is built depends on the
    // console's rules alone.
    config.recordingEnabled = false;
    config.level = LogLevel::DEBUG;
    config.categories = std::vector<std::string>{"round", "sqlite"};
    auto logger = makeLogger(config, &recording);

    EXPECT_TRUE(logOnce(logger, LogLevel::DEBUG, "sqlite", "sqlite.rpc_started").console);
    EXPECT_TRUE(logOnce(logger, LogLevel::ERROR, "round", "round.started").console);
    EXPECT_FALSE(logOnce(logger, LogLevel::TRACE, "round", "round.started").console);
    // ERROR clears the threshold, so only the category can keep this one out.
    const Outcome otherCategory = logOnce(logger, LogLevel::ERROR, "player", "player.left");
    EXPECT_FALSE(otherCategory.console);
    EXPECT_FALSE(otherCategory.contextBuilt);
    EXPECT_FALSE(otherCategory.recorded);

    // An empty list lets no category through. That differs from leaving categories at its default,
    // with which the trace test below prints a matching event.
    config.categories = std::vector<std::string>{};
    logger.setConfig(config);
    EXPECT_FALSE(logOnce(logger, LogLevel::ERROR, "round", "round.started").console);
    EXPECT_FALSE(logger.enabled(LogLevel::ERROR, "round"));
}

TEST_F(StructuredLoggerTest, trace_reaches_only_the_console_and_only_at_a_trace_threshold)
{
    DiagnosticsConfig config;
    config.consoleEnabled = true;
    config.level = LogLevel::TRACE;
    auto logger = makeLogger(config, &recording);

    EXPECT_TRUE(logger.enabled(LogLevel::TRACE, "matching"));
    const Outcome trace =
        logOnce(logger, LogLevel::TRACE, "matching", "matching.candidate_summary");
    EXPECT_TRUE(trace.console);
    // Recording is on by default here, so it is the retention rule that keeps the trace out,
    // whatever the console's level.
    EXPECT_FALSE(trace.recorded);

    // makeLogger took its configuration by value, so this change has no effect until setConfig
    // passes it on.
    config.level = LogLevel::DEBUG;
    logger.setConfig(config);
    EXPECT_FALSE(logger.enabled(LogLevel::TRACE, "matching"));
    EXPECT_FALSE(
        logOnce(logger, LogLevel::TRACE, "matching", "matching.candidate_summary").contextBuilt);
}

TEST_F(StructuredLoggerTest, without_a_recording_or_with_recording_off_nothing_is_recorded)
{
    auto withoutRecording = makeLogger({}, nullptr);
    // Recording is switched on by default, but with no sink and the console off even an ERROR has
    // no taker.
    EXPECT_FALSE(withoutRecording.enabled(LogLevel::ERROR, "sqlite"));
    EXPECT_FALSE(
        logOnce(withoutRecording, LogLevel::ERROR, "sqlite", "sqlite.rpc_failed").contextBuilt);

    DiagnosticsConfig off;
    off.recordingEnabled = false;
    auto switchedOff = makeLogger(off, &recording);
    const Outcome outcome = logOnce(switchedOff, LogLevel::ERROR, "sqlite", "sqlite.rpc_failed");
    EXPECT_FALSE(outcome.recorded);
    EXPECT_FALSE(outcome.contextBuilt);
}

TEST_F(StructuredLoggerTest, uncatalogued_requests_are_dropped_before_their_context_is_built)
{
    auto logger = makeLogger({}, &recording);
    // An unknown name, another event's category and a category without events. ERROR with
    // recording on would pass the routing each time, so the unbuilt context shows that the
    // catalogue turned the request away first.
    EXPECT_FALSE(logOnce(logger, LogLevel::ERROR, "player", "player.renamed").contextBuilt);
    EXPECT_FALSE(logOnce(logger, LogLevel::ERROR, "timer", "round.locked").contextBuilt);
    EXPECT_FALSE(logOnce(logger, LogLevel::ERROR, "ui", "round.locked").contextBuilt);
    EXPECT_TRUE(recording.records.empty());
}

TEST_F(StructuredLoggerTest, a_failing_context_or_sink_costs_only_the_record)
{
    DiagnosticsConfig config;
    config.consoleEnabled = true;
    // Built directly, since makeLogger would install a console function that does not throw.
    StructuredLogger logger(clock, &recording, config, [](LogLevel, std::string_view) {
        throw std::runtime_error("console gone");
    });

    // The exception has to stay inside log; if it escaped, the test would end here. No record may
    // be kept without its context either.
    logger.log({LogLevel::INFO, "round", "round.locked", {}, []() -> Json {
                    throw std::runtime_error("context failed");
                }});
    EXPECT_TRUE(recording.records.empty());

    // The console throwing does not keep the record from the recording.
    logger.log({LogLevel::INFO, "round", "round.locked", {}, {}});
    // The request has no context function, which is allowed: the record is built without a
    // context.
    EXPECT_EQ(recording.records.size(), 1u);

    // An instant the record format cannot express drops the record.
    clock.setNowMs(-5);
    logger.log({LogLevel::INFO, "round", "round.locked", {}, {}});
    // Still the one record from before the clock was set back.
    EXPECT_EQ(recording.records.size(), 1u);
}

TEST_F(StructuredLoggerTest, the_console_line_is_prefix_event_and_record_json)
{
    DiagnosticsConfig config;
    config.consoleEnabled = true;
    auto logger = makeLogger(config, nullptr);
    // One millisecond before midnight UTC. The expected time ends in 23:59:59.999Z on the same
    // day, so rounding to seconds or a shift in time zone would show.
    clock.setNowMs(1'709'942'399'999);

    logger.log({LogLevel::WARN, "sqlite", "sqlite.transaction_committed", {"op-1", {}, "tx-2"}, [] {
                    // sql is not a field of this event, so the statement must not reach the
                    // console line.
                    return Json{{"durationMs", 312}, {"sql", "UPDATE players SET pin_hash = ?"}};
                }});

    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].level, LogLevel::WARN);
    // The keys come out in alphabetical order, which lets the whole line be compared as fixed
    // text. There is no parent id, so its key is missing.
    EXPECT_EQ(
        console[0].text,
        R"([quorvel] sqlite.transaction_committed {"category":"sqlite","context":{"durationMs":312},)"
        R"("event":"sqlite.transaction_committed","level":"WARN","operationId":"op-1",)"
        R"("timestamp":"2024-03-08T23:59:59.999Z","transactionId":"tx-2"})");
}

TEST_F(StructuredLoggerTest, emit_routes_a_built_record)
{
    auto logger = makeLogger({}, &recording);
    const auto record = LogRecord::build(
        "2024-01-01T00:00:00.000Z", LogLevel::DEBUG, "sqlite", "sqlite.rpc_started", {}, Json());
    ASSERT_TRUE(record);
    // deliver takes a finished record, but the retention rule still applies: this one is valid,
    // yet at DEBUG sqlite.rpc_started is not kept.
    logger.deliver(*record);
    EXPECT_TRUE(recording.records.empty());

    const auto retained = LogRecord::build(
        "2024-01-01T00:00:00.000Z", LogLevel::DEBUG, "round", "round.locked", {}, Json());
    logger.deliver(*retained);
    ASSERT_EQ(recording.records.size(), 1u);
    // A retained record reaches the sink just as it was built.
    EXPECT_EQ(recording.records[0], *retained);
}
