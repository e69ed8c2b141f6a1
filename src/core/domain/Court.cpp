/*
 * Validates a court in a fixed order, stopping at the first error.
 */
#include "Court.h"

namespace qv::domain {

Result<Court> validateCourt(Court court)
{
    if (auto id = requireId(IdentifierKind::Court, court.id); !id)
        return id.error();
    auto name = requireName(court.name, "court name must not be blank");
    if (!name)
        return name.error();
    // Absent instants pass, so a court that has not been written yet is valid; a present one must
    // be a valid instant.
    if (auto created = requireOptionalInstant(court.createdAt); !created)
        return created.error();
    if (auto updated = requireOptionalInstant(court.updatedAt); !updated)
        return updated.error();
    court.name = std::move(name).value();
    return court;
}

} // namespace qv::domain
