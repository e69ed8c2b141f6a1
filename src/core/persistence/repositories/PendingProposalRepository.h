#pragma once

#include "domain/PendingProposal.h"
#include "persistence/repositories/RepositoryContext.h"

#include <optional>
#include <string_view>
#include <vector>

namespace qv::persistence {

// Proposals awaiting approval: at most one ROUND per event, at most one GAME per event and
// court. Every read parses and checks the stored payload.
class PendingProposalRepository
{
public:
    explicit PendingProposalRepository(RepositoryContext& context)
        : m_context(context)
    {}

    // The event's ROUND proposal.
    Result<std::optional<domain::PendingProposal>> findRound(std::string_view eventId,
                                                             const ReadContext& context = {});
    // The event's GAME proposal for the court.
    Result<std::optional<domain::PendingProposal>>
    findGame(std::string_view eventId, std::string_view courtId, const ReadContext& context = {});
    // In creation order, then by id.
    Result<std::vector<domain::PendingProposal>> listByEvent(std::string_view eventId,
                                                             const ReadContext& context = {});
    // Checks the proposal, removes the event's ROUND (or the GAME on the same court), whatever
    // its id, and inserts this one.
    Result<void> save(const domain::PendingProposal& proposal, const Transaction& transaction);
    Result<void> remove(std::string_view proposalId, const Transaction& transaction);

private:
    RepositoryContext& m_context;
};

} // namespace qv::persistence
