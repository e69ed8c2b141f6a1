/*
 * Loads what each report needs and hands it to a computation that does the figures; on a failed
 * read the computation does not run. Most reports go through one helper that opens the whole
 * event. Attendance needs a different way of opening it, and the organisation ranking a second
 * list, so these two open the event themselves. The player history and the season attendance span
 * many events and read only selected tables inside one transaction, where the first failed read
 * ends the report.
 */
#include "reports/ReportingService.h"

#include "reports/ReportSupport.h"
#include "runtime/EventReader.h"

#include <algorithm>

namespace qv::reports {
namespace {

// Runs `report` over the event as one consistent snapshot.
template <typename R, typename Compute>
Result<R> overEvent(const services::ServiceEnvironment& environment,
                    std::string_view eventId,
                    Compute&& report)
{
    // The state lives only until this function returns, so a report has to own what it gives back
    // and must not keep references into it. R is named by the caller, since it cannot be deduced
    // from the arguments.
    auto state = runtime::EventReader(environment).openEvent(eventId);
    if (!state)
        return state.error();
    return report(*state);
}

} // namespace

Result<EventSummary> ReportingService::getEventSummary(std::string_view eventId) const
{
    return overEvent<EventSummary>(
        m_environment, eventId, [](const auto& state) { return eventSummary(state); });
}

Result<GameHistory> ReportingService::getGameHistory(const GameQuery& query) const
{
    // Capturing the query by reference is fine here, because the lambda runs before overEvent
    // returns.
    return overEvent<GameHistory>(
        m_environment, query.eventId, [&](const auto& state) { return gameHistory(state, query); });
}

Result<AttendanceReport> ReportingService::getAttendanceReport(const PlayerQuery& query) const
{
    // Opened through its own reader call, which also brings the attendance history, so overEvent
    // cannot be used.
    auto state = runtime::EventReader(m_environment).openEventWithAttendanceHistory(query.eventId);
    if (!state)
        return state.error();
    return attendanceReport(*state, query.playerId);
}

Result<FinanceReport> ReportingService::getFinanceReport(std::string_view eventId) const
{
    return overEvent<FinanceReport>(
        m_environment, eventId, [](const auto& state) { return financeReport(state); });
}

Result<PlayerStatistics> ReportingService::getPlayerStatistics(const PlayerQuery& query) const
{
    return overEvent<PlayerStatistics>(m_environment, query.eventId, [&](const auto& state) {
        return playerStatistics(state, query.playerId);
    });
}

Result<IndividualRanking> ReportingService::getIndividualRanking(std::string_view eventId) const
{
    return overEvent<IndividualRanking>(
        m_environment, eventId, [](const auto& state) { return individualRanking(state); });
}

Result<OrganisationRanking> ReportingService::getOrganisationRanking(std::string_view eventId) const
{
    auto state = runtime::EventReader(m_environment).openEvent(eventId);
    if (!state)
        return state.error();
    // Read after the event, so an event that cannot be opened is reported first and the list is
    // not fetched for it.
    auto organisations = m_environment.persistence.organisations.list();
    if (!organisations)
        return organisations.error();
    return organisationRanking(*state, *organisations);
}

Result<CourtUsage> ReportingService::getCourtUsage(std::string_view eventId) const
{
    return overEvent<CourtUsage>(
        m_environment, eventId, [](const auto& state) { return courtUsage(state); });
}

Result<PlayerHistory> ReportingService::getPlayerHistory(std::string_view playerId) const
{
    // Years of nights: rather than opening each whole event (every player, court, attendance,
    // payment and proposal of it), read the club's players and courts once and of each night
    // only the event and its games, all in one transaction, as the event reader's player
    // history would.
    const std::string id(playerId);
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<PlayerHistory> {
            auto players = store.players.list(tx);
            if (!players)
                return players.error();
            auto courts = store.courts.list(tx);
            if (!courts)
                return courts.error();
            // The player's entries decide which nights are visited, one for each entry. A player
            // without entries gives an empty set of rows, which still goes through
            // historyFromRows.
            auto entries = store.eventPlayerEntries.listByPlayer(id, tx);
            if (!entries)
                return entries.error();
            // Names is keyed by string views and holds pointers to players and courts, so both
            // lists must stay alive and unchanged while it is used. They are declared before it
            // and so are destroyed after it.
            const detail::Names names(*players, *courts);
            std::vector<PlayerHistoryRow> rows;
            for (const auto& entry : *entries) {
                auto event = store.events.findById(entry.eventId, tx);
                if (!event)
                    return event.error();
                // An entry that points to no event fails the whole history instead of quietly
                // shortening it, unlike the season attendance, which passes over such events.
                if (!event->has_value())
                    return Error::of(ErrorCode::QUERY_FAILED,
                                     "Historical Event " + entry.eventId + " is missing.");
                auto games = store.games.listByEvent(entry.eventId, tx);
                if (!games)
                    return games.error();
                // Only this player's entry is passed, but with all the games of the night, and the
                // id limits the result to the same player.
                auto statistics = detail::statisticsRows({entry}, *games, names, id);
                if (!statistics)
                    return statistics.error();
                // A night without a row adds nothing to the history; the check also guards the
                // call to front() below.
                if (statistics->empty())
                    continue;
                const auto& e = **event;
                auto& row = statistics->front();
                // The braces evaluate from left to right, so the name is copied out of the row
                // before the row itself is moved. Moving the row to an earlier place in the list
                // would leave the name empty or unspecified.
                rows.push_back({e.id, e.name, row.playerName, e.status, std::move(row)});
            }
            return detail::historyFromRows(id, std::move(rows));
        });
}

Result<HistoricalEvents> ReportingService::listHistoricalEvents(const HistoricalQuery& query) const
{
    auto events = m_environment.persistence.events.list();
    if (!events)
        return Error::of(ErrorCode::QUERY_FAILED, "Historical Events could not be loaded.");
    // Reads the event list alone; choosing events by the query happens in historicalEvents.
    return historicalEvents(*events, query);
}

Result<LiveFigures> ReportingService::getLiveFigures(std::string_view eventId) const
{
    return overEvent<LiveFigures>(
        m_environment, eventId, [](const auto& state) { return liveFigures(state); });
}

Result<NightFairness> ReportingService::getFairness(std::string_view eventId) const
{
    return overEvent<NightFairness>(
        m_environment, eventId, [](const auto& state) { return nightFairness(state); });
}

Result<std::vector<SeasonPoint>>
ReportingService::getSeasonAttendance(const std::vector<std::string>& eventIds) const
{
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::vector<SeasonPoint>> {
            std::vector<SeasonPoint> points;
            // An id that is named twice gives two points, as the ids are not made unique here.
            for (const auto& id : eventIds) {
                auto event = store.events.findById(id, tx);
                if (!event)
                    return event.error();
                if (!event->has_value())
                    continue;
                auto entries = store.eventPlayerEntries.listByEvent(id, tx);
                if (!entries)
                    return entries.error();
                const auto& e = **event;
                // An event that has not started is placed by its creation time. The count is of
                // event entries, whatever the attendance status of the players.
                points.push_back({e.id,
                                  e.name,
                                  e.startedAt.value_or(e.createdAt),
                                  static_cast<std::int64_t>(entries->size())});
            }
            // Equal instants are ordered by id, so that the result does not depend on the order in
            // which the ids were passed.
            std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
                return a.at != b.at ? a.at < b.at : a.eventId < b.eventId;
            });
            return points;
        });
}

} // namespace qv::reports
