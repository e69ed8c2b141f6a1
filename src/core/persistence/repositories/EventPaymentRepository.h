#pragma once

#include "domain/EventPayment.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// What each player owes for an event, and whether it was paid.
class EventPaymentRepository
{
public:
    explicit EventPaymentRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::EventPayment>>
    find(std::string_view eventId, std::string_view playerId, const ReadContext& context = {});
    // Ordered by player id.
    Result<std::vector<domain::EventPayment>> listByEvent(std::string_view eventId,
                                                          const ReadContext& context = {});
    // Inserts, or sets amount, status and confirmation instant. The amount must be a safe
    // non-negative number of cents: "Payment amount must use non-negative integer minor units.".
    Result<void> save(const domain::EventPayment& payment, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
