#pragma once

#include "domain/Organisation.h"
#include "foundation/Result.h"
#include "reports/ReportRecords.h"
#include "runtime/EventReader.h"
#include "runtime/EventState.h"

#include <vector>

// The figures of one event, each computed from one snapshot of it. Pure functions: they read
// nothing and write nothing, so the same snapshot always gives the same figures.
namespace qv::reports {

// Money totals are checked sums: an overflow fails the report (QUERY_FAILED) instead of
// showing a wrong amount.
Result<EventSummary> eventSummary(const runtime::EventState& state);
GameHistory gameHistory(const runtime::EventState& state, const GameQuery& query);
AttendanceReport attendanceReport(const runtime::EventStateWithHistory& state,
                                  const std::optional<std::string>& playerId = std::nullopt);
Result<FinanceReport> financeReport(const runtime::EventState& state);
// QUERY_FAILED "Player {id} is missing from the Event snapshot." for an entry without a player.
Result<PlayerStatistics>
playerStatistics(const runtime::EventState& state,
                 const std::optional<std::string>& playerId = std::nullopt);
// QUERY_FAILED "Ranked Player {id} is missing from the Event snapshot.".
Result<IndividualRanking> individualRanking(const runtime::EventState& state);
Result<OrganisationRanking>
organisationRanking(const runtime::EventState& state,
                    const std::vector<domain::Organisation>& organisations);
CourtUsage courtUsage(const runtime::EventState& state);
Result<LiveFigures> liveFigures(const runtime::EventState& state);

// The history of one player across the events given (each a snapshot with an entry for them).
Result<PlayerHistory> playerHistory(std::string_view playerId,
                                    const std::vector<runtime::EventState>& events);
HistoricalEvents historicalEvents(const std::vector<domain::Event>& events,
                                  const HistoricalQuery& query);

} // namespace qv::reports
