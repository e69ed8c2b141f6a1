#pragma once

#include "diagnostics/ConsoleSink.h"
#include "diagnostics/DiagnosticsConfig.h"
#include "diagnostics/RecordingSink.h"
#include "diagnostics/StructuredLogger.h"

#include <mutex>
#include <string_view>

namespace qv::platform {
class Clock;
class KeyValueStore;
} // namespace qv::platform

namespace qv::diagnostics {

class DiagnosticsHook;

// The diagnostics of one window, created before every other service: the logger, the
// diagnostic recording it feeds (absent when no record store is available), and the
// configuration kept in the preferences store under "quorvel.diagnostics".
class Diagnostics
{
public:
    // Reads the stored configuration (the defaults when it is absent or invalid) and tells the
    // recording whether it is switched on. `preferences` and `recording` may be null and must
    // outlive this object when given.
    Diagnostics(const platform::Clock& clock,
                platform::KeyValueStore* preferences,
                RecordingSink* recording = nullptr,
                ConsoleSink::Output consoleOutput = ConsoleSink::standardError());

    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    [[nodiscard]] Logger& logger() { return m_logger; }
    [[nodiscard]] RecordingSink* recording() const { return m_logger.recording(); }

    [[nodiscard]] DiagnosticsConfig getConfig() const;
    // Validates the value against the current configuration (missing switches keep their
    // current values), stores it, switches the recording accordingly and answers whether it
    // was accepted. A refused value changes nothing.
    bool applyConfig(const Json& value);
    bool applyConfig(const DiagnosticsConfig& config);
    // Back to the defaults: the stored value is removed and the recording switched on.
    void resetConfig();
    // The current configuration with one switch changed.
    bool setConsoleEnabled(bool enabled);
    bool setRecordingEnabled(bool enabled);

    // The technician's handle on this configuration (see DiagnosticsHook).
    [[nodiscard]] DiagnosticsHook hook();

private:
    void applyLocked(const DiagnosticsConfig& config);

    platform::KeyValueStore* const m_preferences;
    StructuredLogger m_logger;
    mutable std::mutex m_mutex;
    DiagnosticsConfig m_config;
};

// A small fixed set of calls that lets a technician read and change the logging configuration
// of a running program from outside its screens (command-line options, a hidden settings
// dialog). It never throws; it must not outlive the diagnostics it was taken from.
class DiagnosticsHook
{
public:
    explicit DiagnosticsHook(Diagnostics& diagnostics)
        : m_diagnostics(&diagnostics)
    {}

    [[nodiscard]] Json getConfig() const noexcept;
    bool applyConfig(const Json& value) const noexcept;
    // The same with the configuration as JSON text; text that does not parse is refused.
    bool applyConfigText(std::string_view text) const noexcept;
    void resetConfig() const noexcept;

private:
    Diagnostics* m_diagnostics;
};

} // namespace qv::diagnostics
