#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// "2026-12-15T09:30:00.123Z" for an instant in milliseconds since the Unix epoch (UTC);
// nullopt outside the years 1970 to 9999.
std::optional<std::string> formatIsoTimestamp(std::int64_t epochMs);

// Parses exactly that form; nullopt for anything else (including impossible dates).
std::optional<std::int64_t> parseIsoTimestamp(std::string_view text);

} // namespace qv
