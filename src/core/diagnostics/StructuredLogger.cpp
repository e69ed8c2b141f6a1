/*
 * Decides for each log request whether the console, the recording or both take it, and builds the
 * record only when one does. The configuration is an immutable object behind a shared pointer: a
 * call copies the pointer under the mutex and then works without the lock, while setConfig puts a
 * new object in its place. Records that are already built enter through the public deliver and
 * follow the same routing.
 */
#include "StructuredLogger.h"

#include "platform/Clock.h"

#include <algorithm>
#include <array>

namespace qv::diagnostics {

namespace {

// Prefixes of the events whose DEBUG records the recording keeps: the decisions of a night.
constexpr std::array<std::string_view, 10> kRetainedDebugPrefixes{
    "matching.",
    "matching_worker.",
    "proposal.",
    "round.",
    "timer.",
    "controller.",
    "recovery.",
    "club_event.",
    "sqlite.transaction_",
    "sqlite.migration_",
};

// A null category list accepts every category, whereas an empty list accepts none.
bool consoleAccepts(const DiagnosticsConfig& config, LogLevel level, std::string_view category)
{
    if (!config.consoleEnabled || !levelAccepts(config.level, level))
        return false;
    return !config.categories
           || std::find(config.categories->begin(), config.categories->end(), category)
                  != config.categories->end();
}

} // namespace

bool retainedByRecording(LogLevel level, std::string_view event)
{
    switch (level) {
    case LogLevel::ERROR:
    case LogLevel::WARN:
    case LogLevel::INFO:
        return true;
    case LogLevel::DEBUG:
        // Matching is by prefix, so a DEBUG event named "timer.tick" would be kept and
        // "timers.tick" would not, because the dot is part of the prefix.
        return std::any_of(kRetainedDebugPrefixes.begin(),
                           kRetainedDebugPrefixes.end(),
                           [event](std::string_view prefix) { return event.starts_with(prefix); });
    case LogLevel::TRACE:
        return false;
    }
    return false;
}

// The clock is held by reference and the recording by plain pointer, so both must outlive the
// logger. A null recording is allowed and turns that route off.
StructuredLogger::StructuredLogger(const platform::Clock& clock,
                                   RecordingSink* recording,
                                   DiagnosticsConfig config,
                                   ConsoleSink::Output consoleOutput)
    : m_clock(clock)
    , m_recording(recording)
    , m_console(std::move(consoleOutput))
    , m_config(std::make_shared<const DiagnosticsConfig>(std::move(config)))
{}

void StructuredLogger::log(const LogRequest& request) noexcept
{
    try {
        // A record of an unknown event or the wrong category would be dropped anyway, so its
        // context is never computed.
        const CatalogueEntry* entry = findCatalogueEntry(request.event);
        if (!entry || entry->category != request.category)
            return;
        // One snapshot serves the whole call, so a setConfig running at the same time cannot give
        // the two routes different settings.
        const auto config = snapshot();
        const Route target = route(*config, request.level, request.category, request.event);
        if (!target.console && !target.recording)
            return;
        const auto timestamp = formatIsoTimestamp(m_clock.nowMs());
        if (!timestamp)
            return;
        const Json context = request.context ? request.context() : Json();
        const auto record = LogRecord::build(
            *entry, *timestamp, request.level, request.category, request.operation, context);
        if (record)
            deliver(target, *record);
    } catch (...) {
        // A failing context function or sink costs the record, never the caller.
    }
}

bool StructuredLogger::enabled(LogLevel level, std::string_view category) const noexcept
{
    try {
        const auto config = snapshot();
        // No event name is known here, so this can be true for a DEBUG event that log() then drops
        // because its prefix is not retained. The reverse does not happen under one configuration:
        // where this is false, route() selects neither target.
        return consoleAccepts(*config, level, category)
               || (config->recordingEnabled && m_recording && level != LogLevel::TRACE);
    } catch (...) {
        return false;
    }
}

void StructuredLogger::deliver(const LogRecord& record) noexcept
{
    try {
        const auto config = snapshot();
        deliver(route(*config, record.level(), record.category(), record.event()), record);
    } catch (...) {
        // Dropped silently, like every record that cannot be delivered.
    }
}

// The copy is made before locking, which keeps the critical section to a pointer assignment. Calls
// already under way finish with the configuration they took, since their shared pointer keeps it
// alive.
void StructuredLogger::setConfig(const DiagnosticsConfig& config)
{
    auto next = std::make_shared<const DiagnosticsConfig>(config);
    std::lock_guard lock(m_mutex);
    m_config = std::move(next);
}

DiagnosticsConfig StructuredLogger::config() const
{
    return *snapshot();
}

std::shared_ptr<const DiagnosticsConfig> StructuredLogger::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

StructuredLogger::Route StructuredLogger::route(const DiagnosticsConfig& config,
                                                LogLevel level,
                                                std::string_view category,
                                                std::string_view event) const
{
    return {consoleAccepts(config, level, category),
            config.recordingEnabled && m_recording && retainedByRecording(level, event)};
}

// The recording pointer is used without a null check because route() sets that flag only when the
// pointer is not null; a Route made any other way must keep to this.
void StructuredLogger::deliver(const Route& target, const LogRecord& record) noexcept
{
    if (target.console)
        m_console.write(record);
    if (target.recording)
        m_recording->record(record);
}

} // namespace qv::diagnostics
