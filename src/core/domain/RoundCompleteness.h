#pragma once

#include "domain/DomainRule.h"
#include "domain/EnumText.h"
#include "foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::domain {

// How the completion step left the next round.
enum class CompletenessOutcome
{
    ALREADY_FULL,
    COMPLETED,
    PARTIAL
};

template <>
struct EnumNames<CompletenessOutcome>
{
    static constexpr std::array values{
        std::pair{CompletenessOutcome::ALREADY_FULL, std::string_view{"ALREADY_FULL"}},
        std::pair{CompletenessOutcome::COMPLETED, std::string_view{"COMPLETED"}},
        std::pair{CompletenessOutcome::PARTIAL, std::string_view{"PARTIAL"}},
    };
};

enum class PartialCompletenessReason
{
    NO_ADDITIONAL_MATCH_FOUND
};

template <>
struct EnumNames<PartialCompletenessReason>
{
    static constexpr std::array values{
        std::pair{PartialCompletenessReason::NO_ADDITIONAL_MATCH_FOUND,
                  std::string_view{"NO_ADDITIONAL_MATCH_FOUND"}},
    };
};

// The result of the latest check that the next round is complete, or what blocks it. Either
// a verified outcome at a revision, or a block reason, never both.
struct RoundCompleteness
{
    // Equals the runtime's next-pick generation key.
    std::string generationKey;
    // The event revision at which the next round was last verified; present exactly with an
    // outcome.
    std::optional<std::int64_t> checkedRevision;
    std::optional<CompletenessOutcome> outcome;
    // Only with PARTIAL.
    std::optional<PartialCompletenessReason> partialReason;
    // The message of the failure that blocks the next round.
    std::optional<std::string> blockedReason;
    // An operator approved this pending proposal; only with ALREADY_FULL and a checked revision.
    std::optional<std::string> approvedProposalId;

    friend bool operator==(const RoundCompleteness&, const RoundCompleteness&) = default;
};

// The stored JSON object with the present fields only.
Json roundCompletenessToJson(const RoundCompleteness& completeness);

// Reads the stored object; the first broken rule answers one of: "Invalid round completeness
// state." (not an object), "Unknown round completeness field.", "Invalid completeness
// generation key.", "Invalid completeness revision.", "Invalid completeness outcome.",
// "Invalid partial completeness reason.", "Invalid completeness block reason.", "Inconsistent
// round completeness state.", "Empty round completeness state.", "Invalid approved proposal
// completeness state.".
Result<RoundCompleteness> parseRoundCompleteness(const Json& json);

// The same checks for a record about to be stored.
Result<RoundCompleteness> validateRoundCompleteness(const RoundCompleteness& completeness);

} // namespace qv::domain
