#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv::runtime {

// What the hooks of a player's first check-in to an event are given: the event entry records
// the organisation the player represents (the owner organisation unless one is named), and the
// payment records what the player owes (tonight's fee, or the event's expected amount).
struct InitialCheckIn
{
    std::string eventId;
    std::string playerId;
    std::optional<std::string> representingOrganisationId;
    std::optional<std::int64_t> paymentAmountMinor;
};

} // namespace qv::runtime
