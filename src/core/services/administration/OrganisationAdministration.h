#pragma once

#include "domain/Organisation.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::services {

// The owner organisation's name and default event fee. Its sport is fixed at setup and no
// command here changes it or the active flag; other organisations (the ones event players
// represent) are only listed.
class OrganisationAdministration
{
public:
    explicit OrganisationAdministration(const ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // The owner organisation, or nothing when setup has not recorded one.
    [[nodiscard]] Result<std::optional<domain::Organisation>> getOwnerOrganisation() const;
    // Every organisation, ordered by id.
    [[nodiscard]] Result<std::vector<domain::Organisation>> listOrganisations() const;

    // Renames the owner organisation. Refusals, in order: INVALID_ORGANISATION_NAME
    // "Organisation name is required." for a blank name (before the actor is looked at); the
    // actor's checks with MANAGE_ORGANISATION; NOT_FOUND "The owner Organisation was not
    // found."; UNAUTHORIZED "The User cannot manage this Organisation." for an actor of
    // another organisation.
    [[nodiscard]] Result<domain::Organisation> updateOwnerName(std::string_view actorUserId,
                                                               std::string_view name) const;

    // Sets the default fee new events inherit. INVALID_EVENT_FEE "The default Event fee must be
    // a non-negative amount." first for an amount below 0 or beyond the safe integer range, then
    // the same checks as updateOwnerName.
    [[nodiscard]] Result<domain::Organisation>
    updateDefaultEventFee(std::string_view actorUserId, std::int64_t amountMinor) const;

private:
    template <typename Change>
    Result<domain::Organisation> changeOwner(std::string_view actorUserId, Change&& change) const;

    const ServiceEnvironment& m_environment;
};

} // namespace qv::services
