#pragma once

#include "diagnostics/EventCatalogue.h"
#include "diagnostics/LogLevel.h"
#include "diagnostics/OperationContext.h"
#include "foundation/IsoTime.h"
#include "foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::diagnostics {

// Identifier text: 1 to 128 characters, each printable ASCII from '!' to '~' (no blank). Ids,
// codes and short machine words pass; names and free text (which contain blanks) do not.
bool isIdentifierText(std::string_view text);

// What one context value becomes in a record, or nullopt when it is left out:
// - text is kept when it is identifier text;
// - a number is kept when it is finite and from 0 to 1,000,000,000 (whole numbers are written
//   as integers), so instants must be logged as ISO text and durations in milliseconds;
// - a boolean is kept;
// - a list is kept when it has at most 16 entries, each identifier text;
// - anything else (null, objects, other lists) is left out.
std::optional<Json> sanitizeContextValue(const Json& value);

// One structured log record. Built only through the rules below, and immutable afterwards, so a
// record that exists is always safe to print, store and export.
class LogRecord
{
public:
    // Builds the record of a catalogued event, or nullopt when the record must be dropped: a
    // timestamp that does not parse, an unknown event or category, a category that is not the
    // event's, an operation, parent or transaction id that is not identifier text, a context
    // that is neither null (no context) nor an object, or a context `eventId` that is present
    // but not identifier text. Of the context only the event's catalogued fields are taken (the
    // first 24 at most); a null field counts as absent, and other fields that fail their rule
    // are left out.
    static std::optional<LogRecord> build(std::string_view timestamp,
                                          LogLevel level,
                                          std::string_view category,
                                          std::string_view event,
                                          const OperationContext& operation,
                                          const Json& context) noexcept;
    // The same against a given catalogue entry.
    static std::optional<LogRecord> build(const CatalogueEntry& entry,
                                          std::string_view timestamp,
                                          LogLevel level,
                                          std::string_view category,
                                          const OperationContext& operation,
                                          const Json& context) noexcept;
    // Rebuilds a stored record (the shape toJson writes) by the same rules; a field that no
    // longer passes is left out and a record that no longer passes is nullopt.
    static std::optional<LogRecord> fromJson(const Json& stored) noexcept;

    [[nodiscard]] const std::string& timestamp() const { return m_timestamp; }
    [[nodiscard]] LogLevel level() const { return m_level; }
    [[nodiscard]] const std::string& category() const { return m_category; }
    [[nodiscard]] const std::string& event() const { return m_event; }
    [[nodiscard]] const OperationContext& operation() const { return m_operation; }
    // Present only when at least one field survived; always an object.
    [[nodiscard]] const std::optional<Json>& context() const { return m_context; }
    // The context's `eventId`, when the record has one.
    [[nodiscard]] std::optional<std::string> eventId() const;

    // {"timestamp", "level", "category", "event", the ids that are present, "context" when
    // present}.
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const LogRecord&, const LogRecord&) = default;

private:
    LogRecord() = default;

    std::string m_timestamp;
    LogLevel m_level = LogLevel::INFO;
    std::string m_category;
    std::string m_event;
    OperationContext m_operation;
    std::optional<Json> m_context;
};

} // namespace qv::diagnostics
