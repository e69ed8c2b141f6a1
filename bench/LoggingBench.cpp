// Cost of the log path on the caller's thread: a request the configuration filters out, and a
// record that is built, sanitised and handed to the recording (and printed when asked).
#include "diagnostics/StructuredLogger.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

using namespace qv::diagnostics;
using qv::Json;

namespace {

// Stands in for a real recording at almost no cost, so the benchmarks time the logger and not the
// storage of records. The count lets them tell whether records arrived.
class CountingRecording final : public RecordingSink
{
public:
    void record(const LogRecord& record) noexcept override
    {
        // Makes the record's address escape, so the compiler cannot treat the record as unused.
        benchmark::DoNotOptimize(&record);
        ++count;
    }
    void setRecordingEnabled(bool) noexcept override {}
    std::size_t count = 0;
};

// The JSON fields sit in a lambda, so creating a request does not build them; that work happens
// only when the lambda is called.
LogRequest checkInRequest(LogLevel level, std::string category, std::string event)
{
    return {level,
            std::move(category),
            std::move(event),
            {"3f1c2a9e-7b4d-4c1e-9a2b-0c5d6e7f8a9b", {}, {}},
            [] {
                return Json{{"eventId", "8b0e5c1a-2f7d-4a6b-9c3e-1d2f3a4b5c6d"},
                            {"playerId", "0c5d6e7f-8a9b-4c1e-9a2b-3f1c2a9e7b4d"},
                            {"actorUserId", "7b4d4c1e-9a2b-4c5d-8e7f-8a9b3f1c2a9e"},
                            {"revision", 42},
                            {"status", "CHECKED_IN"},
                            {"durationMs", 3.25}};
            }};
}

void filteredOut(benchmark::State& state)
{
    qv::platform::FakeClock clock;
    CountingRecording recording;
    StructuredLogger logger(clock, &recording, {}, [](LogLevel, std::string_view) {});
    // Built once outside the loop, so creating its strings is not part of the measured time.
    const LogRequest request = checkInRequest(LogLevel::DEBUG, "player", "player.checked_in");
    for (auto _ : state)
        logger.log(request);
    // A single record arriving means the loop timed the wrong path, so the run is reported as an
    // error instead of a misleading time.
    if (recording.count != 0)
        state.SkipWithError("a filtered record was recorded");
}
BENCHMARK(filteredOut);

void recorded(benchmark::State& state)
{
    qv::platform::FakeClock clock;
    CountingRecording recording;
    StructuredLogger logger(clock, &recording, {}, [](LogLevel, std::string_view) {});
    const LogRequest request = checkInRequest(LogLevel::INFO, "player", "player.checked_in");
    for (auto _ : state)
        logger.log(request);
    // Shows how many records reached the recording during the run, for comparison with the
    // iteration count.
    state.counters["records"] = static_cast<double>(recording.count);
}
BENCHMARK(recorded);

// Uses the same request as `recorded`, so the difference between the two times is the cost of
// console output.
void recordedAndPrinted(benchmark::State& state)
{
    qv::platform::FakeClock clock;
    CountingRecording recording;
    DiagnosticsConfig config;
    config.consoleEnabled = true;
    std::size_t printed = 0;
    // Adds up line lengths instead of writing them, which keeps terminal speed out of the result
    // while the logger still has to produce each line.
    StructuredLogger logger(clock, &recording, config, [&](LogLevel, std::string_view line) {
        printed += line.size();
    });
    const LogRequest request = checkInRequest(LogLevel::INFO, "player", "player.checked_in");
    for (auto _ : state)
        logger.log(request);
    // Keeps the sum observable, so the printing callback's work is not optimised away.
    benchmark::DoNotOptimize(printed);
}
BENCHMARK(recordedAndPrinted);

} // namespace
