/*
 * Declares reads and a transactional write for club event templates. The two organisation lists
 * have the same shape as the private listWhere, which adds an operation name and an SQL condition
 * to the organisation id and context. Reads may omit the ReadContext, while save cannot be called
 * without a Transaction.
 */
#pragma once

#include "domain/ClubEventProfile.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Event templates with their default courts in order.
class ClubEventProfileRepository
{
public:
    explicit ClubEventProfileRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::ClubEventProfile>> findById(std::string_view id,
                                                             const ReadContext& context = {});
    // By name, then id.
    Result<std::vector<domain::ClubEventProfile>>
    listByOrganisation(std::string_view organisationId, const ReadContext& context = {});
    Result<std::vector<domain::ClubEventProfile>>
    listActiveByOrganisation(std::string_view organisationId, const ReadContext& context = {});
    // Inserts or replaces every column and rewrites the default courts in order.
    Result<void> save(const domain::ClubEventProfile& profile, const Transaction& transaction);

private:
    Result<std::vector<domain::ClubEventProfile>> listWhere(std::string_view operationName,
                                                            const std::string& condition,
                                                            std::string_view organisationId,
                                                            const ReadContext& context);

    // Held by reference, so the context must outlive this repository, and the repository cannot be
    // reassigned to another context.
    RepositoryContext& m_context;
};

} // namespace qv::persistence
