/*
 * Offers the early end of a round as one button and carries it through a confirmation to the
 * facade. New event state, board activity and a one-second tick all lead to update, which derives
 * visibility and enabling afresh from available and passes the same result to an open dialog. A
 * click opens the dialog, its confirmation starts run, and the facade's answer either leaves the
 * dialog open with the error or closes it and emits finished.
 */
#include "recovery/FinishRoundNowControl.h"

#include "recovery/ActionConfirmDialog.h"
#include "recovery/LifecycleFacade.h"
#include "runtime/recovery/RecoveryAssessment.h"
#include "widgets/ActionButton.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui::recovery {

FinishRoundNowControl::FinishRoundNowControl(LifecycleFacade* facade,
                                             const platform::Clock& clock,
                                             Publish publish,
                                             QWidget* parent)
    : QWidget(parent)
    , m_facade(facade)
    , m_clock(clock)
    , m_publish(std::move(publish))
    , m_button(new ActionButton(ActionButton::Variant::Secondary, tr("Finish Round Now"), this))
{
    setObjectName(QStringLiteral("finishRoundNowControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button->setObjectName(QStringLiteral("finishRoundNowButton"));
    m_button->setMinimumHeight(44);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &FinishRoundNowControl::open);
    // The end of play passes without a new read of the event: check again every second.
    auto* tick = new QTimer(this);
    tick->setInterval(1000);
    connect(tick, &QTimer::timeout, this, &FinishRoundNowControl::update);
    tick->start();
    update();
}

// An empty mode compares unequal to CONTROLLER, so an unknown mode counts as not controlling. The
// answer depends on the clock as well as on the state and can change between two calls to
// setEvent.
bool FinishRoundNowControl::available() const
{
    if (!m_facade || !m_state || m_mode != runtime::ControlMode::CONTROLLER)
        return false;
    const auto assessment =
        runtime::assessRecovery(*m_state, m_clock.nowMs(), runtime::DeadlineAssessment::LIVE);
    return assessment.action(runtime::RecoveryAction::FINISH_ROUND_NOW).available;
}

void FinishRoundNowControl::setEvent(const std::optional<runtime::EventState>& state,
                                     std::optional<runtime::ControlMode> mode)
{
    m_state = state;
    m_mode = mode;
    update();
}

void FinishRoundNowControl::setBoardBusy(bool busy)
{
    m_boardBusy = busy;
    update();
}

void FinishRoundNowControl::update()
{
    const bool controller = m_mode == runtime::ControlMode::CONTROLLER;
    const bool open = static_cast<bool>(m_dialog);
    const bool canFinish = available();
    // An open dialog keeps the control visible after finishing has stopped being available. If
    // play ends meanwhile, canFinish turns false: the button stays disabled and the dialog is told
    // below.
    setVisible(controller && m_facade && (canFinish || open));
    m_button->setEnabled(!m_boardBusy && canFinish && !open);
    if (m_dialog && m_state) {
        m_dialog->setShownRevision(m_state->revision);
        m_dialog->setAvailable(canFinish);
    }
}

void FinishRoundNowControl::open()
{
    // The clock may have passed the end of play since the last tick, so the button's enabled state
    // is not enough.
    if (!available() || m_boardBusy || m_dialog)
        return;
    const auto playing =
        std::count_if(m_state->games.begin(), m_state->games.end(), [](const domain::Game& g) {
            return g.status == domain::GameStatus::PLAYING;
        });
    const QString text = tr("Finish %1 %2 now? Players return to the waiting list. You will review "
                            "the next round, and "
                            "it starts when you approve it.")
                             .arg(playing)
                             .arg(playing == 1 ? tr("game") : tr("games"));
    auto* dialog = new ActionConfirmDialog(
        tr("Finish round now?"), {text}, tr("Finish Round"), m_state->revision, this);
    dialog->setObjectName(QStringLiteral("finishRoundDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &ActionConfirmDialog::confirmed, this, &FinishRoundNowControl::run);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // The dialog deletes itself through the event loop, so the QPointer could still be set
        // when update runs; clearing it here lets the button come back. The comparison keeps a
        // late signal from clearing a newer dialog.
        if (m_dialog == dialog)
            m_dialog = nullptr;
        update();
    });
    update();
    dialog->open();
}

void FinishRoundNowControl::run()
{
    if (!m_dialog || !m_facade || m_dialog->busy())
        return;
    // The answer can arrive after the dialog or the control is gone, so the callback holds both
    // weakly and tests them before use.
    QPointer<ActionConfirmDialog> dialog = m_dialog;
    dialog->setBusy(true);
    QPointer<FinishRoundNowControl> self(this);
    m_facade->execute(
        runtime::RecoveryAction::FINISH_ROUND_NOW,
        dialog->revision(),
        [self, dialog](Result<runtime::RecoveryActionResult> result) {
            if (dialog)
                dialog->setBusy(false);
            if (!self)
                return;
            if (!result) {
                const QString message = QString::fromStdString(result.error().message);
                // The dialog stays open on failure, so the operator can read the reason before
                // closing it.
                if (dialog)
                    dialog->showMessage(message);
                self->m_publish(Toast::Severity::Error, message);
                return;
            }
            // The round did finish here, so the call counts as done: the dialog closes and
            // finished is emitted, and just the notice differs.
            if (result->assessment.hasBlocker("MISSING_PROPOSAL"))
                self->m_publish(Toast::Severity::Warning,
                                tr("Round finished, but the next round could not be prepared. Open "
                                   "Event Status & Controls and Retry Preparation."));
            else
                self->m_publish(Toast::Severity::Success,
                                tr("Round finished. Review the next round and approve to start."));
            if (dialog)
                dialog->accept();
            emit self->finished();
        });
}

} // namespace qv::ui::recovery
