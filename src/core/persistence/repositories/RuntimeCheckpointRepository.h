#pragma once

#include "domain/RuntimeCheckpoint.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>

namespace qv::persistence {

// The runtime record of each timed night. A record is read, and written, only when it obeys
// the rules of its phase, so a night is never continued from a clock that contradicts itself.
class RuntimeCheckpointRepository
{
public:
    explicit RuntimeCheckpointRepository(RepositoryContext& context)
        : m_context(context)
    {}

    Result<std::optional<domain::RuntimeCheckpoint>> findByEvent(std::string_view eventId,
                                                                 const ReadContext& context = {});
    // Inserts or replaces every column of the event's record.
    Result<void> save(const domain::RuntimeCheckpoint& runtime, const Transaction& transaction);
    Result<void> remove(std::string_view eventId, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
