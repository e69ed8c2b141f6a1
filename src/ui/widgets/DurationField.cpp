/*
 * Converts between whole seconds and text in a unit picked from the value's size. setSeconds picks
 * the unit and writes the text; seconds() reads the text back and multiplies by the unit on show,
 * so m_unit and the editor text only mean something together. When editing ends, settleUnit reads
 * the value, picks the unit again and rewrites the text. The unit has to be set before showValue
 * runs, because showValue divides by it.
 */
#include "widgets/DurationField.h"

#include "widgets/FormRow.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace qv::ui {

DurationField::DurationField(const QString& label, const QString& unitSuffix, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_suffix(unitSuffix)
    , m_editor(new QLineEdit)
    , m_row(new FormRow(label, m_editor))
{
    m_editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Long labels ("Prepare next round (minutes before end)") wrap rather than widen the form.
    m_row->label()->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    // Needs both m_editor and m_row; it replaces the bare label given to the row with one that
    // names the unit.
    setUnit(Unit::Seconds);
    // textEdited reports typing only, so setSeconds and the rewrite in settleUnit do not emit
    // edited.
    connect(m_editor, &QLineEdit::textEdited, this, &DurationField::edited);
    // Not editingFinished: QLineEdit also emits it when the window merely loses activation.
    connect(m_editor, &QLineEdit::returnPressed, this, &DurationField::settleUnit);
    m_editor->installEventFilter(this);
}

DurationField::Unit DurationField::unitFor(std::int64_t seconds)
{
    // Each bound belongs to the smaller unit: 60 stays 60 seconds, while 61 is shown as
    // 1.01666666666667 minutes.
    if (seconds <= 60)
        return Unit::Seconds;
    if (seconds <= 3600)
        return Unit::Minutes;
    if (seconds <= 86400)
        return Unit::Hours;
    return Unit::Days;
}

std::int64_t DurationField::unitSeconds(Unit unit)
{
    switch (unit) {
    case Unit::Seconds:
        return 1;
    case Unit::Minutes:
        return 60;
    case Unit::Hours:
        return 3600;
    case Unit::Days:
        return 86400;
    }
    return 1;
}

QString DurationField::unitName(Unit unit)
{
    switch (unit) {
    case Unit::Seconds:
        return tr("seconds");
    case Unit::Minutes:
        return tr("minutes");
    case Unit::Hours:
        return tr("hours");
    case Unit::Days:
        return tr("days");
    }
    return tr("seconds");
}

void DurationField::setSeconds(std::optional<std::int64_t> seconds)
{
    // Only the text is cleared. The unit stays, and the next number typed is read in it.
    if (!seconds) {
        m_editor->clear();
        return;
    }
    setUnit(unitFor(*seconds));
    showValue(*seconds);
}

std::optional<std::int64_t> DurationField::seconds() const
{
    const QString text = m_editor->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return std::nullopt;
    const double total = std::round(number * static_cast<double>(unitSeconds(m_unit)));
    // Beyond 2^53 seconds the number no longer holds whole seconds exactly.
    if (total > 9007199254740991.0)
        return std::nullopt;
    return static_cast<std::int64_t>(total);
}

QString DurationField::labelText() const
{
    return QStringLiteral("%1 (%2%3)").arg(m_label, unitName(m_unit), m_suffix);
}

void DurationField::setError(const QString& error)
{
    m_row->setError(error);
}

QString DurationField::error() const
{
    return m_row->error();
}

void DurationField::setUnit(Unit unit)
{
    m_unit = unit;
    const QString label = labelText();
    // Only the visible label is escaped, since it has a buddy; the accessible name takes the raw
    // text.
    m_row->label()->setText(escapeMnemonic(label));
    m_editor->setAccessibleName(label);
}

void DurationField::showValue(std::int64_t seconds)
{
    // Fifteen digits survive the way back: 100 s shows as 1.66666666666667 minutes, and times 60
    // that rounds to 100 again.
    const double value = static_cast<double>(seconds) / static_cast<double>(unitSeconds(m_unit));
    m_editor->setText(QString::number(value, 'g', 15));
}

bool DurationField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            settleUnit();
    }
    return QWidget::eventFilter(watched, event);
}

void DurationField::settleUnit()
{
    const auto value = seconds();
    // Text that gives no value stays as typed, so the user can correct it.
    if (!value)
        return;
    // For example, "90" typed under minutes is 5400 s, which becomes "1.5" under hours.
    setUnit(unitFor(*value));
    showValue(*value);
}

bool DurationField::validate()
{
    const bool valid = seconds().has_value();
    setError(valid ? QString() : tr("Enter a number of 0 or more."));
    return valid;
}

} // namespace qv::ui
