/*
 * Asks a question through a modal dialog whose submit step has no work of its own and reports
 * success at once. confirmAction() connects that success to the caller's callback.
 */
#include "widgets/ConfirmDialog.h"

#include "widgets/PlainLabel.h"

#include <QVBoxLayout>

namespace qv::ui {

ConfirmDialog::ConfirmDialog(const QString& question,
                             const QString& message,
                             const QString& actionLabel,
                             QWidget* parent)
    : ModalDialog(question, actionLabel, parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    auto* text = new PlainLabel(message);
    text->setObjectName(QStringLiteral("confirmMessage"));
    text->setWordWrap(true);
    bodyLayout()->addWidget(text);
    // Completes immediately; the confirmed action itself runs from submitSucceeded.
    setSubmitHandler([](const Completion& completion) { completion(Outcome::success()); });
}

void confirmAction(QWidget* parent,
                   const QString& question,
                   const QString& message,
                   const QString& actionLabel,
                   std::function<void()> confirmed)
{
    auto* dialog = new ConfirmDialog(question, message, actionLabel, parent);
    // open() returns without waiting for an answer, so the dialog lives on the heap and deletes
    // itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is also the context object, so the connection and the callback it holds go away
    // with it.
    QObject::connect(dialog,
                     &ModalDialog::submitSucceeded,
                     dialog,
                     [confirmed = std::move(confirmed)] { confirmed(); });
    dialog->open();
}

} // namespace qv::ui
