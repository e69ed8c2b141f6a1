/*
 * Gathers everything stored about an event into one EventState. openEventIn does the loading
 * inside a transaction it is given, and the other event readers wrap it in a transaction of their
 * own, adding attendance history or repeating it for each event a player has an entry in. Reading
 * in one transaction lets the lists and the revision describe the same moment. The search for the
 * running event is separate and returns only the event record.
 */
#include "EventReader.h"

#include <algorithm>

namespace qv::runtime {
namespace {

// Moves the value into its target, or the error into `error`, and tells which happened. On failure
// the target keeps what it held.
template <typename T>
bool take(Result<T>&& result, T& into, Error& error)
{
    if (!result) {
        error = std::move(result).error();
        return false;
    }
    into = std::move(result).value();
    return true;
}

} // namespace

Result<EventState> EventReader::openEventIn(std::string_view eventId,
                                            const persistence::Transaction& tx) const
{
    auto& store = m_environment.persistence;
    auto event = store.events.findById(eventId, tx);
    if (!event)
        return event.error();
    if (!event->has_value())
        return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");

    EventState state;
    state.event = std::move(**event);
    Error error;
    std::optional<std::vector<domain::PendingProposal>> proposals;
    std::vector<domain::PendingProposal> proposalList;
    // The && chain runs from top to bottom and stops at the first failure, so `error` holds that
    // failure and no later list is read. If the courts fail, players and attendance are already
    // filled, but the half-built state is dropped and only the error is returned. A new list
    // belongs in this chain, with the same transaction.
    const bool ok =
        take(store.players.list(tx), state.players, error)
        && take(store.attendance.listByEvent(eventId, tx), state.attendance, error)
        && take(store.courts.list(tx), state.courts, error)
        && take(store.eventCourts.listByEvent(eventId, tx), state.eventCourts, error)
        && take(store.eventPlayerEntries.listByEvent(eventId, tx), state.eventPlayerEntries, error)
        && take(store.eventPlayerDispositions.listByEvent(eventId, tx),
                state.eventPlayerDispositions,
                error)
        && take(store.games.listByEvent(eventId, tx), state.games, error)
        && take(
            store.eventPlayerPairings.listByEvent(eventId, tx), state.eventPlayerPairings, error)
        && take(store.clubEventSnapshots.findByEvent(eventId, tx), state.clubEventSnapshot, error)
        && take(store.pendingProposals.listByEvent(eventId, tx), proposalList, error)
        && take(store.runtimeCheckpoints.findByEvent(eventId, tx), state.runtime, error)
        && take(store.eventPayments.listByEvent(eventId, tx), state.payments, error)
        && take(store.events.getRevision(eventId, tx), state.revision, error);
    if (!ok)
        return error;
    // Listed by creation instant, then id: the first is the one the event works with.
    if (!proposalList.empty())
        state.pendingProposal = std::move(proposalList.front());
    return state;
}

Result<EventState> EventReader::openEvent(std::string_view eventId,
                                          const diagnostics::OperationContext& operation) const
{
    const std::string id(eventId);
    return m_environment.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) { return openEventIn(id, tx); }, operation);
}

Result<EventStateWithHistory>
EventReader::openEventWithAttendanceHistory(std::string_view eventId) const
{
    const std::string id(eventId);
    return m_environment.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<EventStateWithHistory> {
            auto state = openEventIn(id, tx);
            if (!state)
                return state.error();
            // Read in the same transaction as the state, so the history and the current attendance
            // records agree.
            auto history = m_environment.persistence.attendance.listEventsByEvent(id, tx);
            if (!history)
                return history.error();
            return EventStateWithHistory{std::move(*state), std::move(*history)};
        });
}

Result<std::vector<EventState>> EventReader::openPlayerHistory(std::string_view playerId) const
{
    const std::string id(playerId);
    return m_environment.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::vector<EventState>> {
            auto entries = m_environment.persistence.eventPlayerEntries.listByPlayer(id, tx);
            if (!entries)
                return entries.error();
            std::vector<EventState> events;
            events.reserve(entries->size());
            // Each entry loads a complete state, including its own copy of all players and courts:
            // 30 entries give 30 such copies. The result follows the order of the entries.
            for (const auto& entry : *entries) {
                auto state = openEventIn(entry.eventId, tx);
                // The caller asked for a player, not for this event, so NOT_FOUND would mislead.
                // An entry whose event is gone means the stored data do not fit together, and the
                // whole history fails instead of leaving out a night.
                if (!state && state.error().code == ErrorCode::NOT_FOUND)
                    return Error::of(ErrorCode::QUERY_FAILED,
                                     "Historical Event " + entry.eventId + " is missing.");
                if (!state)
                    return state.error();
                events.push_back(std::move(*state));
            }
            return events;
        });
}

Result<std::optional<domain::Event>>
EventReader::findRunningEventIn(const persistence::ReadContext& context) const
{
    auto running =
        m_environment.persistence.events.listByStatus(domain::EventStatus::RUNNING, context);
    if (!running)
        return running.error();
    // No running event is a normal answer: the result succeeds and holds an empty optional.
    if (running->empty())
        return std::optional<domain::Event>();
    // With two or more running events none is picked, because taking the first could direct work
    // to the wrong one.
    if (running->size() > 1)
        return Error::of(ErrorCode::MULTIPLE_RUNNING_EVENTS,
                         "Multiple running Events require operator resolution.");
    return std::optional<domain::Event>(std::move(running->front()));
}

Result<std::optional<domain::Event>> EventReader::findRunningEvent() const
{
    return m_environment.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) { return findRunningEventIn(tx); });
}

} // namespace qv::runtime
