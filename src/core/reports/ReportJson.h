/*
 * Declares one overload set, so the argument's type picks the conversion. The row overloads are
 * public beside the whole reports, which lets a larger report nest a row in the same shape that
 * the row's own list uses.
 */
#pragma once

#include "foundation/Json.h"
#include "reports/Fairness.h"
#include "reports/ReportRecords.h"

// Every report as JSON, field for field; absent figures are left out.
namespace qv::reports {

Json toJson(const EventSummary& report);
Json toJson(const GameHistory& report);
Json toJson(const AttendanceReport& report);
Json toJson(const FinanceReport& report);
Json toJson(const PlayerStatisticsRow& row);
Json toJson(const PlayerStatistics& report);
Json toJson(const RankingRow& row);
Json toJson(const IndividualRanking& report);
Json toJson(const OrganisationRanking& report);
Json toJson(const CourtUsage& report);
Json toJson(const PlayerHistory& report);
Json toJson(const HistoricalEvents& report);
Json toJson(const LiveFigures& figures);
Json toJson(const NightFairness& fairness);

} // namespace qv::reports
