/*
 * Stores one settings row per event plus a positioned child row for each enabled court, and
 * rebuilds the two into one snapshot. Reading and writing both pass through checkSnapshot, so
 * stored data and new data meet the same rules and differ only in how a failure is wrapped. A save
 * upserts the settings, clears the event's court rows and inserts them again, all on the
 * transaction handed in by the caller.
 */
#include "persistence/repositories/ClubEventSnapshotRepository.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"
#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowReader.h"

#include <set>

namespace qv::persistence {
namespace {

using domain::ClubEventSnapshot;

// The same timing rules as a template's, a valid fee, and courts named at most once.
Result<ClubEventSnapshot> checkSnapshot(const ClubEventSnapshot& snapshot)
{
    if (auto event = domain::requireId(domain::IdentifierKind::Event, snapshot.eventId); !event)
        return event.error();
    // The source template is optional: a snapshot without one passes, but an id that is present
    // must be a valid profile id.
    if (snapshot.sourceProfileId) {
        if (auto profile = domain::requireId(domain::IdentifierKind::ClubEventProfile,
                                             *snapshot.sourceProfileId);
            !profile)
            return profile.error();
    }
    if (auto timing = domain::validateClubEventTiming({snapshot.playingDurationSeconds,
                                                       snapshot.changeoverDurationSeconds,
                                                       snapshot.nextRoundPreparationLeadSeconds,
                                                       snapshot.upcomingRoundLockLeadSeconds,
                                                       snapshot.autoStartNextRound});
        !timing)
        return timing.error();
    std::set<std::string, std::less<>> courts;
    for (const auto& courtId : snapshot.enabledCourtIds) {
        if (auto court = domain::requireId(domain::IdentifierKind::Court, courtId); !court)
            return court.error();
        // insert sets second to false when the id is already in the set, so a list of A, B, A is
        // refused on its third pass.
        if (!courts.insert(courtId).second)
            return domain::ruleError("club event snapshot Courts must be unique");
    }
    // A fee of zero passes; a negative amount does not.
    if (!isSafeNonNegative(snapshot.defaultFeeMinor))
        return domain::ruleError(
            "club event snapshot default fee must use non-negative integer minor units");
    return snapshot;
}

} // namespace

Result<std::optional<ClubEventSnapshot>>
ClubEventSnapshotRepository::findByEvent(std::string_view eventId, const ReadContext& context)
{
    auto rows = m_context.read(
        "clubEventSnapshots.findByEvent",
        "SELECT event_id, source_profile_id, playing_duration_seconds, "
        "changeover_duration_seconds, preparation_lead_seconds, lock_lead_seconds, auto_start, "
        "default_fee_minor, matching_policy FROM club_event_snapshots WHERE event_id = ?",
        {std::string(eventId)},
        context);
    if (!rows)
        return rows.error();
    // An event with no settings row is a successful empty result, not an error, and the court
    // query is then skipped.
    if (rows->empty())
        return std::optional<ClubEventSnapshot>();

    RowReader row(rows->front());
    ClubEventSnapshot snapshot;
    snapshot.eventId = row.text("event_id");
    snapshot.sourceProfileId = row.optionalText("source_profile_id");
    snapshot.playingDurationSeconds = row.nonNegative("playing_duration_seconds");
    snapshot.changeoverDurationSeconds = row.nonNegative("changeover_duration_seconds");
    snapshot.nextRoundPreparationLeadSeconds = row.nonNegative("preparation_lead_seconds");
    snapshot.upcomingRoundLockLeadSeconds = row.nonNegative("lock_lead_seconds");
    snapshot.autoStartNextRound = row.flag("auto_start");
    snapshot.defaultFeeMinor = row.nonNegative("default_fee_minor");
    snapshot.matchingPolicy = row.enumeration<domain::MatchingPolicy>("matching_policy");
    // The reads above are not checked one by one; RowReader remembers a failure, so this test must
    // come before the snapshot is used any further.
    if (row.failed())
        return row.error();

    // Runs under the operation of the same read context. SQL promises no row order without ORDER
    // BY, so position is what restores the saved court order.
    auto courtRows = m_context.query(
        "SELECT court_id FROM club_event_snapshot_courts WHERE event_id = ? ORDER BY position",
        {std::string(eventId)},
        context.operation());
    if (!courtRows)
        return courtRows.error();
    // No court rows leaves the list empty, which checkSnapshot accepts.
    for (const auto& stored : *courtRows) {
        RowReader court(stored);
        snapshot.enabledCourtIds.push_back(court.text("court_id"));
        if (court.failed())
            return court.error();
    }
    // Checks the assembled snapshot as a whole, because timing rules and court uniqueness span
    // several columns and rows. A failure is reported as a bad stored row rather than as bad
    // input.
    auto valid = checkSnapshot(snapshot);
    if (!valid)
        return invalidPersistedRow(valid.error());
    return std::optional<ClubEventSnapshot>(std::move(valid).value());
}

Result<void> ClubEventSnapshotRepository::save(const ClubEventSnapshot& snapshot,
                                               const Transaction& transaction)
{
    // Comes before validation, so a write that cannot begin is reported ahead of any rule error.
    if (auto begun = m_context.beginWrite("clubEventSnapshots.save", transaction); !begun)
        return begun;
    auto valid = checkSnapshot(snapshot);
    if (!valid)
        return asPersistenceError(valid.error());
    // The column list, the placeholders and the bound values must stay in step, nine of each. On a
    // conflict every column but the key takes the new value, so a new column also needs its own
    // line in the update clause.
    auto saved = m_context.run(
        "INSERT INTO club_event_snapshots (event_id, source_profile_id, "
        "playing_duration_seconds, changeover_duration_seconds, preparation_lead_seconds, "
        "lock_lead_seconds, auto_start, default_fee_minor, matching_policy) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (event_id) DO UPDATE SET source_profile_id = excluded.source_profile_id, "
        "playing_duration_seconds = excluded.playing_duration_seconds, "
        "changeover_duration_seconds = excluded.changeover_duration_seconds, "
        "preparation_lead_seconds = excluded.preparation_lead_seconds, "
        "lock_lead_seconds = excluded.lock_lead_seconds, auto_start = excluded.auto_start, "
        "default_fee_minor = excluded.default_fee_minor, "
        "matching_policy = excluded.matching_policy",
        {valid->eventId,
         sqlText(valid->sourceProfileId),
         valid->playingDurationSeconds,
         valid->changeoverDurationSeconds,
         valid->nextRoundPreparationLeadSeconds,
         valid->upcomingRoundLockLeadSeconds,
         sqlFlag(valid->autoStartNextRound),
         valid->defaultFeeMinor,
         std::string(domain::enumName(valid->matchingPolicy))},
        transaction);
    if (!saved)
        return saved.error();
    // Old rows go first so that courts dropped from the list do not linger. With A, B, C stored
    // and C, A saved, the table ends with C at position 0 and A at position 1.
    if (auto cleared = m_context.run("DELETE FROM club_event_snapshot_courts WHERE event_id = ?",
                                     {valid->eventId},
                                     transaction);
        !cleared)
        return cleared.error();
    // Positions count from zero in list order. A failure here returns after earlier statements
    // have run, so undoing them is a matter for the transaction, not for this loop.
    for (std::size_t position = 0; position < valid->enabledCourtIds.size(); ++position) {
        auto inserted = m_context.run(
            "INSERT INTO club_event_snapshot_courts (event_id, court_id, position) "
            "VALUES (?, ?, ?)",
            {valid->eventId, valid->enabledCourtIds[position], static_cast<std::int64_t>(position)},
            transaction);
        if (!inserted)
            return inserted.error();
    }
    return success();
}

} // namespace qv::persistence
