#pragma once

#include "foundation/Error.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace qv::ui {

class ActionButton;
class FormErrorArea;
class Heading;

// A modal dialog with a title, a body, an error area and a button row (Cancel, then the submit
// button on the right). It guards against double submission: while the submit call runs the
// submit button is disabled and further submits are ignored; a refusal shows its message in the
// dialog and keeps every input as it was; success closes the dialog.
class ModalDialog : public QDialog
{
    Q_OBJECT

public:
    // The answer to one submission.
    struct Outcome
    {
        bool accepted = true;
        QString message; // why it was refused

        static Outcome success() { return {}; }
        static Outcome refused(const QString& message) { return {false, message}; }
        static Outcome refused(const Error& error)
        {
            return {false, QString::fromStdString(error.message)};
        }
    };
    // Reports the outcome of the running submission. Call it once, on the GUI thread; calls after
    // the first, after the dialog closed or after it was destroyed are ignored.
    using Completion = std::function<void(const Outcome&)>;
    using SubmitHandler = std::function<void(Completion)>;

    ModalDialog(const QString& title, const QString& submitLabel, QWidget* parent = nullptr);

    [[nodiscard]] Heading* titleHeading() const { return m_title; }
    [[nodiscard]] QVBoxLayout* bodyLayout() const { return m_body; }
    [[nodiscard]] FormErrorArea* errorArea() const { return m_errorArea; }
    [[nodiscard]] ActionButton* submitButton() const { return m_submitButton; }
    [[nodiscard]] ActionButton* cancelButton() const { return m_cancelButton; }
    // Extra buttons go left of Cancel.
    [[nodiscard]] QHBoxLayout* buttonLayout() const { return m_buttons; }

    // The submit label while idle and while its call runs ("Finish" / "Finishing…").
    void setSubmitLabels(const QString& label, const QString& busyLabel);
    // Called on submit with a completion to report the outcome; it may run the check and
    // complete at once (a refusal sends nothing) or start a call and complete later.
    void setSubmitHandler(SubmitHandler handler) { m_handler = std::move(handler); }

    void submit();
    [[nodiscard]] bool isSubmitting() const { return m_submitting; }
    void showError(const QString& message);
    void clearError();

signals:
    void submitSucceeded();

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void finish(std::uint64_t generation, const Outcome& outcome);
    void setSubmitting(bool submitting);

    Heading* m_title;
    FormErrorArea* m_errorArea;
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    ActionButton* m_cancelButton;
    ActionButton* m_submitButton;
    QString m_submitLabel;
    QString m_busyLabel;
    SubmitHandler m_handler;
    bool m_submitting = false;
    std::uint64_t m_generation = 0;
};

} // namespace qv::ui
