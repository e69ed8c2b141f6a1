/*
 * Stores events and guards their revision counter. Rows are not trusted as they stand:
 * eventFromRow reads the fields, and rebuildEvent then replays create, start and finish or cancel
 * through the domain functions to arrive at the same event. save runs the same replay before its
 * upsert and writes the replayed event. The revision travels separately, read by getRevision and
 * advanced by incrementRevision, so saving an event does not by itself signal a change to holders
 * of an older revision.
 */
#include "persistence/repositories/EventRepository.h"

#include "foundation/SafeInteger.h"
#include "persistence/PersistenceError.h"
#include "persistence/repositories/EventConfigurationJson.h"
#include "persistence/repositories/RowMapping.h"
#include "persistence/repositories/RowReader.h"

namespace qv::persistence {
namespace {

using domain::Event;
using domain::EventStatus;

const std::string kColumns =
    "SELECT id, name, mode, format, status, configuration_json, created_at_ms, started_at_ms, "
    "finished_at_ms, cancelled_at_ms, fee_minor FROM events";

const char* const kLifecycleMismatch = "Invalid persisted Event lifecycle timestamps.";

// Used when the status demands an instant that is absent. It does not go through the wrap argument
// of rebuildEvent, so the message is the same on reading and on saving.
Error requiredInstant(const char* column)
{
    return persistenceError("Invalid persisted Event: " + std::string(column) + " is required.");
}

// Builds the draft from the stored fields and replays its lifecycle: started for a running or
// finished event (and a cancelled one that had started), then finished or cancelled. Domain
// rules that refuse a step are wrapped; a stored time the replay cannot place is a lifecycle
// mismatch. `wrap` turns a refusal of the domain rules into this layer's error.
Result<Event> rebuildEvent(const Event& stored, Error (*wrap)(const Error&))
{
    // Only creation data goes in here. Status and the later instants are left out, because the
    // replay below has to produce them.
    auto event = domain::createEvent({stored.id,
                                      stored.name,
                                      stored.mode,
                                      stored.format,
                                      stored.configuration,
                                      stored.feeMinor,
                                      stored.createdAt});
    if (!event)
        return wrap(event.error());

    const EventStatus status = stored.status;
    // A cancelled event may or may not have run, and only its start time tells which. With
    // startedAt set it is replayed as create, start, cancel; without it, as create, cancel. For a
    // running or finished event the start is mandatory and its absence is an error just below.
    const bool started = status == EventStatus::RUNNING || status == EventStatus::FINISHED
                         || (status == EventStatus::CANCELLED && stored.startedAt);
    if (started) {
        if (!stored.startedAt)
            return requiredInstant("started_at_ms");
        event = domain::startEvent(*event, *stored.startedAt);
        if (!event)
            return wrap(event.error());
    }
    // A draft or running event enters neither branch and goes on with the result of the steps
    // above.
    if (status == EventStatus::FINISHED) {
        if (!stored.finishedAt)
            return requiredInstant("finished_at_ms");
        event = domain::finishEvent(*event, *stored.finishedAt);
    } else if (status == EventStatus::CANCELLED) {
        if (!stored.cancelledAt)
            return requiredInstant("cancelled_at_ms");
        event = domain::cancelEvent(*event, *stored.cancelledAt);
    }
    // Covers the finish and cancel steps together, and must precede the comparison below, which
    // dereferences the event.
    if (!event)
        return wrap(event.error());

    // Catches instants that no replayed step consumed and that would otherwise be dropped
    // silently. A RUNNING row with finished_at_ms set replays without trouble to RUNNING, yet is
    // refused here because of the leftover finish time. The same goes for a DRAFT with a start
    // time, or a cancelled event that also carries a finish time.
    if (event->status != status || (stored.finishedAt && status != EventStatus::FINISHED)
        || (stored.cancelledAt && status != EventStatus::CANCELLED)
        || (status == EventStatus::DRAFT && stored.startedAt))
        return persistenceError(kLifecycleMismatch);
    return event;
}

Result<Event> eventFromRow(const sqlite::Row& stored)
{
    RowReader row(stored);
    Event event;
    event.id = row.text("id");
    event.name = row.name("name", "Event name");
    event.mode = row.enumeration<domain::EventMode>("mode");
    event.format = row.enumeration<domain::EventFormat>("format");
    event.status = row.enumeration<EventStatus>("status");
    // Read as JSON here but interpreted only after the failed check, so parseEventConfiguration
    // does not see the result of a failed read.
    const Json configuration = row.jsonObject("configuration_json", "Event configuration");
    event.createdAt = row.nonNegative("created_at_ms");
    event.startedAt = row.optionalNonNegative("started_at_ms");
    event.finishedAt = row.optionalNonNegative("finished_at_ms");
    event.cancelledAt = row.optionalNonNegative("cancelled_at_ms");
    event.feeMinor = row.optionalNonNegative("fee_minor");
    if (row.failed())
        return row.error();
    auto parsed = parseEventConfiguration(configuration);
    if (!parsed)
        return parsed.error();
    event.configuration = std::move(parsed).value();
    // The struct filled above is only input to the replay; callers receive the event that the
    // domain functions built.
    return rebuildEvent(event, invalidPersistedRow);
}

} // namespace

Result<std::optional<Event>> EventRepository::findById(std::string_view id,
                                                       const ReadContext& context)
{
    auto rows =
        m_context.read("events.findById", kColumns + " WHERE id = ?", {std::string(id)}, context);
    if (!rows)
        return rows.error();
    return mapFirstRow<Event>(*rows, eventFromRow);
}

Result<std::vector<Event>> EventRepository::list(const ReadContext& context)
{
    // The id settles the order of events created in the same millisecond.
    auto rows = m_context.read(
        "events.list", kColumns + " ORDER BY created_at_ms DESC, id ASC", {}, context);
    if (!rows)
        return rows.error();
    return mapRows<Event>(*rows, eventFromRow);
}

Result<std::vector<Event>> EventRepository::listByStatus(EventStatus status,
                                                         const ReadContext& context)
{
    // Binds the status by its enumName, the same text that save writes, so both must keep using
    // one spelling.
    auto rows = m_context.read("events.listByStatus",
                               kColumns + " WHERE status = ? ORDER BY id",
                               {std::string(domain::enumName(status))},
                               context);
    if (!rows)
        return rows.error();
    return mapRows<Event>(*rows, eventFromRow);
}

Result<void> EventRepository::save(const Event& event, const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("events.save", transaction); !begun)
        return begun;
    // Only what reads back is written: the same rebuild refuses an event whose lifecycle or
    // configuration the reader would refuse.
    auto valid = rebuildEvent(event, asPersistenceError);
    if (!valid)
        return valid.error();
    // There are eleven placeholders for twelve columns, because revision is the literal 0 between
    // the cancellation time and the fee. A new column therefore has to be placed at the same
    // position in the column list and the bound values, and also in the update clause if a later
    // save may change it.
    auto saved = m_context.run(
        "INSERT INTO events (id, name, mode, format, status, configuration_json, created_at_ms, "
        "started_at_ms, finished_at_ms, cancelled_at_ms, revision, fee_minor) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?) "
        "ON CONFLICT (id) DO UPDATE SET name = excluded.name, mode = excluded.mode, "
        "format = excluded.format, status = excluded.status, "
        "configuration_json = excluded.configuration_json, "
        "started_at_ms = excluded.started_at_ms, finished_at_ms = excluded.finished_at_ms, "
        "cancelled_at_ms = excluded.cancelled_at_ms, fee_minor = excluded.fee_minor",
        {valid->id,
         valid->name,
         std::string(domain::enumName(valid->mode)),
         std::string(domain::enumName(valid->format)),
         std::string(domain::enumName(valid->status)),
         eventConfigurationJson(valid->configuration),
         valid->createdAt,
         sqlInteger(valid->startedAt),
         sqlInteger(valid->finishedAt),
         sqlInteger(valid->cancelledAt),
         sqlInteger(valid->feeMinor)},
        transaction);
    if (!saved)
        return saved.error();
    return success();
}

Result<std::int64_t> EventRepository::getRevision(std::string_view eventId,
                                                  const ReadContext& context)
{
    auto rows = m_context.read("events.getRevision",
                               "SELECT revision FROM events WHERE id = ?",
                               {std::string(eventId)},
                               context);
    if (!rows)
        return rows.error();
    // A missing event is an error here, not an empty optional as in findById, and the check also
    // protects the front() call below.
    if (rows->empty())
        return persistenceError("Cannot read revision for missing Event " + std::string(eventId)
                                + ".");
    RowReader row(rows->front());
    const std::int64_t revision = row.nonNegative("revision");
    if (row.failed())
        return row.error();
    return revision;
}

// Optimistic locking in a single UPDATE: the comparison and the increment happen in one statement,
// with no separate read in between. With 4 expected and 4 stored, the row moves to 5 and 5 is
// returned. If another writer has already moved it to 5, no row matches and the call fails.
Result<std::int64_t> EventRepository::incrementRevision(std::string_view eventId,
                                                        std::int64_t expectedRevision,
                                                        const Transaction& transaction)
{
    if (auto begun = m_context.beginWrite("events.incrementRevision", transaction); !begun)
        return begun.error();
    const auto next = checkedAdd(expectedRevision, 1);
    // Refuses a negative revision, or one that checkedAdd cannot advance, before touching the
    // database, with the same message as a lost race.
    if (expectedRevision < 0 || !next)
        return persistenceError("Event revision did not match persisted state.");
    auto changed =
        m_context.run("UPDATE events SET revision = revision + 1 WHERE id = ? AND revision = ?",
                      {std::string(eventId), expectedRevision},
                      transaction);
    if (!changed)
        return changed.error();
    // Zero changed rows means either that the revision has moved on or that the event does not
    // exist; the caller cannot tell the two apart from this error.
    if (*changed != 1)
        return persistenceError("Event revision did not match persisted state.");
    // Needs no second read: the WHERE clause matched expectedRevision, so the stored value is now
    // exactly one more.
    return *next;
}

} // namespace qv::persistence
