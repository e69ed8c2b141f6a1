#pragma once

#include "domain/Court.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// The club's courts. Like players, their instants are stamped by the store.
class CourtRepository
{
public:
    explicit CourtRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::Court>> findById(std::string_view id,
                                                  const ReadContext& context = {});
    // In creation order, then by id.
    Result<std::vector<domain::Court>> list(const ReadContext& context = {});
    // Inserts (created now), or updates name and active; the name trimmed.
    Result<void> save(const domain::Court& court, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
