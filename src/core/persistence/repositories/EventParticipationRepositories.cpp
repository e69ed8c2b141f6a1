/*
 * Persists three kinds of per-event record, each keyed by a pair: courts by event and court,
 * entries and dispositions by event and player. The repositories share one pattern. A read joins a
 * common SELECT prefix with its own clauses and maps the rows through a validating function, while
 * a save begins the write, validates, and upserts on the pair. Writes run on the transaction
 * passed in by the caller, and the first failing step ends the call with its error.
 */
#include "persistence/repositories/EventParticipationRepositories.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::EventCourt;
using domain::EventPlayerDisposition;
using domain::EventPlayerEntry;

// Columns are looked up by name, so each query that feeds this function must select all three. A
// failed column read is returned as it is, while a record that reads well but breaks the domain
// rules is wrapped as an invalid stored row.
Result<EventCourt> eventCourtFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    EventCourt eventCourt;
    eventCourt.eventId = row.text("event_id");
    eventCourt.courtId = row.text("court_id");
    eventCourt.enabled = row.flag("enabled");
    // Asked once after all the reads, and before validation, so that the rules are not applied to
    // a record with missing values.
    if (row.failed())
        return row.error();
    auto valid = domain::validateEventCourt(std::move(eventCourt));
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

// Follows the same two stages as eventCourtFromRow. The represented organisation is read as
// optional, so an entry without one still maps.
Result<EventPlayerEntry> entryFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    EventPlayerEntry entry;
    entry.eventId = row.text("event_id");
    entry.playerId = row.text("player_id");
    entry.representingOrganisationId = row.optionalText("representing_organisation_id");
    if (row.failed())
        return row.error();
    auto valid = domain::validateEventPlayerEntry(std::move(entry));
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

Result<EventPlayerDisposition> dispositionFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    EventPlayerDisposition disposition;
    disposition.eventId = row.text("event_id");
    disposition.playerId = row.text("player_id");
    // save writes this column as the text from enumName, so the stored names have to go on
    // matching the enumerators.
    disposition.futureDisposition =
        row.enumeration<domain::FutureDisposition>("future_disposition");
    if (row.failed())
        return row.error();
    auto valid = domain::validateEventPlayerDisposition(std::move(disposition));
    if (!valid)
        return invalidPersistedRow(valid.error());
    return valid;
}

// The ec alias is part of the prefix because listByEvent joins another table; clauses added to it
// should qualify their columns the same way.
const std::string kEventCourtColumns =
    "SELECT ec.event_id, ec.court_id, ec.enabled FROM event_courts ec";
const std::string kEntryColumns =
    "SELECT event_id, player_id, representing_organisation_id FROM event_player_entries";
const std::string kDispositionColumns =
    "SELECT event_id, player_id, future_disposition FROM event_player_dispositions";

} // namespace

Result<std::optional<EventCourt>> EventCourtRepository::find(std::string_view eventId,
                                                             std::string_view courtId,
                                                             const ReadContext& context)
{
    // The pair is also the conflict key in save, which needs a unique constraint, so at most one
    // row can match.
    auto rows = m_context.read("eventCourts.find",
                               kEventCourtColumns + " WHERE ec.event_id = ? AND ec.court_id = ?",
                               {std::string(eventId), std::string(courtId)},
                               context);
    if (!rows)
        return rows.error();
    return mapFirstRow<EventCourt>(*rows, eventCourtFromRow);
}

Result<std::vector<EventCourt>> EventCourtRepository::listByEvent(std::string_view eventId,
                                                                  const ReadContext& context)
{
    // The join is there for the ordering alone: it gives the courts in the same order as
    // CourtRepository::list, with the id settling ties within one millisecond. As an inner join it
    // leaves out a link whose court row does not exist. Disabled courts are returned too, since
    // enabled is not filtered.
    auto rows = m_context.read("eventCourts.listByEvent",
                               kEventCourtColumns
                                   + " JOIN courts c ON c.id = ec.court_id WHERE ec.event_id = ? "
                                     "ORDER BY c.created_at_ms, c.id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<EventCourt>(*rows, eventCourtFromRow);
}

Result<void> EventCourtRepository::save(const EventCourt& eventCourt,
                                        const Transaction& transaction)
{
    // Must succeed before any statement is run; its error is handed back unchanged.
    if (auto begun = m_context.beginWrite("eventCourts.save", transaction); !begun)
        return begun;
    auto valid = domain::validateEventCourt(eventCourt);
    if (!valid)
        return asPersistenceError(valid.error());
    // Only the flag changes on a conflict. Saving a court as enabled and later as disabled leaves
    // one row with the flag cleared, not two rows and not a deletion.
    auto saved =
        m_context.run("INSERT INTO event_courts (event_id, court_id, enabled) VALUES (?, ?, ?) "
                      "ON CONFLICT (event_id, court_id) DO UPDATE SET enabled = excluded.enabled",
                      {valid->eventId, valid->courtId, sqlFlag(valid->enabled)},
                      transaction);
    if (!saved)
        return saved.error();
    return success();
}

Result<std::optional<EventPlayerEntry>> EventPlayerEntryRepository::find(std::string_view eventId,
                                                                         std::string_view playerId,
                                                                         const ReadContext& context)
{
    auto rows = m_context.read("eventPlayerEntries.find",
                               kEntryColumns + " WHERE event_id = ? AND player_id = ?",
                               {std::string(eventId), std::string(playerId)},
                               context);
    if (!rows)
        return rows.error();
    return mapFirstRow<EventPlayerEntry>(*rows, entryFromRow);
}

// Ordering by player id makes the result repeatable, but it says nothing about when a player was
// entered.
Result<std::vector<EventPlayerEntry>>
EventPlayerEntryRepository::listByEvent(std::string_view eventId, const ReadContext& context)
{
    auto rows = m_context.read("eventPlayerEntries.listByEvent",
                               kEntryColumns + " WHERE event_id = ? ORDER BY player_id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<EventPlayerEntry>(*rows, entryFromRow);
}

Result<std::vector<EventPlayerEntry>>
EventPlayerEntryRepository::listByPlayer(std::string_view playerId, const ReadContext& context)
{
    // The reverse lookup of listByEvent: the player is fixed and the rows are ordered by event id,
    // which need not be date order.
    auto rows = m_context.read("eventPlayerEntries.listByPlayer",
                               kEntryColumns + " WHERE player_id = ? ORDER BY event_id",
                               {std::string(playerId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<EventPlayerEntry>(*rows, entryFromRow);
}

Result<void> EventPlayerEntryRepository::save(const EventPlayerEntry& entry,
                                              const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("eventPlayerEntries.save", transaction); !begun)
        return begun;
    // The statement below binds from this validated result and not from the argument, so what the
    // validator returns is what gets stored.
    auto valid = domain::validateEventPlayerEntry(entry);
    if (!valid)
        return asPersistenceError(valid.error());
    // Here excluded stands for the row that could not be inserted. The organisation is replaced
    // whatever it was before, so saving an entry without one does not keep the earlier value.
    auto saved = m_context.run(
        "INSERT INTO event_player_entries (event_id, player_id, representing_organisation_id) "
        "VALUES (?, ?, ?) ON CONFLICT (event_id, player_id) DO UPDATE SET "
        "representing_organisation_id = excluded.representing_organisation_id",
        {valid->eventId, valid->playerId, sqlText(valid->representingOrganisationId)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

Result<std::optional<EventPlayerDisposition>> EventPlayerDispositionRepository::find(
    std::string_view eventId, std::string_view playerId, const ReadContext& context)
{
    auto rows = m_context.read("eventPlayerDispositions.find",
                               kDispositionColumns + " WHERE event_id = ? AND player_id = ?",
                               {std::string(eventId), std::string(playerId)},
                               context);
    if (!rows)
        return rows.error();
    return mapFirstRow<EventPlayerDisposition>(*rows, dispositionFromRow);
}

Result<std::vector<EventPlayerDisposition>>
EventPlayerDispositionRepository::listByEvent(std::string_view eventId, const ReadContext& context)
{
    // Players with no stored disposition are absent from the result; no default is filled in for
    // them here.
    auto rows = m_context.read("eventPlayerDispositions.listByEvent",
                               kDispositionColumns + " WHERE event_id = ? ORDER BY player_id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<EventPlayerDisposition>(*rows, dispositionFromRow);
}

Result<void> EventPlayerDispositionRepository::save(const EventPlayerDisposition& disposition,
                                                    const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("eventPlayerDispositions.save", transaction); !begun)
        return begun;
    auto valid = domain::validateEventPlayerDisposition(disposition);
    if (!valid)
        return asPersistenceError(valid.error());
    // Saving a second disposition for the same event and player overwrites the first, so no
    // history is kept in this table.
    auto saved = m_context.run(
        "INSERT INTO event_player_dispositions (event_id, player_id, future_disposition) "
        "VALUES (?, ?, ?) ON CONFLICT (event_id, player_id) DO UPDATE SET "
        "future_disposition = excluded.future_disposition",
        {valid->eventId, valid->playerId, std::string(domain::enumName(valid->futureDisposition))},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

// Takes the bare pair, so there is no record to validate, and the ids go straight into the
// statement as bound values.
Result<void> EventPlayerDispositionRepository::remove(std::string_view eventId,
                                                      std::string_view playerId,
                                                      const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("eventPlayerDispositions.remove", transaction); !begun)
        return begun;
    // A DELETE that matches nothing is not an error in SQL, and the number of removed rows is not
    // looked at, so removing a disposition that is not there also reports success.
    auto removed =
        m_context.run("DELETE FROM event_player_dispositions WHERE event_id = ? AND player_id = ?",
                      {std::string(eventId), std::string(playerId)},
                      transaction);
    if (!removed)
        return removed.error();
    return success();
}

} // namespace qv::persistence
