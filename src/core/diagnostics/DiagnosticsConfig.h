#pragma once

#include "diagnostics/LogLevel.h"
#include "foundation/Json.h"
#include "foundation/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {
class KeyValueStore;
}

namespace qv::diagnostics {

// The preferences key the configuration is kept under, as JSON text.
inline constexpr std::string_view kDiagnosticsConfigKey = "quorvel.diagnostics";

// What the logger sends where: the console's threshold and categories, and the two switches.
struct DiagnosticsConfig
{
    // Threshold for the console.
    LogLevel level = LogLevel::INFO;
    // Categories the console shows; nullopt shows all.
    std::optional<std::vector<std::string>> categories;
    bool consoleEnabled = false;
    bool recordingEnabled = true;

    // {"level", "categories" (null or a list), "consoleEnabled", "recordingEnabled"}.
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const DiagnosticsConfig&, const DiagnosticsConfig&) = default;
};

// Validates a configuration given as JSON against `base`:
// - it must be an object;
// - `level` must be one of the five level names;
// - `categories` must be present, and null or a list of known categories;
// - `consoleEnabled` and `recordingEnabled`, when present, must be booleans; when absent the
//   base value is kept.
// Other members are ignored. Fails with INVALID_ARGUMENT naming the first broken rule.
Result<DiagnosticsConfig> parseDiagnosticsConfig(const Json& value, const DiagnosticsConfig& base);

// The configuration kept in the preferences store: absent, unreadable or invalid text gives
// the defaults; a valid value is taken with the defaults filling the missing switches. Reading
// never fails; no store reads as the defaults.
DiagnosticsConfig loadDiagnosticsConfig(const platform::KeyValueStore* preferences) noexcept;
// Stores the configuration as JSON; a failure to store is ignored.
void storeDiagnosticsConfig(platform::KeyValueStore* preferences,
                            const DiagnosticsConfig& config) noexcept;
// Removes the stored configuration; a failure is ignored.
void removeDiagnosticsConfig(platform::KeyValueStore* preferences) noexcept;

} // namespace qv::diagnostics
