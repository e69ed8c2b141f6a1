#pragma once

#include "domain/PinVerifier.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>

namespace qv::persistence {

// The PIN verifiers, kept in four columns of the users table that are written together.
class PinCredentialRepository
{
public:
    explicit PinCredentialRepository(RepositoryContext& context)
        : m_context(context)
    {}

    // Absent for a missing user and for a user without a PIN.
    Result<std::optional<domain::PinVerifier>> findByUserId(std::string_view userId,
                                                            const ReadContext& context = {});
    // Replaces the user's verifier; "Cannot save PIN verifier for missing User {id}." when no
    // user has that id.
    Result<void> save(const domain::PinVerifier& verifier, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
