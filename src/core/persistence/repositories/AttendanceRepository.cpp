/*
 * Stores and reads attendance as two tables that must agree: a current row per event and player,
 * and a numbered history of events. Reads of attendance fetch the current rows first, then the
 * matching history, replay that history and compare the result with the row. Writes check the
 * handle, then the values, then run one statement each. Because save and appendEvent touch one
 * table apiece, a caller changing attendance has to use both within the same transaction, or the
 * next find or listByEvent will refuse the record.
 */
#include "persistence/repositories/AttendanceRepository.h"

#include "persistence/PersistenceError.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

#include <map>

namespace qv::persistence {
namespace {

using domain::Attendance;
using domain::AttendanceHistoryEntry;
using domain::IdentifierKind;

// Each query appends its own WHERE clause to this prefix, so the text must end right after the
// table name. Columns are read by name, so a column dropped or renamed here must also change in
// rebuildAttendance.
const std::string kAttendanceColumns =
    "SELECT event_id, player_id, status, checked_in_at_ms, current_available_since_ms "
    "FROM event_attendance";
const std::string kHistoryColumns =
    "SELECT id, event_id, player_id, event_type, at_ms, sequence FROM attendance_events";

Result<AttendanceHistoryEntry> entryFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    AttendanceHistoryEntry entry;
    entry.id = row.identifier("id", "Attendance history entry");
    entry.eventId = row.text("event_id");
    entry.playerId = row.text("player_id");
    entry.type = row.enumeration<domain::AttendanceEventType>("event_type");
    entry.at = row.nonNegative("at_ms");
    entry.sequence = row.integer("sequence");
    // One check after the last read covers the whole row, so the entry may hold meaningless values
    // until this point and must not be used earlier.
    if (row.failed())
        return row.error();
    return entry;
}

// Replays the history onto a fresh check-in and compares the result with the current row.
Result<Attendance> rebuildAttendance(const sqlite::Row& stored,
                                     const std::vector<AttendanceHistoryEntry>& history)
{
    RowReader row(stored);
    const std::string eventId = row.text("event_id");
    const std::string playerId = row.text("player_id");
    const auto status = row.enumeration<domain::AttendanceStatus>("status");
    const auto checkedInAt = row.nonNegative("checked_in_at_ms");
    const auto availableSince = row.optionalNonNegative("current_available_since_ms");
    if (row.failed())
        return row.error();

    // The emptiness test has to come first, as front() on an empty vector is undefined. A current
    // row without history is therefore an error, not a player with nothing recorded.
    if (history.empty() || history.front().type != domain::AttendanceEventType::CHECKED_IN)
        return persistenceError("Invalid persisted attendance: missing initial check-in history.");
    std::vector<domain::AttendanceEvent> events;
    events.reserve(history.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        // Sequences must run 1, 2, 3 without gaps or repeats. For 1, 2, 4 the entry at index 2
        // should carry 3, so the record is refused; 1, 1 fails at index 1. This relies on the
        // caller passing a single player's entries already sorted by sequence.
        if (history[i].sequence != static_cast<std::int64_t>(i) + 1)
            return persistenceError("Invalid persisted attendance history sequence.");
        events.push_back({history[i].type, history[i].at});
    }

    // The replay can itself refuse the events; that counts as a bad stored row and not as a
    // mistake of the caller.
    auto rebuilt = domain::replayAttendance(eventId, playerId, events);
    if (!rebuilt)
        return invalidPersistedRow(rebuilt.error());
    // The ids need no comparison because they were taken from this same row. The availability
    // instant is compared as an optional, so a value on one side and none on the other is a
    // mismatch too.
    if (rebuilt->status != status || rebuilt->checkedInAt != checkedInAt
        || rebuilt->currentAvailableSince != availableSince)
        return persistenceError("Invalid persisted attendance snapshot/history mismatch.");
    return rebuilt;
}

// Looks at the ids and instants only. Whether status and times fit the recorded history is not
// tested on writing; rebuildAttendance finds that out on the next read.
Result<void> checkAttendance(const Attendance& attendance)
{
    if (auto event = domain::requireId(IdentifierKind::Event, attendance.eventId); !event)
        return event;
    if (auto player = domain::requireId(IdentifierKind::Player, attendance.playerId); !player)
        return player;
    if (auto checkedIn = domain::requireInstant(attendance.checkedInAt); !checkedIn)
        return checkedIn.error();
    if (auto since = domain::requireOptionalInstant(attendance.currentAvailableSince); !since)
        return since.error();
    return success();
}

Result<void> checkEntry(const AttendanceHistoryEntry& entry)
{
    if (auto id = domain::requireId(IdentifierKind::AttendanceHistoryEntry, entry.id); !id)
        return id;
    if (auto event = domain::requireId(IdentifierKind::Event, entry.eventId); !event)
        return event;
    if (auto player = domain::requireId(IdentifierKind::Player, entry.playerId); !player)
        return player;
    if (auto at = domain::requireInstant(entry.at); !at)
        return at.error();
    // Only the lower bound can be judged from a single entry. Sequence 5 after 3 passes here and
    // is caught when the history is rebuilt.
    if (entry.sequence < 1)
        return domain::ruleError("attendance history sequence must start at 1");
    return success();
}

} // namespace

Result<std::optional<Attendance>> AttendanceRepository::find(std::string_view eventId,
                                                             std::string_view playerId,
                                                             const ReadContext& context)
{
    auto rows = m_context.read("attendance.find",
                               kAttendanceColumns + " WHERE event_id = ? AND player_id = ?",
                               {std::string(eventId), std::string(playerId)},
                               context);
    if (!rows)
        return rows.error();
    // No current row is a normal answer, an empty optional, and the history is not queried.
    // History entries left without a current row therefore go unnoticed here.
    if (rows->empty())
        return std::optional<Attendance>();
    auto historyRows = m_context.query(kHistoryColumns
                                           + " WHERE event_id = ? AND player_id = ? "
                                             "ORDER BY sequence",
                                       {std::string(eventId), std::string(playerId)},
                                       context.operation());
    if (!historyRows)
        return historyRows.error();
    auto history = mapRows<AttendanceHistoryEntry>(*historyRows, entryFromRow);
    if (!history)
        return history.error();
    auto attendance = rebuildAttendance(rows->front(), *history);
    if (!attendance)
        return attendance.error();
    return std::optional<Attendance>(std::move(attendance).value());
}

Result<std::vector<Attendance>> AttendanceRepository::listByEvent(std::string_view eventId,
                                                                  const ReadContext& context)
{
    auto rows = m_context.read("attendance.listByEvent",
                               kAttendanceColumns + " WHERE event_id = ? ORDER BY player_id",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    // The whole event's history in one query, grouped by player: one round trip instead of one
    // per attendance.
    auto historyRows =
        m_context.query(kHistoryColumns + " WHERE event_id = ? ORDER BY player_id, sequence",
                        {std::string(eventId)},
                        context.operation());
    if (!historyRows)
        return historyRows.error();
    auto history = mapRows<AttendanceHistoryEntry>(*historyRows, entryFromRow);
    if (!history)
        return history.error();
    std::map<std::string, std::vector<AttendanceHistoryEntry>, std::less<>> byPlayer;
    // The rows arrive sorted by player and sequence, and push_back keeps that order within each
    // group, which the index check in rebuildAttendance depends on.
    for (auto& entry : *history)
        byPlayer[entry.playerId].push_back(std::move(entry));

    // A named empty vector lets the conditional below yield a reference in both cases, so no
    // player's history is copied.
    static const std::vector<AttendanceHistoryEntry> kNoHistory;
    std::vector<Attendance> records;
    records.reserve(rows->size());
    for (const auto& row : *rows) {
        const sqlite::Value* stored = row.find("player_id");
        const auto* playerId = stored != nullptr ? sqlite::textOf(*stored) : nullptr;
        // A missing or non-text player id is looked up as "not found" and gets the empty history,
        // so rebuildAttendance refuses the row instead of it being skipped.
        const auto found = playerId != nullptr ? byPlayer.find(*playerId) : byPlayer.end();
        auto attendance =
            rebuildAttendance(row, found != byPlayer.end() ? found->second : kNoHistory);
        // One bad record fails the whole listing; callers never receive a partial list.
        if (!attendance)
            return attendance.error();
        records.push_back(std::move(attendance).value());
    }
    return records;
}

Result<void> AttendanceRepository::save(const Attendance& attendance,
                                        const Transaction& transaction)
{
    // Comes before validation and SQL, so a refused handle leaves the database untouched.
    if (auto begun = m_context.beginWrite("attendance.save", transaction); !begun)
        return begun;
    if (auto valid = checkAttendance(attendance); !valid)
        return asPersistenceError(valid.error());
    // Keyed on event and player: a second save for the same pair overwrites the three other
    // columns in place instead of adding a row.
    auto saved = m_context.run(
        "INSERT INTO event_attendance (event_id, player_id, status, checked_in_at_ms, "
        "current_available_since_ms) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (event_id, player_id) DO UPDATE SET status = excluded.status, "
        "checked_in_at_ms = excluded.checked_in_at_ms, "
        "current_available_since_ms = excluded.current_available_since_ms",
        {attendance.eventId,
         attendance.playerId,
         std::string(domain::enumName(attendance.status)),
         attendance.checkedInAt,
         sqlInteger(attendance.currentAvailableSince)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

Result<void> AttendanceRepository::appendEvent(const AttendanceHistoryEntry& entry,
                                               const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("attendance.appendEvent", transaction); !begun)
        return begun;
    if (auto valid = checkEntry(entry); !valid)
        return asPersistenceError(valid.error());
    // A plain INSERT with no conflict clause: an entry that breaks a table constraint fails and is
    // never turned into an update of existing history.
    auto saved = m_context.run(
        "INSERT INTO attendance_events (id, event_id, player_id, event_type, at_ms, sequence) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {entry.id,
         entry.eventId,
         entry.playerId,
         std::string(domain::enumName(entry.type)),
         entry.at,
         entry.sequence},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

Result<std::vector<AttendanceHistoryEntry>> AttendanceRepository::listEvents(
    std::string_view eventId, std::string_view playerId, const ReadContext& context)
{
    auto rows =
        m_context.read("attendance.listEvents",
                       kHistoryColumns + " WHERE event_id = ? AND player_id = ? ORDER BY sequence",
                       {std::string(eventId), std::string(playerId)},
                       context);
    if (!rows)
        return rows.error();
    // Entries are mapped one by one without a replay, so a gap in the sequence or a missing
    // check-in does not fail this call, unlike find.
    return mapRows<AttendanceHistoryEntry>(*rows, entryFromRow);
}

Result<std::vector<AttendanceHistoryEntry>>
AttendanceRepository::listEventsByEvent(std::string_view eventId, const ReadContext& context)
{
    auto rows = m_context.read("attendance.listEventsByEvent",
                               kHistoryColumns + " WHERE event_id = ? ORDER BY player_id, sequence",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    // Like listEvents, this returns the stored entries without checking them against the current
    // rows.
    return mapRows<AttendanceHistoryEntry>(*rows, entryFromRow);
}

} // namespace qv::persistence
