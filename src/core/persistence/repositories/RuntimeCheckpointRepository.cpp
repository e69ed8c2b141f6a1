/*
 * Stores one runtime checkpoint per event in event_runtime and rebuilds it on reading. Reading
 * runs each row through RowReader, parses the two JSON columns with the domain parsers and
 * finishes with checkStoredRuntimeCheckpoint. Saving applies that same check first, then converts
 * enumerations to names and JSON values to text before one insert-or-update statement. Writes need
 * a transaction from the caller and start with beginWrite; errors are returned as results.
 */
#include "persistence/repositories/RuntimeCheckpointRepository.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::RuntimeCheckpoint;
using domain::RuntimePhase;

// Ends before any WHERE so that a query can append its own. Values are looked up by column name,
// so the order here is free, but every column that runtimeFromRow reads has to be listed.
const std::string kColumns =
    "SELECT event_id, phase, round_number, round_started_at_ms, next_pick_at_ms, "
    "playing_ends_at_ms, next_round_starts_at_ms, next_pick_generation_key, "
    "next_pick_completed_at_ms, hold_reason, paused_from_phase, paused_at_ms, auto_start_paused, "
    "revision, updated_at_ms, next_round_lock_at_ms, next_round_locked_at_ms, completeness_json, "
    "proposal_editing_json FROM event_runtime";

// Builds a checkpoint in three stages: typed columns, then the JSON documents, then the rules that
// span several fields. Each stage relies on the one before it having succeeded.
Result<RuntimeCheckpoint> runtimeFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    RuntimeCheckpoint runtime;
    runtime.eventId = row.text("event_id");
    runtime.phase = row.enumeration<RuntimePhase>("phase");
    runtime.roundNumber = row.nonNegative("round_number");
    runtime.roundStartedAt = row.optionalNonNegative("round_started_at_ms");
    runtime.nextPickAt = row.optionalNonNegative("next_pick_at_ms");
    runtime.playingEndsAt = row.optionalNonNegative("playing_ends_at_ms");
    runtime.nextRoundStartsAt = row.optionalNonNegative("next_round_starts_at_ms");
    runtime.nextPickGenerationKey = row.optionalText("next_pick_generation_key");
    runtime.nextPickCompletedAt = row.optionalNonNegative("next_pick_completed_at_ms");
    const auto holdReason = row.optionalText("hold_reason");
    // An unknown name leaves the optional empty, which would read as "no hold reason", so it is
    // turned into a failure here. NULL skips the block and stays absent.
    if (!row.failed() && holdReason) {
        runtime.holdReason = domain::enumFromName<domain::HoldReason>(*holdReason);
        if (!runtime.holdReason)
            row.failWith("Invalid persisted Runtime hold reason.");
    }
    const auto pausedFrom = row.optionalText("paused_from_phase");
    if (!row.failed() && pausedFrom) {
        runtime.pausedFromPhase = domain::enumFromName<RuntimePhase>(*pausedFrom);
        // A pause can be recorded only from a phase that can be returned to: "CHANGEOVER" passes,
        // while "PAUSED" and "HOLD" are refused although both are valid phase names. The table's
        // CHECK on this column allows the same three phases.
        if (!runtime.pausedFromPhase || *runtime.pausedFromPhase == RuntimePhase::PAUSED
            || *runtime.pausedFromPhase == RuntimePhase::HOLD)
            row.failWith("Invalid persisted paused_from_phase.");
    }
    runtime.pausedAt = row.optionalNonNegative("paused_at_ms");
    runtime.autoStartPaused = row.flag("auto_start_paused");
    runtime.revision = row.nonNegative("revision");
    runtime.updatedAt = row.nonNegative("updated_at_ms");
    runtime.nextRoundLockAt = row.optionalNonNegative("next_round_lock_at_ms");
    runtime.nextRoundLockedAt = row.optionalNonNegative("next_round_locked_at_ms");
    const auto completeness = row.optionalJsonObject("completeness_json", "round completeness");
    const auto editing = row.optionalJsonObject("proposal_editing_json", "proposal editing");
    // Must come before the JSON stage: after a failed read the remaining fields hold defaults such
    // as revision 0, not stored values.
    if (row.failed())
        return row.error();

    if (completeness) {
        auto parsed = domain::parseRoundCompleteness(*completeness);
        if (!parsed)
            return asPersistenceError(parsed.error());
        runtime.completeness = std::move(parsed).value();
    }
    if (editing) {
        auto parsed = domain::parseProposalEditingState(*editing);
        if (!parsed)
            return asPersistenceError(parsed.error());
        runtime.proposalEditing = std::move(parsed).value();
    }
    // Columns that are valid one by one can still contradict each other, so the assembled record
    // is checked as a whole and the checked result is what the caller receives.
    auto valid = domain::checkStoredRuntimeCheckpoint(runtime);
    if (!valid)
        return asPersistenceError(valid.error());
    return valid;
}

// Renders an optional document for binding. An absent one becomes a default-constructed value; a
// present one is written compactly, with non-ASCII characters left unescaped. The replace handler
// substitutes invalid UTF-8 bytes, where the library's default would throw.
sqlite::Value jsonColumn(const std::optional<Json>& json)
{
    if (!json)
        return {};
    return json->dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

Result<std::optional<RuntimeCheckpoint>>
RuntimeCheckpointRepository::findByEvent(std::string_view eventId, const ReadContext& context)
{
    // event_id is the table's primary key, so the query finds one row at most.
    auto rows = m_context.read(
        "runtime.findByEvent", kColumns + " WHERE event_id = ?", {std::string(eventId)}, context);
    if (!rows)
        return rows.error();
    return mapFirstRow<RuntimeCheckpoint>(*rows, runtimeFromRow);
}

Result<void> RuntimeCheckpointRepository::save(const RuntimeCheckpoint& runtime,
                                               const Transaction& transaction)
{
    // Runs before validation and conversion, so a refused write returns without doing either.
    if (auto begun = m_context.beginWrite("runtime.save", transaction); !begun)
        return begun;
    // Writing a record the reader would refuse would leave the night unopenable; it is
    // refused here instead, and the command rolls back.
    auto valid = domain::checkStoredRuntimeCheckpoint(runtime);
    // From here on the statement is filled from valid, the result of the check, and not from the
    // runtime argument.
    if (!valid)
        return asPersistenceError(valid.error());
    std::optional<Json> completeness;
    if (valid->completeness)
        completeness = domain::roundCompletenessToJson(*valid->completeness);
    std::optional<Json> editing;
    if (valid->proposalEditing)
        editing = domain::proposalEditingStateToJson(*valid->proposalEditing);
    // The optional name is built as an owned string first, since sqlText is handed an optional
    // text and not an enumeration.
    std::optional<std::string> holdReason;
    if (valid->holdReason)
        holdReason = std::string(domain::enumName(*valid->holdReason));
    std::optional<std::string> pausedFrom;
    if (valid->pausedFromPhase)
        pausedFrom = std::string(domain::enumName(*valid->pausedFromPhase));

    // The 19 columns, placeholders and bound values must stay in the same order, and a new column
    // also needs its own line in the SET list or updates would leave it stale. Absent optionals
    // are written too, so a checkpoint saved without a hold reason clears the one stored earlier.
    // A conflict on event_id updates the existing row in place instead of deleting and reinserting
    // it.
    auto saved = m_context.run(
        "INSERT INTO event_runtime (event_id, phase, round_number, round_started_at_ms, "
        "next_pick_at_ms, playing_ends_at_ms, next_round_starts_at_ms, next_pick_generation_key, "
        "next_pick_completed_at_ms, hold_reason, paused_from_phase, paused_at_ms, "
        "auto_start_paused, revision, updated_at_ms, next_round_lock_at_ms, "
        "next_round_locked_at_ms, completeness_json, proposal_editing_json) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (event_id) DO UPDATE SET phase = excluded.phase, "
        "round_number = excluded.round_number, round_started_at_ms = excluded.round_started_at_ms, "
        "next_pick_at_ms = excluded.next_pick_at_ms, "
        "playing_ends_at_ms = excluded.playing_ends_at_ms, "
        "next_round_starts_at_ms = excluded.next_round_starts_at_ms, "
        "next_pick_generation_key = excluded.next_pick_generation_key, "
        "next_pick_completed_at_ms = excluded.next_pick_completed_at_ms, "
        "hold_reason = excluded.hold_reason, paused_from_phase = excluded.paused_from_phase, "
        "paused_at_ms = excluded.paused_at_ms, auto_start_paused = excluded.auto_start_paused, "
        "revision = excluded.revision, updated_at_ms = excluded.updated_at_ms, "
        "next_round_lock_at_ms = excluded.next_round_lock_at_ms, "
        "next_round_locked_at_ms = excluded.next_round_locked_at_ms, "
        "completeness_json = excluded.completeness_json, "
        "proposal_editing_json = excluded.proposal_editing_json",
        {valid->eventId,
         std::string(domain::enumName(valid->phase)),
         valid->roundNumber,
         sqlInteger(valid->roundStartedAt),
         sqlInteger(valid->nextPickAt),
         sqlInteger(valid->playingEndsAt),
         sqlInteger(valid->nextRoundStartsAt),
         sqlText(valid->nextPickGenerationKey),
         sqlInteger(valid->nextPickCompletedAt),
         sqlText(holdReason),
         sqlText(pausedFrom),
         sqlInteger(valid->pausedAt),
         sqlFlag(valid->autoStartPaused),
         valid->revision,
         valid->updatedAt,
         sqlInteger(valid->nextRoundLockAt),
         sqlInteger(valid->nextRoundLockedAt),
         jsonColumn(completeness),
         jsonColumn(editing)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

Result<void> RuntimeCheckpointRepository::remove(std::string_view eventId,
                                                 const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("runtime.remove", transaction); !begun)
        return begun;
    // Deleting an event that has no runtime row is not an error in SQLite, so removing twice
    // succeeds both times.
    auto removed = m_context.run(
        "DELETE FROM event_runtime WHERE event_id = ?", {std::string(eventId)}, transaction);
    if (!removed)
        return removed.error();
    return success();
}

} // namespace qv::persistence
