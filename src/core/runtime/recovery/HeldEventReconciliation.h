#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::runtime {

// What the operator confirms about the court when a held night is reconciled.
enum class HoldConfirmation
{
    ROUND_FINISHED,
    NEXT_ROUND_NOT_STARTED,
    PREPARE_NEW_PROPOSAL
};

std::string_view holdConfirmationName(HoldConfirmation confirmation);

// The recovery screen's request to take a held night out of its hold.
struct HeldEventReconciliation
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    HoldConfirmation confirmation = HoldConfirmation::NEXT_ROUND_NOT_STARTED;
};

} // namespace qv::runtime
