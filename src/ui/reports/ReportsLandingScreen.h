#pragma once

#include "reports/ReportRecords.h"
#include "reports/ReportsFacade.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace qv::ui {

class PlainLabel;

// The reports landing page (/reports): the historical events with their filters, each with a
// link to its reports, and a chart of the season's attendance.
class ReportsLandingScreen final : public QWidget
{
    Q_OBJECT

public:
    ReportsLandingScreen(ReportsFacade& facade,
                         const reports::HistoricalQuery& initial,
                         QWidget* parent = nullptr);

    [[nodiscard]] reports::HistoricalQuery query() const;

signals:
    void navigateRequested(const QString& path);

private:
    void reload();
    void show(const Result<reports::HistoricalEvents>& events);
    void loadChart(const reports::HistoricalEvents& events);

    ReportsFacade& m_facade;
    QLineEdit* m_search;
    QComboBox* m_status;
    QComboBox* m_mode;
    QComboBox* m_format;
    reports::HistoricalQuery m_dates;
    PlainLabel* m_state;
    QVBoxLayout* m_tableArea;
    QVBoxLayout* m_chartArea;
    int m_generation = 0;
};

} // namespace qv::ui
