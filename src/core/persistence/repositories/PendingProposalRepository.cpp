/*
 * Stores proposals in slots, one ROUND per event and one GAME per event and court, and rebuilds
 * them by parsing their payload. Reads select rows by the kind column, parse them, and for single
 * lookups compare the parsed kind with the one asked for. Saving empties the slot and then fills
 * it, as two statements that rely on the caller's transaction to take effect together.
 */
#include "persistence/repositories/PendingProposalRepository.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::PendingProposal;
using domain::PendingProposalKind;

// Without a trailing space: each query's suffix starts with its own.
const std::string kColumns = "SELECT id, event_id, kind, court_id, payload_json, created_at_ms, "
                             "generation_key, base_revision FROM pending_proposals";

Result<PendingProposal> proposalFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    // The row is first copied into a flat form whose kind and payload are still plain text;
    // readPendingProposal then turns it into the typed proposal.
    domain::StoredPendingProposal proposal;
    proposal.id = row.text("id");
    proposal.eventId = row.text("event_id");
    proposal.kind = row.text("kind");
    proposal.courtId = row.optionalText("court_id");
    proposal.payloadJson = row.text("payload_json");
    proposal.createdAt = row.nonNegative("created_at_ms");
    proposal.generationKey = row.text("generation_key");
    proposal.baseRevision = row.nonNegative("base_revision");
    if (row.failed())
        return row.error();
    // The reader's own messages name what is wrong with the payload; they are kept.
    auto read = domain::readPendingProposal(proposal);
    if (!read)
        return asPersistenceError(read.error());
    return read;
}

// A proposal found by kind must be of that kind.
Result<std::optional<PendingProposal>> ofKind(Result<std::optional<PendingProposal>> found,
                                              PendingProposalKind kind)
{
    // Errors and absent results pass through unchanged. The order of the tests matters, because
    // kind() can be called only once both the result and the optional inside it are known to hold
    // a value.
    if (!found || !*found || (*found)->kind() == kind)
        return found;
    return persistenceError("Invalid persisted " + std::string(domain::enumName(kind))
                            + " proposal kind.");
}

} // namespace

Result<std::optional<PendingProposal>>
PendingProposalRepository::findRound(std::string_view eventId, const ReadContext& context)
{
    // No LIMIT or ORDER BY is needed, since save clears the event's ROUND before inserting another
    // and so leaves at most one row to match.
    auto rows = m_context.read("pendingProposals.findRound",
                               kColumns + " WHERE event_id = ? AND kind = 'ROUND'",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    return ofKind(mapFirstRow<PendingProposal>(*rows, proposalFromRow), PendingProposalKind::ROUND);
}

Result<std::optional<PendingProposal>> PendingProposalRepository::findGame(
    std::string_view eventId, std::string_view courtId, const ReadContext& context)
{
    // In SQL a NULL court_id never equals the bound value, so a GAME row without a court is not
    // found here, though listByEvent still returns it.
    auto rows = m_context.read("pendingProposals.findGame",
                               kColumns + " WHERE event_id = ? AND kind = 'GAME' AND court_id = ?",
                               {std::string(eventId), std::string(courtId)},
                               context);
    if (!rows)
        return rows.error();
    return ofKind(mapFirstRow<PendingProposal>(*rows, proposalFromRow), PendingProposalKind::GAME);
}

Result<std::vector<PendingProposal>>
PendingProposalRepository::listByEvent(std::string_view eventId, const ReadContext& context)
{
    // The id settles ties, which keeps the order stable: rows created at 1000 with ids b and a,
    // and one at 900 with id c, come back as c, a, b. One row that cannot be parsed fails the
    // whole list.
    auto rows = m_context.read("pendingProposals.listByEvent",
                               kColumns + " WHERE event_id = ? ORDER BY created_at_ms, id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<PendingProposal>(*rows, proposalFromRow);
}

Result<void> PendingProposalRepository::save(const PendingProposal& proposal,
                                             const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("pendingProposals.save", transaction); !begun)
        return begun;
    // Validation comes before the delete, so a refused proposal leaves the one already in the slot
    // untouched.
    auto valid = domain::validatePendingProposal(proposal);
    if (!valid)
        return asPersistenceError(valid.error());
    const auto stored = domain::storePendingProposal(*valid);

    // The delete goes by slot and not by id, because the replacement usually has to displace a
    // proposal with a different id. Saving a GAME for court c2 leaves the event's ROUND and its
    // GAME on c1 alone.
    auto removed =
        valid->kind() == PendingProposalKind::ROUND
            ? m_context.run("DELETE FROM pending_proposals WHERE event_id = ? AND kind = 'ROUND'",
                            {stored.eventId},
                            transaction)
            : m_context.run("DELETE FROM pending_proposals "
                            "WHERE event_id = ? AND kind = 'GAME' AND court_id = ?",
                            {stored.eventId, sqlText(stored.courtId)},
                            transaction);
    // Only a failed statement stops the save. The row count is ignored, as zero simply means that
    // the slot was empty.
    if (!removed)
        return removed.error();
    // If this insert fails, the delete above has already run in the same transaction, so the
    // earlier proposal survives only if the caller rolls back. An absent court is bound as NULL.
    auto inserted = m_context.run(
        "INSERT INTO pending_proposals (id, event_id, kind, court_id, payload_json, "
        "created_at_ms, generation_key, base_revision) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {stored.id,
         stored.eventId,
         stored.kind,
         sqlText(stored.courtId),
         stored.payloadJson,
         stored.createdAt,
         stored.generationKey,
         stored.baseRevision},
        transaction);
    if (!inserted)
        return inserted.error();
    return success();
}

Result<void> PendingProposalRepository::remove(std::string_view proposalId,
                                               const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("pendingProposals.remove", transaction); !begun)
        return begun;
    // The row count is not looked at, so removing an id that does not exist succeeds.
    auto removed = m_context.run(
        "DELETE FROM pending_proposals WHERE id = ?", {std::string(proposalId)}, transaction);
    if (!removed)
        return removed.error();
    return success();
}

} // namespace qv::persistence
