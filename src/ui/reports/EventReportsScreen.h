#pragma once

#include "reports/Fairness.h"
#include "reports/ReportRecords.h"
#include "reports/ReportsFacade.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace qv::ui {

class Heading;
class PlainLabel;

// The game filters an event report takes from its address.
struct GameFilters
{
    std::optional<std::string> playerId;
    std::optional<std::string> courtId;
    std::optional<domain::GameStatus> status;
    std::optional<reports::ResultPresence> resultPresence;
};

// The event reports screen (/event/$eventId/reports): summary and court usage (with the night's
// fairness), then games, attendance, finance with its CSV download, players and rankings, each
// loaded when its tab is first shown; "Print report" and "Save as PDF".
class EventReportsScreen final : public QWidget
{
    Q_OBJECT

public:
    EventReportsScreen(ReportsFacade& facade,
                       std::string eventId,
                       GameFilters filters,
                       QWidget* parent = nullptr);

    // Loads again what is shown (the event changed).
    void reload();

signals:
    void navigateRequested(const QString& path);

private:
    enum Tab
    {
        Summary,
        Games,
        Attendance,
        Finance,
        Players,
        Rankings,
        TabCount
    };

    void loadSummary();
    void withEmphasis(reports::NightFairness& fairness) const;
    void loadTab(int tab);
    // Shows `content` in a tab, or its failure: an error while the tab has nothing, a warning
    // above what it showed before.
    void fill(int tab, QWidget* content);
    void fail(int tab, const QString& message);
    void loading(int tab, const QString& message);
    void loadGames();
    void showGames(const reports::GameHistory& shown, const reports::GameHistory& all);
    void showFinance(const reports::FinanceReport& report);
    void saveFinance();
    void print(bool toPdf);

    ReportsFacade& m_facade;
    std::string m_eventId;
    GameFilters m_filters;
    domain::EventMode m_mode = domain::EventMode::TIMER_BASED;
    std::string m_eventName;
    Heading* m_heading;
    PlainLabel* m_line;
    PlainLabel* m_message;
    QPushButton* m_print;
    QPushButton* m_pdf;
    QTabWidget* m_tabs;
    std::array<QVBoxLayout*, TabCount> m_bodies{};
    std::array<bool, TabCount> m_loaded{};
    std::array<bool, TabCount> m_hasData{};
    std::array<int, TabCount> m_generation{};
    std::optional<reports::FinanceReport> m_finance;
    QPointer<QPushButton> m_saveFinance;
    bool m_saving = false;
};

} // namespace qv::ui
