#pragma once

#include "platform/Clock.h"
#include "runtime/EventState.h"
#include "runtime/control/EventController.h"
#include "runtime/recovery/ContinuationAssessment.h"
#include "runtime/recovery/EventContinuation.h"
#include "widgets/Toast.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace qv::ui {
class ActionButton;
class PlainLabel;
} // namespace qv::ui

namespace qv::ui::recovery {

class ContinuationDialog;
class LifecycleFacade;
class RecoveryAlert;

// What the panel may hand on to its host. Every callback is optional.
struct ContinuationCallbacks
{
    // On the recovery screen: open Event Status & Controls (with the continuation request)
    // instead of acting here.
    std::function<void()> openFlow;
    std::function<void()> startRound;
    std::function<void()> pauseEvent;
    std::function<void()> reviewAssignments;
    std::function<void()> inspectRecords;
    // Where outcomes are reported (the board's notices).
    std::function<void(Toast::Severity, const QString&)> publish;
};

// "Event continuation": where the night is now, what comes next, the one step the operator
// should take, and the one physical question (did the round finish on court, did the next round
// start) before the night goes on. It never answers that question itself: automation stays
// stopped until the operator does. One call at a time; an answer about an event the panel no
// longer shows is dropped.
class EventContinuationPanel final : public QWidget
{
    Q_OBJECT

public:
    EventContinuationPanel(LifecycleFacade* facade,
                           const platform::Clock& clock,
                           ContinuationCallbacks callbacks,
                           QWidget* parent = nullptr);
    ~EventContinuationPanel() override;

    void setEvent(const std::optional<runtime::EventState>& state,
                  std::optional<runtime::ControlMode> mode);
    // A fixed present (tests, screenshots): the panel then does not tick.
    void setFixedNow(std::optional<std::int64_t> now);
    // Opens the physical question at once when the night needs one (Continue Event on the board).
    void requestContinuation();

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool detailsMode() const { return m_details; }
    [[nodiscard]] ContinuationDialog* confirmation() const { return m_dialog; }
    [[nodiscard]] runtime::ContinuationAssessment assessment() const;

signals:
    void busyChanged(bool busy);

private:
    struct ShownResult
    {
        QString text;
        Toast::Severity severity = Toast::Severity::Info;
        std::int64_t revision = 0;
    };

    [[nodiscard]] std::int64_t now() const;
    [[nodiscard]] bool isController() const;
    [[nodiscard]] bool canAct() const;
    [[nodiscard]] std::int64_t changeoverSeconds() const;
    void update();
    void continueClicked();
    void openConfirmation(runtime::Confirmation confirmation);
    void enterDetails();
    void runContinue(std::int64_t revision, std::optional<runtime::Confirmation> confirmation);
    void setBusy(bool busy);
    void publish(Toast::Severity severity, const QString& message) const;

    LifecycleFacade* m_facade;
    const platform::Clock& m_clock;
    ContinuationCallbacks m_callbacks;
    std::optional<runtime::EventState> m_state;
    std::optional<runtime::ControlMode> m_mode;
    std::optional<std::int64_t> m_fixedNow;
    bool m_busy = false;
    bool m_details = false;
    std::optional<ShownResult> m_result;
    QPointer<ContinuationDialog> m_dialog;
    QTimer* m_tick;

    PlainLabel* m_now;
    PlainLabel* m_next;
    RecoveryAlert* m_guidance;
    RecoveryAlert* m_resultAlert;
    PlainLabel* m_observer;
    ActionButton* m_continue;
    ActionButton* m_review;
    ActionButton* m_start;
    ActionButton* m_pause;
    ActionButton* m_startNow;
    ActionButton* m_viewDetails;
    QWidget* m_detailsBox;
    PlainLabel* m_savedRounds;
    ActionButton* m_back;
    ActionButton* m_reassess;
    ActionButton* m_inspect;
    PlainLabel* m_inspectHint;
};

// "Continue ${eventName}": the one physical question. The confirm button sends the revision the
// dialog was opened on, and only while the night still stands there and nothing was refused.
class ContinuationDialog final : public QDialog
{
    Q_OBJECT

public:
    ContinuationDialog(const QString& eventName,
                       runtime::Confirmation confirmation,
                       std::int64_t roundNumber,
                       std::int64_t changeoverSeconds,
                       runtime::AutomaticStart automaticStart,
                       std::int64_t revision,
                       QWidget* parent = nullptr);

    [[nodiscard]] runtime::Confirmation confirmationAsked() const { return m_confirmation; }
    [[nodiscard]] std::int64_t revision() const { return m_revision; }
    [[nodiscard]] ActionButton* confirmButton() const { return m_confirm; }

    // The event shown now; a moved revision disables the confirmation for good.
    void setShownRevision(std::int64_t revision);
    void setRefused(const QString& message, bool stale);
    void setBusy(bool busy);

signals:
    void confirmed();
    void notSure();

public slots:
    void done(int result) override;

private:
    void updateState();

    runtime::Confirmation m_confirmation;
    std::int64_t m_revision;
    bool m_moved = false;
    bool m_refused = false;
    bool m_busy = false;
    RecoveryAlert* m_warning;
    RecoveryAlert* m_error;
    ActionButton* m_cancel;
    ActionButton* m_notSure;
    ActionButton* m_started = nullptr;
    ActionButton* m_confirm;
};

} // namespace qv::ui::recovery
