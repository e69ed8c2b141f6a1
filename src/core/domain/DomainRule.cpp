/*
 * Supplies the basic checks that the domain's validators are built from. Each require function
 * gives back success or an error made by ruleError, which callers can pass on unchanged. Names
 * come back trimmed, whereas ids are only inspected.
 */
#include "DomainRule.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"

namespace qv::domain {

Error ruleError(std::string message)
{
    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, std::move(message));
}

bool isValidInstant(Instant value)
{
    // Zero is accepted, so the epoch itself counts as a valid instant.
    return isSafeNonNegative(value);
}

Result<Instant> requireInstant(Instant value)
{
    if (!isValidInstant(value))
        return ruleError(std::string(kInvalidTimestampMessage));
    return value;
}

Result<std::optional<Instant>> requireOptionalInstant(std::optional<Instant> value)
{
    if (value && !isValidInstant(*value))
        return ruleError(std::string(kInvalidTimestampMessage));
    return value;
}

std::string_view blankIdentifierMessage(IdentifierKind kind)
{
    // The switch has no default, which lets compilers that warn about unhandled enumerators point
    // out a newly added kind. The return after it covers values outside the enumeration.
    switch (kind) {
    case IdentifierKind::Player:
        return "player id must not be blank";
    case IdentifierKind::Court:
        return "court id must not be blank";
    case IdentifierKind::Event:
        return "event id must not be blank";
    case IdentifierKind::Game:
        return "game id must not be blank";
    case IdentifierKind::EventPlayerPairing:
        return "event player pairing id must not be blank";
    case IdentifierKind::ClubEventProfile:
        return "club event profile id must not be blank";
    case IdentifierKind::PendingProposal:
        return "pending proposal id must not be blank";
    case IdentifierKind::Organisation:
        return "Organisation id must not be blank.";
    case IdentifierKind::User:
        return "User id must not be blank.";
    case IdentifierKind::AttendanceHistoryEntry:
        return "Attendance history entry id must not be blank.";
    }
    return "id must not be blank";
}

Result<void> requireId(IdentifierKind kind, std::string_view id)
{
    if (isBlank(id))
        return ruleError(std::string(blankIdentifierMessage(kind)));
    return success();
}

Result<std::string> requireName(std::string_view name, std::string_view message)
{
    // Trimming comes before the emptiness test so that a name of blanks alone is refused as well;
    // "  Court 1 " becomes "Court 1".
    std::string trimmed = trim(name);
    if (trimmed.empty())
        return ruleError(std::string(message));
    return trimmed;
}

} // namespace qv::domain
