#pragma once

#include "events/EventFacade.h"
#include "runtime/views/BoardView.h"

#include <QWidget>

class QGridLayout;
class QTimer;
class QVBoxLayout;

namespace qv::ui {

class PlainLabel;

// The Live Board tab: the courts with their games, the waiting and paused players, the pending
// proposal, the recent games and the attendance and finance figures of the open event. Actions
// run one at a time, only in the controlling window and never while the night is on HOLD.
class LiveBoardPage final : public QWidget
{
    Q_OBJECT

public:
    explicit LiveBoardPage(EventFacade& facade, QWidget* parent = nullptr);

    // "Round 3 · 07:12", "Changeover · 00:45", "Ready · waiting to start", or the HOLD text.
    [[nodiscard]] static QString timerText(const domain::RuntimeCheckpoint& runtime,
                                           domain::Instant now);

signals:
    void navigateRequested(const QString& path);

private:
    void render();
    void updateTimer();
    void clear(QLayout* layout);
    void addCourts(const runtime::BoardView& view, bool gameBased);
    void addWaiting(const runtime::BoardView& view);
    QWidget* playerRow(const runtime::PlayerView& player);
    void addUpcoming(const runtime::BoardView& view);
    void addRecentGames(const runtime::BoardView& view);
    void addFigures(const runtime::BoardView& view);
    // Runs one action; its failure is shown until the next action.
    void run(const std::function<void(EventFacade::Done)>& action);
    [[nodiscard]] bool actionsEnabled() const;

    EventFacade& m_facade;
    QVBoxLayout* m_content;
    PlainLabel* m_timer = nullptr;
    QTimer* m_tick;
    std::optional<domain::RuntimeCheckpoint> m_runtime;
    QString m_actionError;
    bool m_busy = false;
    bool m_controlling = false;
    bool m_onHold = false;
    // A night that has ended (or not started) shows what is stored, never as live play.
    bool m_live = true;
    domain::EventStatus m_status = domain::EventStatus::RUNNING;
};

} // namespace qv::ui
