/*
 * Two dialogs that ask before a step that changes the whole night: ending the event, and starting
 * the first round when no proposal exists. Both send their commands through the facade in the
 * BoardContext and get the answers in callbacks. They differ in waiting: the end dialog reports
 * success at once and leaves a refusal to a notice, while the generate dialog stays open and busy
 * until its one or two commands have answered.
 */
#include "club-board/EventDialogs.h"

#include "widgets/ActionButton.h"
#include "widgets/FormErrorArea.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui::board {

// The figures come from totals as passed in and are not refreshed while the dialog is open.
EndEventDialog::EndEventDialog(BoardContext context,
                               const QString& eventName,
                               const runtime::NightTotals& totals,
                               QWidget* parent)
    : ModalDialog(tr("End Club Event"), tr("Confirm end Event"), parent)
{
    setObjectName(QStringLiteral("endEventDialog"));
    submitButton()->setVariant(ActionButton::Variant::Danger);
    auto* name = new Heading(eventName, 3, this);
    name->setObjectName(QStringLiteral("eventName"));
    bodyLayout()->addWidget(name);
    bodyLayout()->addWidget(
        new PlainLabel(tr("Players checked in: %1").arg(totals.checkedInEver), this));
    bodyLayout()->addWidget(new PlainLabel(tr("Games: %1").arg(totals.games), this));
    bodyLayout()->addWidget(
        new PlainLabel(tr("Payments recorded: %1").arg(totals.paymentsRecorded), this));
    // Said before the night closes, so money left uncollected is a choice and not an oversight.
    auto* unpaid = new PlainLabel(tr("Not paid: %1 · Outstanding: %2")
                                      .arg(totals.unpaidEver)
                                      .arg(moneyText(totals.outstandingMinor)),
                                  this);
    unpaid->setObjectName(QStringLiteral("unpaidSummary"));
    // Highlighted only when someone has not paid; at zero the line stays in the normal text style.
    if (totals.unpaidEver > 0)
        unpaid->setStyleSheet(QStringLiteral("color: #92400e; font-weight: 600;"));
    bodyLayout()->addWidget(unpaid);
    bodyLayout()->addWidget(
        new PlainLabel(tr("Ending the Event makes this board read-only."), this));
    // Follows the context as it was at opening, so on a board that is not enabled the figures can
    // be read but not confirmed.
    submitButton()->setEnabled(context.enabled);
    // Both lambdas hold their own copy of the context and no pointer to the dialog, since the
    // answer may arrive after the dialog is gone. tr() is static and needs no object.
    setSubmitHandler([context](Completion completion) {
        // Closes at once; a refusal comes back as a notice, and the board shows the ended night.
        context.facade.endEvent(context.event(), [context](Result<CommandReport> result) {
            if (!result)
                context.notify(Toast::Severity::Error,
                               tr("The Club Event was not ended: %1")
                                   .arg(QString::fromStdString(result.error().message)));
        });
        // Runs without waiting for endEvent, so success here means only that the command was sent.
        completion(Outcome::success());
    });
}

// The context argument has been moved from once the members are initialised, so later code must
// use m_context.
GenerateAndStartDialog::GenerateAndStartDialog(BoardContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_error(new FormErrorArea(this))
    , m_cancel(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel"), this))
    , m_generateOnly(
          new ActionButton(ActionButton::Variant::Secondary, tr("Generate Proposal Only"), this))
    , m_generateAndStart(
          new ActionButton(ActionButton::Variant::Primary, tr("Generate & Start"), this))
{
    setObjectName(QStringLiteral("generateAndStartDialog"));
    setWindowTitle(tr("Generate and start round"));
    setAccessibleName(tr("Generate and start round"));
    setModal(true);
    setProperty("modalDialog", true);
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(tr("Generate and start round"), 2, this));
    layout->addWidget(m_error);
    auto* text = new PlainLabel(
        tr("There is no proposal yet. Generate one and start the first round now, or generate it "
           "only to review and edit it before you select Start Round."),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_generateOnly);
    buttons->addWidget(m_generateAndStart);
    layout->addLayout(buttons);
    // Enter starts the round directly; the two other choices need a deliberate selection.
    m_generateAndStart->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_generateOnly, &QPushButton::clicked, this, [this] { run(false); });
    connect(m_generateAndStart, &QPushButton::clicked, this, [this] { run(true); });
}

// The busy flag does two jobs: run() refuses a second start, and done() refuses to close. Each
// path out of run() must therefore end in setBusy(false), or the dialog could not be dismissed.
void GenerateAndStartDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_generateOnly->setEnabled(!busy);
    m_generateAndStart->setEnabled(!busy);
    m_generateAndStart->setLabel(busy ? tr("Working…") : tr("Generate & Start"));
}

// The common end of a failed step. The buttons come back and the dialog stays open, so the
// operator can read the message and try again or cancel.
void GenerateAndStartDialog::finish(const QString& failure)
{
    setBusy(false);
    m_error->showMessage(failure);
    m_context.notify(Toast::Severity::Error, failure);
}

// Generates a proposal and, if start is true, starts the round from inside the first callback, so
// the second command goes out only after the first has succeeded. The dialog stays busy across
// both.
void GenerateAndStartDialog::run(bool start)
{
    if (m_busy || !m_context.enabled)
        return;
    m_error->clear();
    setBusy(true);
    // A QPointer turns null if the dialog is destroyed while a command runs. Each callback checks
    // it before touching a member.
    QPointer<GenerateAndStartDialog> self(this);
    m_context.facade.generateProposal(
        m_context.event(), [self, start](Result<CommandReport> generated) {
            if (!self)
                return;
            if (!generated) {
                self->finish(QString::fromStdString(generated.error().message));
                return;
            }
            // Warnings are passed on in both modes, before a start is attempted, so they are not
            // lost if the start then fails.
            self->m_context.reportWarnings(*generated);
            if (!start) {
                // Busy must be cleared before accept(): accept() ends in done(), which does
                // nothing while m_busy is set.
                self->setBusy(false);
                self->m_context.notify(
                    Toast::Severity::Success,
                    tr("Proposal ready. Review or edit it, then select Start Round."));
                self->accept();
                return;
            }
            self->m_context.facade.startRound(
                self->m_context.event(), [self](Result<RoundStart> started) {
                    if (!self)
                        return;
                    if (!started) {
                        self->finish(QString::fromStdString(started.error().message));
                        return;
                    }
                    // The command can succeed without starting a round. That is handled as a
                    // failure too, so the dialog does not close as if play had begun.
                    if (!started->started) {
                        self->finish(tr("The round was not started. Check the pending proposal "
                                        "before trying again."));
                        return;
                    }
                    self->setBusy(false);
                    self->m_context.reportWarnings(started->report);
                    self->accept();
                });
        });
}

// accept(), reject(), Escape and the window's close button all lead here in Qt, so this one test
// keeps the dialog open while a command runs.
void GenerateAndStartDialog::done(int result)
{
    if (m_busy)
        return;
    QDialog::done(result);
}

} // namespace qv::ui::board
