/*
 * Validates an organisation record and returns it, or the first error met.
 */
#include "Organisation.h"

#include "domain/Money.h"

namespace qv::domain {

Result<Organisation> validateOrganisation(Organisation organisation)
{
    if (auto id = requireId(IdentifierKind::Organisation, organisation.id); !id)
        return id.error();
    auto name = requireName(organisation.name, "Organisation name must not be blank.");
    if (!name)
        return name.error();
    // Stores the cleaned text, so callers must go on with the returned record, not the one they
    // passed.
    organisation.name = std::move(name).value();
    // No default fee is valid; the amount is read only when present.
    if (organisation.defaultEventFeeMinor
        && !isValidMinorAmount(*organisation.defaultEventFeeMinor))
        return ruleError("The default Event fee must be a non-negative amount.");
    if (auto created = requireInstant(organisation.createdAt); !created)
        return created.error();
    if (auto updated = requireOptionalInstant(organisation.updatedAt); !updated)
        return updated.error();
    return organisation;
}

} // namespace qv::domain
