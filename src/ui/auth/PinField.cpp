/*
 * Restricts what can be typed but lets the field stay partly filled, so callers ask isComplete()
 * before using the text.
 */
#include "auth/PinField.h"

#include <QRegularExpressionValidator>

namespace qv::ui {

PinField::PinField(QWidget* parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setMaxLength(4);
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // [0-9], not \d: other scripts' digits are not PIN digits.
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
}

bool PinField::isComplete() const
{
    // Static, so the pattern is compiled once and shared by later calls.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    return fourDigits.match(text()).hasMatch();
}

} // namespace qv::ui
