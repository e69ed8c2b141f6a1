#pragma once

#include "platform/Clock.h"
#include "runtime/control/EventSession.h"
#include "runtime/recovery/ContinuationAssessment.h"
#include "widgets/Toast.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace qv::ui {
class ActionButton;
}

namespace qv::ui::recovery {

class FinishRoundNowControl;
class LifecycleDrawer;
class LifecycleFacade;

// What the board lends to its recovery controls.
struct BoardRecoveryHooks
{
    std::function<void(Toast::Severity, const QString&)> publish;
    std::function<void()> refresh;
    std::function<void()> startRound;
    std::function<void()> pauseEvent;
    // Back to the courts (the narrow board switches to its courts section).
    std::function<void()> showCourts;
    std::function<void(const std::string& playerId)> returnToWaiting;
    std::function<void()> restoreBackup;
    std::function<void()> inspectDiagnostics;
};

// The board's way into recovery: the primary button that appears when the night needs the
// operator ("Continue Event", "Review Assignments", "Refresh Event data"), Finish Round Now,
// and Event Status & Controls. The board places the widgets; this decides what they show.
class BoardRecoveryControls final : public QObject
{
    Q_OBJECT

public:
    BoardRecoveryControls(LifecycleFacade& facade,
                          const platform::Clock& clock,
                          BoardRecoveryHooks hooks,
                          QWidget* board);
    ~BoardRecoveryControls() override;

    void setSession(const runtime::EventSessionState& session);
    void openDrawer(bool continuationRequest);
    void setFixedNow(std::optional<std::int64_t> now);

    [[nodiscard]] ActionButton* primaryButton() const { return m_primary; }
    [[nodiscard]] FinishRoundNowControl* finishRoundNow() const { return m_finish; }
    [[nodiscard]] LifecycleDrawer* drawer() const;
    [[nodiscard]] bool attentionNeeded() const;
    [[nodiscard]] runtime::ContinuationAssessment assessment() const;
    // What the board says while the night is held: where it stands and what to press.
    [[nodiscard]] QString heldNotice() const;

private:
    [[nodiscard]] std::int64_t now() const;
    void update();

    LifecycleFacade& m_facade;
    const platform::Clock& m_clock;
    BoardRecoveryHooks m_hooks;
    QWidget* m_board;
    runtime::EventSessionState m_session;
    std::optional<std::int64_t> m_fixedNow;
    ActionButton* m_primary;
    FinishRoundNowControl* m_finish;
    QPointer<LifecycleDrawer> m_drawer;
    QTimer* m_tick;
};

} // namespace qv::ui::recovery
