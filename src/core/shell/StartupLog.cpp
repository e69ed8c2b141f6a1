/*
 * Turns start-up steps into filtered JSON records, keeps them in a bounded list and prints each
 * one. Steps that arrive as JSON are first converted and then take the same way through record, so
 * buildRecord is the one place where step fields are filtered. The mutex guards the list and the
 * remembered first failure. Reports are made from a snapshot copied under that lock and formatted
 * after it is released.
 */
#include "StartupLog.h"

#include "foundation/IsoTime.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstdio>
#include <regex>

namespace qv::shell {
namespace {

// Whole numbers are written without a fraction, as the log's readers expect ("8", not "8.0").
nlohmann::ordered_json number(double value)
{
    // The bound is 2^53, well inside std::int64_t, so the cast cannot overflow. Thus 8.0 is
    // written as 8, while 8.5 and larger whole values stay doubles.
    if (std::trunc(value) == value && std::fabs(value) < 9007199254740992.0)
        return static_cast<std::int64_t>(value);
    return value;
}

// Accepts 1 to 80 characters from a narrow set without spaces, so "SQLITE_BUSY" passes while an
// empty text or "disk full" does not.
bool matchesNamePattern(const std::string& text)
{
    static const std::regex pattern("^[a-zA-Z0-9_.:-]{1,80}$");
    return std::regex_match(text, pattern);
}

std::string nameOrRedacted(const std::string& text)
{
    return matchesNamePattern(text) ? text : "REDACTED";
}

// Works byte by byte, so "a.b" becomes "a_b" and a two-byte UTF-8 letter becomes two underscores.
// The length stays the same.
std::string safeFileStem(const std::string& text)
{
    std::string stem = text;
    for (char& c : stem) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || c == '_' || c == '-';
        if (!keep)
            c = '_';
    }
    return stem;
}

// The part after "://" may not contain a slash, question mark, hash or white space, so an address
// with a path is recorded as "unknown" and its path is not kept. Long origins are cut to 128
// characters.
std::string originText(const std::string& origin)
{
    // An origin is "scheme://host[:port]"; anything else cannot be parsed.
    static const std::regex pattern("^[a-zA-Z][a-zA-Z0-9+.-]*://[^/?#\\s]+$");
    if (!std::regex_match(origin, pattern))
        return "unknown";
    return origin.substr(0, 128);
}

} // namespace

// An empty console function is replaced by the stderr writer, so m_console can be called without a
// check. The clock is held by reference and must outlive the log.
StartupLog::StartupLog(Settings settings,
                       const platform::Clock& clock,
                       std::function<void(const std::string&, bool)> console)
    : m_settings(std::move(settings))
    , m_clock(clock)
    , m_console(console ? std::move(console) : writeStartupConsoleLine)
{}

// The ordered JSON type keeps insertion order, so the order of these assignments is the order in
// the report. Optional fields that are not set are left out, not written as null.
nlohmann::ordered_json StartupLog::buildRecord(const StartupStep& step) const
{
    nlohmann::ordered_json record;
    record["diagnosticSchemaVersion"] = 1;
    record["timestamp"] = formatIsoTimestamp(m_clock.nowMs()).value_or("1970-01-01T00:00:00.000Z");
    record["component"] = "quorvel";
    record["sessionId"] = m_settings.reportId;
    record["buildId"] = m_settings.buildId;
    record["storageMode"] = m_settings.storageMode;
    record["event"] = nameOrRedacted(step.event);
    record["stage"] = nameOrRedacted(step.stage);
    record["level"] = step.level == "ERROR" ? "ERROR" : "INFO";
    // NaN and infinity have no JSON number and are left out; a negative duration such as -3.5 is
    // recorded as 0.
    if (step.durationMs && std::isfinite(*step.durationMs))
        record["durationMs"] = number(*step.durationMs < 0 ? 0.0 : *step.durationMs);
    if (step.errorCode)
        record["errorCode"] = nameOrRedacted(*step.errorCode);
    if (step.errorName)
        record["errorName"] = nameOrRedacted(*step.errorName);
    if (step.hasMessage)
        record["message"] = "See error code and stage.";
    if (step.sqliteVersion)
        record["sqliteVersion"] = nameOrRedacted(*step.sqliteVersion);
    if (step.vfs)
        record["vfs"] = nameOrRedacted(*step.vfs);
    if (step.poolCapacity && std::isfinite(*step.poolCapacity))
        record["poolCapacity"] = number(*step.poolCapacity);
    if (step.origin)
        record["origin"] = originText(*step.origin);
    if (step.workerAvailable)
        record["workerAvailable"] = *step.workerAvailable;
    if (step.opfsAvailable)
        record["opfsAvailable"] = *step.opfsAvailable;
    if (step.webLocksAvailable)
        record["webLocksAvailable"] = *step.webLocksAvailable;
    if (step.sharedArrayBufferAvailable)
        record["sharedArrayBufferAvailable"] = *step.sharedArrayBufferAvailable;
    return record;
}

void StartupLog::record(const StartupStep& step) noexcept
{
    // The catch-all is required: an exception leaving a noexcept method would end the process.
    try {
        auto record = buildRecord(step);
        const bool error = record["level"] == "ERROR";
        {
            // The lock covers only the shared members. Building and printing stay outside, so a
            // slow console does not hold up other threads, and a console function may itself take
            // a snapshot without deadlock.
            std::lock_guard lock(m_mutex);
            if (m_records.size() == kMaxRecords)
                m_records.erase(m_records.begin());
            m_records.push_back(record);
            // Kept as a separate copy, so the first failure survives when its record is dropped
            // from the full list.
            if (error && !m_firstFailure)
                m_firstFailure = record;
        }
        m_console(record["event"].get<std::string>() + " " + record.dump(), error);
    } catch (...) {
        // The start-up log never breaks start-up.
    }
}

void StartupLog::recordEvents(const Json& events) noexcept
{
    try {
        if (!events.is_array())
            return;
        for (const auto& event : events) {
            // A malformed entry is skipped by itself and the rest are still recorded. The type
            // checks come before the reads below, which would throw on a wrong type and end the
            // whole batch.
            if (!event.is_object() || !event.contains("event") || !event["event"].is_string()
                || !event.contains("stage") || !event["stage"].is_string()
                || !event.contains("level")
                || (event["level"] != "INFO" && event["level"] != "ERROR"))
                continue;
            StartupStep step;
            step.event = event["event"].get<std::string>();
            step.stage = event["stage"].get<std::string>();
            step.level = event["level"].get<std::string>();
            // An optional field of the wrong type is treated as absent. Only the fields named
            // below are taken over; others in the event are ignored.
            const auto text = [&](const char* name) -> std::optional<std::string> {
                if (event.contains(name) && event[name].is_string())
                    return event[name].get<std::string>();
                return std::nullopt;
            };
            const auto number = [&](const char* name) -> std::optional<double> {
                if (event.contains(name) && event[name].is_number())
                    return event[name].get<double>();
                return std::nullopt;
            };
            step.durationMs = number("durationMs");
            step.errorCode = text("errorCode");
            step.errorName = text("errorName");
            step.sqliteVersion = text("sqliteVersion");
            step.vfs = text("vfs");
            step.poolCapacity = number("poolCapacity");
            record(step);
        }
    } catch (...) {
    }
}

nlohmann::ordered_json StartupLog::snapshot() const
{
    std::lock_guard lock(m_mutex);
    nlohmann::ordered_json report;
    report["reportId"] = m_settings.reportId;
    report["records"] = m_records;
    if (m_firstFailure)
        report["firstFailure"] = *m_firstFailure;
    return report;
}

std::string StartupLog::reportText() const
{
    // The replace handler substitutes invalid UTF-8 with U+FFFD, where the default handler would
    // throw.
    return snapshot().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string StartupLog::reportFileName() const
{
    return "quorvel-startup-" + safeFileStem(m_settings.reportId) + ".json";
}

void writeStartupConsoleLine(const std::string& line, bool error)
{
    std::fprintf(stderr, "[quorvel startup]%s %s\n", error ? " ERROR" : "", line.c_str());
}

} // namespace qv::shell
