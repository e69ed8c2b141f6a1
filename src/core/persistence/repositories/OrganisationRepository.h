#pragma once

#include "domain/Organisation.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Organisations, and which of them owns the installation (application settings row 1).
class OrganisationRepository
{
public:
    explicit OrganisationRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::Organisation>> findById(std::string_view id,
                                                         const ReadContext& context = {});
    // Ordered by id.
    Result<std::vector<domain::Organisation>> list(const ReadContext& context = {});
    // Inserts with the record's createdAt, or updates name, sport, active and default fee; the
    // name is stored trimmed and updatedAt is now.
    Result<void> save(const domain::Organisation& organisation, const Transaction& transaction);
    // Absent when the settings row is missing or names no organisation.
    Result<std::optional<std::string>> getOwnerOrganisationId(const ReadContext& context = {});
    Result<void> setOwnerOrganisationId(std::string_view organisationId,
                                        const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
