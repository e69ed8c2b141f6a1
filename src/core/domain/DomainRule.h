#pragma once

#include "foundation/Error.h"
#include "foundation/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::domain {

// Milliseconds since the Unix epoch.
using Instant = std::int64_t;

// A broken domain rule. Services report it unchanged as INVALID_RUNTIME_STATE with the rule's
// message, so every rule failure in this library is built here.
Error ruleError(std::string message);

inline constexpr std::string_view kInvalidTimestampMessage =
    "timestamp must be a finite, non-negative integer in milliseconds";

// Every instant a rule stores must be a safe, non-negative integer.
bool isValidInstant(Instant value);
Result<Instant> requireInstant(Instant value);
Result<std::optional<Instant>> requireOptionalInstant(std::optional<Instant> value);

// The records whose identifiers the rules check, each with its own message.
enum class IdentifierKind
{
    Player,
    Court,
    Event,
    Game,
    EventPlayerPairing,
    ClubEventProfile,
    PendingProposal,
    Organisation,
    User,
    AttendanceHistoryEntry,
};

std::string_view blankIdentifierMessage(IdentifierKind kind);

// Identifiers must not be blank after trimming; they are kept exactly as given.
Result<void> requireId(IdentifierKind kind, std::string_view id);

// Trims a name and refuses it with `message` when nothing is left.
Result<std::string> requireName(std::string_view name, std::string_view message);

} // namespace qv::domain
