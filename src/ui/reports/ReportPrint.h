#pragma once

#include "reports/EventReports.h"
#include "reports/Fairness.h"
#include "reports/ReportingService.h"

#include <QByteArray>
#include <QString>

class QTextDocument;
class QWidget;

namespace qv::ui {

// Everything an event report prints, read together.
struct FullEventReport
{
    reports::EventSummary summary;
    reports::CourtUsage courtUsage;
    std::optional<reports::NightFairness> fairness; // club nights only
    reports::GameHistory games;
    reports::AttendanceReport attendance;
    reports::FinanceReport finance;
    reports::PlayerStatistics statistics;
    reports::IndividualRanking individual;
    reports::OrganisationRanking organisations;
};

Result<FullEventReport> loadFullEventReport(const reports::ReportingService& service,
                                            const std::string& eventId);

// The printed report: black on white, without tabs, filters, links or buttons, every detail
// written out. Club data is escaped, never read as markup. The document owns its chart images.
[[nodiscard]] QTextDocument* eventReportDocument(const FullEventReport& report);
[[nodiscard]] QTextDocument* playerHistoryDocument(const reports::PlayerHistory& history);

// The system print preview, from which the report is printed.
void showPrintPreview(QWidget* parent, QTextDocument* document);
// The document as PDF bytes, A4.
[[nodiscard]] QByteArray pdfBytes(QTextDocument* document);

} // namespace qv::ui
