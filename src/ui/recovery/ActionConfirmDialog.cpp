/*
 * Asks for confirmation of an action that was prepared against a given revision of the event. The
 * owner feeds in the current revision, availability and busy state; each change goes through
 * updateState(), which sets the warning and both buttons. Confirming only emits confirmed(), and
 * the dialog stays open until the owner closes it or the operator cancels.
 */
#include "recovery/ActionConfirmDialog.h"

#include "recovery/RecoveryAlert.h"
#include "widgets/ActionButton.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qv::ui::recovery {

ActionConfirmDialog::ActionConfirmDialog(const QString& title,
                                         const QStringList& text,
                                         const QString& confirmLabel,
                                         std::int64_t revision,
                                         QWidget* parent)
    : QDialog(parent)
    , m_revision(revision)
    , m_warning(new RecoveryAlert(this))
    , m_message(new RecoveryAlert(this))
    , m_cancel(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel"), this))
    , m_confirm(new ActionButton(ActionButton::Variant::Warning, confirmLabel, this))
{
    setObjectName(QStringLiteral("actionConfirmDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setProperty("modalDialog", true);
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(new Heading(title, 2, this));
    for (const QString& paragraph : text) {
        auto* label = new PlainLabel(paragraph, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    m_warning->setObjectName(QStringLiteral("actionChanged"));
    m_message->setObjectName(QStringLiteral("actionMessage"));
    layout->addWidget(m_warning);
    layout->addWidget(m_message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm->setObjectName(QStringLiteral("confirmActionButton"));
    for (auto* button : {m_cancel, m_confirm}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Tests the same three conditions that enable the button, so the signal does not depend on
        // the button's state alone.
        if (!m_busy && !m_moved && m_available)
            emit confirmed();
    });
    updateState();
}

void ActionConfirmDialog::setShownRevision(std::int64_t revision)
{
    // Once set, the flag is not cleared: opened at revision 7, a report of 8 blocks confirming
    // even if 7 is reported again. A new dialog is needed to confirm.
    if (revision != m_revision)
        m_moved = true;
    updateState();
}

void ActionConfirmDialog::setAvailable(bool available)
{
    m_available = available;
    updateState();
}

void ActionConfirmDialog::setBusy(bool busy)
{
    m_busy = busy;
    updateState();
}

void ActionConfirmDialog::showMessage(const QString& message)
{
    // An empty text takes an earlier error away.
    if (message.isEmpty())
        m_message->hide();
    else
        m_message->show(Toast::Severity::Error, message);
}

void ActionConfirmDialog::done(int result)
{
    // Cancel, Escape and the window's close button all end up here through reject(), so nothing
    // closes the dialog during a running action. The owner must call setBusy(false) before closing
    // it too.
    if (m_busy)
        return;
    QDialog::done(result);
}

void ActionConfirmDialog::updateState()
{
    if (m_moved)
        m_warning->show(
            Toast::Severity::Warning,
            tr("The Event changed. Cancel and review the latest state before confirming."));
    else
        m_warning->hide();
    m_confirm->setEnabled(!m_busy && !m_moved && m_available);
    // Cancelling depends on the busy state alone, so a moved or unavailable action can still be
    // left.
    m_cancel->setEnabled(!m_busy);
}

} // namespace qv::ui::recovery
