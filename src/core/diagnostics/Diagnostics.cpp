/*
 * Keeps one logging configuration in step between m_config, the logger and the recording sink. A
 * change is checked, stored in the preferences and then applied, all under one mutex. The hook
 * forwards to the same calls and turns an exception into a refusal, an empty value or no effect.
 */
#include "Diagnostics.h"

namespace qv::diagnostics {

// The stored configuration is loaded once, for the logger, and m_config copies it from there. This
// relies on m_logger being declared before m_config.
Diagnostics::Diagnostics(const platform::Clock& clock,
                         platform::KeyValueStore* preferences,
                         RecordingSink* recording,
                         ConsoleSink::Output consoleOutput)
    : m_preferences(preferences)
    , m_logger(clock, recording, loadDiagnosticsConfig(preferences), std::move(consoleOutput))
    , m_config(m_logger.config())
{
    if (recording)
        recording->setRecordingEnabled(m_config.recordingEnabled);
}

DiagnosticsConfig Diagnostics::getConfig() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

bool Diagnostics::applyConfig(const Json& value)
{
    std::lock_guard lock(m_mutex);
    // m_config supplies the switches the value leaves out, so it is read under the lock that also
    // covers its replacement.
    auto config = parseDiagnosticsConfig(value, m_config);
    if (!config)
        return false;
    storeDiagnosticsConfig(m_preferences, *config);
    applyLocked(*config);
    return true;
}

bool Diagnostics::applyConfig(const DiagnosticsConfig& config)
{
    // Through the JSON form, so a level or category that is not one of ours is refused too.
    return applyConfig(config.toJson());
}

void Diagnostics::resetConfig()
{
    std::lock_guard lock(m_mutex);
    removeDiagnosticsConfig(m_preferences);
    applyLocked(DiagnosticsConfig{});
}

bool Diagnostics::setConsoleEnabled(bool enabled)
{
    // getConfig gives the mutex back before applyConfig takes it; std::mutex must not be locked
    // twice by one thread.
    DiagnosticsConfig config = getConfig();
    config.consoleEnabled = enabled;
    return applyConfig(config);
}

bool Diagnostics::setRecordingEnabled(bool enabled)
{
    DiagnosticsConfig config = getConfig();
    config.recordingEnabled = enabled;
    return applyConfig(config);
}

DiagnosticsHook Diagnostics::hook()
{
    return DiagnosticsHook(*this);
}

// The caller holds m_mutex.
void Diagnostics::applyLocked(const DiagnosticsConfig& config)
{
    m_config = config;
    m_logger.setConfig(config);
    if (RecordingSink* recording = m_logger.recording())
        recording->setRecordingEnabled(config.recordingEnabled);
}

Json DiagnosticsHook::getConfig() const noexcept
{
    try {
        return m_diagnostics->getConfig().toJson();
    } catch (...) {
        return Json();
    }
}

bool DiagnosticsHook::applyConfig(const Json& value) const noexcept
{
    try {
        return m_diagnostics->applyConfig(value);
    } catch (...) {
        return false;
    }
}

bool DiagnosticsHook::applyConfigText(std::string_view text) const noexcept
{
    try {
        // Text that does not parse gives a discarded value instead of an exception. The text null
        // does parse, but is refused later because it is not an object.
        const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        return !value.is_discarded() && m_diagnostics->applyConfig(value);
    } catch (...) {
        return false;
    }
}

void DiagnosticsHook::resetConfig() const noexcept
{
    try {
        m_diagnostics->resetConfig();
    } catch (...) {
        // The configuration in force stays as it was.
    }
}

} // namespace qv::diagnostics
