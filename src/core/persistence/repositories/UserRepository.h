#pragma once

#include "domain/User.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// The people who operate the application. Their PIN verifiers share the row but are the PIN
// store's alone: nothing here reads or writes them.
class UserRepository
{
public:
    explicit UserRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::User>> findById(std::string_view id,
                                                 const ReadContext& context = {});
    // Ordered by id.
    Result<std::vector<domain::User>> listByOrganisation(std::string_view organisationId,
                                                         const ReadContext& context = {});
    // A new user has no PIN; updating details keeps the PIN and createdAt.
    Result<void> save(const domain::User& user, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
