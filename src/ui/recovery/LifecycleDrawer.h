#pragma once

#include "platform/Clock.h"
#include "runtime/control/EventSession.h"
#include "runtime/recovery/RecoveryAssessment.h"
#include "widgets/SideDrawer.h"
#include "widgets/Toast.h"

#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QTimer;

namespace qv::ui {
class ActionButton;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::recovery {

class ActionConfirmDialog;
class EventContinuationPanel;
class LifecycleFacade;
class LockedRoundAttention;
class RecoveryAlert;

// What the drawer may hand on to the screen that opened it. Every callback is optional.
struct LifecycleDrawerCallbacks
{
    std::function<void(Toast::Severity, const QString&)> publish;
    // Re-reads the open event after a failed refresh.
    std::function<void()> refresh;
    std::function<void()> startRound;
    std::function<void()> pauseEvent;
    // The drawer closed itself to hand the operator back to the courts.
    std::function<void()> showBoard;
    std::function<void()> inspectDiagnostics;
    std::function<void()> restoreBackup;
    // The locked round's mending: edit it, rebuild it, return a paired player to Waiting.
    std::function<void()> beginEditing;
    std::function<void()> rebuildRound;
    std::function<void(const std::string& playerId)> returnToWaiting;
};

// "Event Status & Controls": the continuation panel, the locked round's problems, and behind
// "Technical details" the saved timer, the blockers and every recovery action with what it
// does and, when it cannot be used now, why. It cannot be closed while a call runs.
class LifecycleDrawer final : public SideDrawer
{
    Q_OBJECT

public:
    LifecycleDrawer(LifecycleFacade* facade,
                    const platform::Clock& clock,
                    LifecycleDrawerCallbacks callbacks,
                    QWidget* host);

    void setSession(const runtime::EventSessionState& session);
    // Opens (collapsed); with `continuationRequest` the panel asks its physical question at once.
    void open(bool continuationRequest);
    void setFixedNow(std::optional<std::int64_t> now);

    [[nodiscard]] EventContinuationPanel* panel() const { return m_panel; }
    [[nodiscard]] bool busy() const;
    void setDetailsExpanded(bool expanded);
    // Why an action cannot be used now, as the drawer shows it; nothing when it can.
    [[nodiscard]] std::optional<QString> unavailableReason(runtime::RecoveryAction action) const;
    [[nodiscard]] QString lastMessage() const { return m_lastMessageText; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ActionRow
    {
        ActionButton* button = nullptr;
        PlainLabel* unavailable = nullptr;
    };

    [[nodiscard]] std::int64_t now() const;
    [[nodiscard]] bool isController() const;
    [[nodiscard]] runtime::RecoveryAssessment assessment() const;
    void update();
    void selectAction(runtime::RecoveryAction action);
    void runAction(runtime::RecoveryAction action, std::int64_t revision);
    void reviewAssignments();
    void setActionBusy(bool busy);
    void setLastMessage(const QString& message);
    void closeToBoard();
    void publish(Toast::Severity severity, const QString& message) const;

    LifecycleFacade* m_facade;
    const platform::Clock& m_clock;
    LifecycleDrawerCallbacks m_callbacks;
    runtime::EventSessionState m_session;
    std::optional<std::int64_t> m_fixedNow;
    bool m_actionBusy = false;
    QString m_lastMessageText;
    QTimer* m_tick;
    QPointer<ActionConfirmDialog> m_dialog;
    std::optional<runtime::RecoveryAction> m_dialogAction;

    RecoveryAlert* m_refreshAlert;
    ActionButton* m_refreshButton;
    EventContinuationPanel* m_panel;
    LockedRoundAttention* m_locked;
    RecoveryAlert* m_completenessError;
    ActionButton* m_detailsToggle;
    QWidget* m_details;
    PlainLabel* m_summary;
    PlainLabel* m_activeGames;
    PlainLabel* m_savedRounds;
    PlainLabel* m_timer;
    PlainLabel* m_proposal;
    PlainLabel* m_editing;
    PlainLabel* m_autoStart;
    PlainLabel* m_lastMessage;
    RecoveryAlert* m_blockers;
    ActionButton* m_inspect;
    ActionButton* m_restore;
    std::array<ActionRow, runtime::kRecoveryActions.size()> m_rows;
};

} // namespace qv::ui::recovery
