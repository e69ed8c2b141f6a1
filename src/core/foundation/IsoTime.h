#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// "2026-12-15T09:30:00.123Z" for an instant in milliseconds since the Unix epoch (UTC).
std::string formatIsoUtc(std::int64_t epochMs);

// Parses the form above (also without milliseconds); nullopt for anything else.
std::optional<std::int64_t> parseIsoUtc(std::string_view text);

} // namespace qv
