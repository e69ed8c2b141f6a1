/*
 * Asks when an approved round starts and reports the answer through the chosen signal. Emitting it
 * does not close the dialog: the owner acts on the choice and reports back through setBusy and
 * setFailure. Two flags, m_busy and m_canStartNow, decide what can be clicked, and each setter
 * runs update() to bring the buttons in line.
 */
#include "editing/ProposalStartDialog.h"

#include "widgets/ActionButton.h"
#include "widgets/FormErrorArea.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qv::ui::editing {

ProposalStartDialog::ProposalStartDialog(QWidget* parent)
    : QDialog(parent)
    , m_error(new FormErrorArea(this))
    , m_blocked(new PlainLabel(this))
    , m_later(new ActionButton(ActionButton::Variant::Secondary, tr("Decide later"), this))
    , m_afterChangeover(
          new ActionButton(ActionButton::Variant::Secondary, tr("Start After Changeover"), this))
    , m_startNow(new ActionButton(ActionButton::Variant::Primary, tr("Start Now"), this))
{
    setObjectName(QStringLiteral("proposalStartDialog"));
    setWindowTitle(tr("Start approved round"));
    setAccessibleName(tr("Start approved round"));
    setModal(true);
    setProperty("modalDialog", true);
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(tr("Start approved round"), 2, this));
    layout->addWidget(m_error);
    auto* text = new PlainLabel(tr("The original start time has passed. Start the approved round "
                                   "now, or begin a fresh configured changeover. An intentional "
                                   "Event pause remains in place."),
                                this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_blocked->setObjectName(QStringLiteral("startNowBlocked"));
    m_blocked->setText(tr("Previous games must finish and the Event must be resumed before "
                          "starting now."));
    m_blocked->setWordWrap(true);
    m_blocked->setTextRole(TextRole::Muted);
    layout->addWidget(m_blocked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (ActionButton* button : {m_later, m_afterChangeover, m_startNow}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_later, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_afterChangeover, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            emit chosen(StartChoice::START_AFTER_CHANGEOVER);
    });
    // Tests both flags itself and does not rely on the button being hidden or disabled.
    connect(m_startNow, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_canStartNow)
            emit chosen(StartChoice::START_NOW);
    });
    // Applies the initial flags: starting now is possible, so the blocked notice begins hidden.
    update();
}

void ProposalStartDialog::setCanStartNow(bool canStartNow)
{
    m_canStartNow = canStartNow;
    update();
}

// An empty message removes the failure shown before.
void ProposalStartDialog::setFailure(const QString& message)
{
    if (message.isEmpty())
        m_error->clear();
    else
        m_error->showMessage(message);
}

void ProposalStartDialog::setBusy(bool busy)
{
    m_busy = busy;
    update();
}

// Hides QWidget::update() and sets the widgets from the two flags. Start Now and the blocked
// notice exclude each other.
void ProposalStartDialog::update()
{
    m_blocked->setVisible(!m_canStartNow);
    m_startNow->setVisible(m_canStartNow);
    // The default button moves with the flag, so Enter does not point at the hidden Start Now:
    // when that is blocked, Start After Changeover takes its place.
    m_startNow->setDefault(m_canStartNow);
    m_afterChangeover->setDefault(!m_canStartNow);
    for (ActionButton* button : {m_later, m_afterChangeover, m_startNow})
        button->setEnabled(!m_busy);
}

// QDialog's accept() and reject() both end here, so this one check covers Decide later, Escape and
// the window's close button. The owner must call setBusy(false) before closing the dialog, or the
// call does nothing.
void ProposalStartDialog::done(int result)
{
    // A choice being saved is not left half-way.
    if (m_busy)
        return;
    QDialog::done(result);
}

} // namespace qv::ui::editing
