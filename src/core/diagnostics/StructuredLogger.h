#pragma once

#include "diagnostics/ConsoleSink.h"
#include "diagnostics/DiagnosticsConfig.h"
#include "diagnostics/Logger.h"
#include "diagnostics/RecordingSink.h"

#include <memory>
#include <mutex>

namespace qv::platform {
class Clock;
}

namespace qv::diagnostics {

// Whether the diagnostic recording keeps a record: ERROR, WARN and INFO always; DEBUG only for
// the events of rounds, timers, matching, proposals, control, recovery and club nights, and
// for storage transactions and migrations; TRACE never.
bool retainedByRecording(LogLevel level, std::string_view event);

// The logger of the diagnostics: builds each record by the catalogue's rules and routes it to
// the console and the diagnostic recording as the configuration says.
// - The console takes a record when it is switched on, the level passes its threshold and its
//   categories are all (null) or include the record's.
// - The recording takes a record when it exists, is switched on and retains the record.
// Nothing is built, and the context function is not called, unless one of them takes the
// record. Safe to call from any thread; never throws.
class StructuredLogger final : public Logger
{
public:
    StructuredLogger(const platform::Clock& clock,
                     RecordingSink* recording,
                     DiagnosticsConfig config = {},
                     ConsoleSink::Output consoleOutput = ConsoleSink::standardError());

    void log(const LogRequest& request) noexcept override;
    // True when the console would take the level and category, or the recording is on and the
    // level is not TRACE.
    [[nodiscard]] bool enabled(LogLevel level, std::string_view category) const noexcept override;
    // Routes a record that is already built.
    void deliver(const LogRecord& record) noexcept;

    void setConfig(const DiagnosticsConfig& config);
    [[nodiscard]] DiagnosticsConfig config() const;
    [[nodiscard]] RecordingSink* recording() const { return m_recording; }

private:
    struct Route
    {
        bool console = false;
        bool recording = false;
    };
    [[nodiscard]] std::shared_ptr<const DiagnosticsConfig> snapshot() const;
    [[nodiscard]] Route route(const DiagnosticsConfig& config,
                              LogLevel level,
                              std::string_view category,
                              std::string_view event) const;
    void deliver(const Route& target, const LogRecord& record) noexcept;

    const platform::Clock& m_clock;
    RecordingSink* const m_recording;
    ConsoleSink m_console;
    mutable std::mutex m_mutex;
    std::shared_ptr<const DiagnosticsConfig> m_config;
};

} // namespace qv::diagnostics
