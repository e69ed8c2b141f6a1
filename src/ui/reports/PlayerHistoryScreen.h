#pragma once

#include "reports/ReportRecords.h"
#include "reports/ReportsFacade.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace qv::ui {

class PlainLabel;

// One player's history across events (/reports/players/$playerId): totals, the partners,
// opponents and courts of every night, and one row per night; printable and saved as PDF.
class PlayerHistoryScreen final : public QWidget
{
    Q_OBJECT

public:
    PlayerHistoryScreen(ReportsFacade& facade, std::string playerId, QWidget* parent = nullptr);

signals:
    void navigateRequested(const QString& path);

private:
    void show(const reports::PlayerHistory& history);

    ReportsFacade& m_facade;
    std::string m_playerId;
    std::optional<reports::PlayerHistory> m_history;
    PlainLabel* m_message;
    QPushButton* m_print;
    QPushButton* m_pdf;
    QVBoxLayout* m_body;
};

} // namespace qv::ui
