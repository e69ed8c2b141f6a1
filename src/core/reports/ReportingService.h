#pragma once

#include "foundation/Result.h"
#include "reports/EventReports.h"
#include "reports/Fairness.h"
#include "services/ServiceEnvironment.h"

// The reporting service: every report read through the event reader, one transaction per
// report, nothing written and no permission checked (the screens are reached by navigation).
// A failure of the event reader, such as NOT_FOUND "The Event was not found.", is returned
// unchanged.
namespace qv::reports {

class ReportingService
{
public:
    explicit ReportingService(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    [[nodiscard]] Result<EventSummary> getEventSummary(std::string_view eventId) const;
    [[nodiscard]] Result<GameHistory> getGameHistory(const GameQuery& query) const;
    [[nodiscard]] Result<AttendanceReport> getAttendanceReport(const PlayerQuery& query) const;
    [[nodiscard]] Result<FinanceReport> getFinanceReport(std::string_view eventId) const;
    [[nodiscard]] Result<PlayerStatistics> getPlayerStatistics(const PlayerQuery& query) const;
    [[nodiscard]] Result<IndividualRanking> getIndividualRanking(std::string_view eventId) const;
    // The organisation names are read separately from the event.
    [[nodiscard]] Result<OrganisationRanking>
    getOrganisationRanking(std::string_view eventId) const;
    [[nodiscard]] Result<CourtUsage> getCourtUsage(std::string_view eventId) const;
    [[nodiscard]] Result<PlayerHistory> getPlayerHistory(std::string_view playerId) const;
    // Any failure becomes QUERY_FAILED "Historical Events could not be loaded.".
    [[nodiscard]] Result<HistoricalEvents> listHistoricalEvents(const HistoricalQuery& query) const;
    [[nodiscard]] Result<LiveFigures> getLiveFigures(std::string_view eventId) const;
    [[nodiscard]] Result<NightFairness> getFairness(std::string_view eventId) const;
    // The participants of each event named, oldest first, read in one transaction without
    // opening whole events (events that are gone are left out).
    [[nodiscard]] Result<std::vector<SeasonPoint>>
    getSeasonAttendance(const std::vector<std::string>& eventIds) const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::reports
