#pragma once

#include "reports/EventReports.h"
#include "reports/Fairness.h"

#include <QWidget>

#include <functional>

namespace qv::ui {

// The read-only contents of the event report tabs, built from loaded reports. Links call
// `navigate` with the path they lead to.
using Navigate = std::function<void(const QString& path)>;

[[nodiscard]] QWidget* summarySection(const reports::EventSummary& summary);
[[nodiscard]] QWidget* courtUsageSection(const reports::CourtUsage& usage);
[[nodiscard]] QWidget* fairnessSection(const reports::NightFairness& fairness);
[[nodiscard]] QWidget* attendanceSection(const reports::AttendanceReport& report);
[[nodiscard]] QWidget* playersSection(const reports::PlayerStatistics& statistics,
                                      const Navigate& navigate);
[[nodiscard]] QWidget* rankingsSection(const reports::IndividualRanking& individual,
                                       const reports::OrganisationRanking& organisations);

// "Partners: Ann Lee (2), Ben Ode (1)" or "Partners: None".
[[nodiscard]] QString countsLine(const QString& label,
                                 const std::vector<reports::PlayerCount>& counts);
[[nodiscard]] QString countsLine(const QString& label,
                                 const std::vector<reports::CourtCount>& counts);
// The text of a policy as the operator reads it.
[[nodiscard]] QString policyText(domain::MatchingPolicy policy);
// The night's emphasis in the operator's words, or the stored policy when it is not known here.
[[nodiscard]] QString emphasisText(const reports::NightFairness& fairness);

} // namespace qv::ui
