#include "widgets/ModalDialog.h"

#include "widgets/ActionButton.h"
#include "widgets/FormErrorArea.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qv::ui {

ModalDialog::ModalDialog(const QString& title, const QString& submitLabel, QWidget* parent)
    : QDialog(parent)
    , m_title(new Heading(title, 2, this))
    , m_errorArea(new FormErrorArea(this))
    , m_body(new QVBoxLayout)
    , m_buttons(new QHBoxLayout)
    , m_cancelButton(new ActionButton(ActionButton::Variant::Secondary, tr("Cancel"), this))
    , m_submitButton(new ActionButton(ActionButton::Variant::Primary, submitLabel, this))
    , m_submitLabel(submitLabel)
    , m_busyLabel(submitLabel)
{
    setModal(true);
    setWindowTitle(title);
    setAccessibleName(title);
    setProperty("modalDialog", true);
    setMinimumWidth(420);

    m_title->setWordWrap(true);
    m_body->setSpacing(theme::kSpaceM);
    m_submitButton->setDefault(true);

    auto* buttonRow = new QFrame(this);
    buttonRow->setProperty("dialogButtons", true);
    buttonRow->setLayout(m_buttons);
    m_buttons->setContentsMargins(0, theme::kSpaceL, 0, 0);
    m_buttons->setSpacing(theme::kSpaceS);
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_cancelButton);
    m_buttons->addWidget(m_submitButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addWidget(m_title);
    layout->addWidget(m_errorArea);
    layout->addLayout(m_body, 1);
    layout->addWidget(buttonRow);

    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submitButton, &QPushButton::clicked, this, &ModalDialog::submit);
}

void ModalDialog::setSubmitLabels(const QString& label, const QString& busyLabel)
{
    m_submitLabel = label;
    m_busyLabel = busyLabel;
    m_submitButton->setLabel(m_submitting ? busyLabel : label);
}

void ModalDialog::submit()
{
    // Enter on the default button, a second click or a handler calling back: one call at a time.
    if (m_submitting || !m_handler)
        return;
    setSubmitting(true);
    const std::uint64_t generation = ++m_generation;
    QPointer<ModalDialog> self(this);
    m_handler([self, generation](const Outcome& outcome) {
        if (self)
            self->finish(generation, outcome);
    });
}

void ModalDialog::finish(std::uint64_t generation, const Outcome& outcome)
{
    if (!m_submitting || generation != m_generation)
        return;
    setSubmitting(false);
    if (!outcome.accepted) {
        showError(outcome.message);
        return;
    }
    clearError();
    emit submitSucceeded();
    accept();
}

void ModalDialog::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_submitButton->setEnabled(!submitting);
    m_submitButton->setLabel(submitting ? m_busyLabel : m_submitLabel);
}

void ModalDialog::showError(const QString& message)
{
    m_errorArea->showMessage(message);
    // The message takes room; grow rather than squeeze the fields.
    if (isVisible() && height() < sizeHint().height())
        resize(width(), sizeHint().height());
}

void ModalDialog::clearError()
{
    m_errorArea->clear();
}

void ModalDialog::done(int result)
{
    // Closing abandons a running submission: its late outcome no longer belongs to this dialog.
    if (m_submitting) {
        ++m_generation;
        setSubmitting(false);
    }
    QDialog::done(result);
}

void ModalDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window takes its height before its width is known, so wrapped texts (a skill hint, a
    // long message) would be squeezed to nothing: grow to the height they need at this width.
    if (QLayout* box = layout(); box && box->hasHeightForWidth()) {
        box->activate();
        const int needed = box->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
}

} // namespace qv::ui
