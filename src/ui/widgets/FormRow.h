#pragma once

#include <QWidget>

namespace qv::ui {

class PlainLabel;

// One labelled field of a form: the label above the field (its buddy, so the field carries the
// label as its accessible name), an optional hint and an inline error below it.
class FormRow final : public QWidget
{
    Q_OBJECT

public:
    // The row takes ownership of the field.
    FormRow(const QString& label, QWidget* field, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* field() const { return m_field; }
    [[nodiscard]] PlainLabel* label() const { return m_label; }
    [[nodiscard]] QString labelText() const { return m_labelText; }

    void setHint(const QString& hint);
    [[nodiscard]] QString hint() const;

    // Shows the error under the field and marks the field invalid; an empty text clears it.
    void setError(const QString& error);
    void clearError() { setError(QString()); }
    [[nodiscard]] QString error() const;

private:
    void updateDescription();

    QString m_labelText;
    PlainLabel* m_label;
    QWidget* m_field;
    PlainLabel* m_hint;
    PlainLabel* m_error;
};

} // namespace qv::ui
