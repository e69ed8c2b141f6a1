#include "widgets/DurationField.h"

#include "foundation/SafeInteger.h"
#include "widgets/FormRow.h"
#include "widgets/PlainLabel.h"
#include "widgets/Text.h"

#include <QEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace qv::ui {

DurationField::DurationField(const QString& name, const QString& unitSuffix, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_suffix(unitSuffix)
    , m_edit(new QLineEdit)
    , m_row(new FormRow(name, m_edit, this))
{
    m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_edit->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    connect(m_edit, &QLineEdit::textEdited, this, [this] {
        if (m_saveAttempted)
            validate();
    });
    setUnit(Unit::Seconds);
}

DurationField::Unit DurationField::unitFor(std::int64_t seconds)
{
    if (seconds <= 60)
        return Unit::Seconds;
    if (seconds <= 3600)
        return Unit::Minutes;
    if (seconds <= 86400)
        return Unit::Hours;
    return Unit::Days;
}

std::int64_t DurationField::secondsPer(Unit unit)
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
    return QString();
}

QString DurationField::valueText(std::int64_t seconds, Unit unit)
{
    const std::int64_t per = secondsPer(unit);
    if (seconds % per == 0)
        return QString::number(seconds / per);
    const double value = static_cast<double>(seconds) / static_cast<double>(per);
    // The fewest decimals that still read back as the same number of seconds.
    for (int decimals = 1; decimals < 8; ++decimals) {
        const QString text = QString::number(value, 'f', decimals);
        if (parse(text, unit) == seconds) {
            QString trimmed = text;
            while (trimmed.endsWith(QLatin1Char('0')))
                trimmed.chop(1);
            return trimmed;
        }
    }
    return QString::number(value, 'f', 8);
}

std::optional<std::int64_t> DurationField::parse(const QString& text, Unit unit)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return std::nullopt;
    const double seconds = std::round(number * static_cast<double>(secondsPer(unit)));
    // Beyond the safe range the value could not be kept exactly.
    if (seconds > static_cast<double>(kMaxSafeInteger))
        return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

void DurationField::setSeconds(std::optional<std::int64_t> seconds)
{
    if (!seconds) {
        m_edit->clear();
        return;
    }
    setUnit(unitFor(*seconds));
    m_edit->setText(valueText(*seconds, m_unit));
}

std::optional<std::int64_t> DurationField::seconds() const
{
    return parse(m_edit->text(), m_unit);
}

QString DurationField::labelText() const
{
    return tr("%1 (%2%3)").arg(m_name, unitName(m_unit), m_suffix);
}

bool DurationField::validate()
{
    m_saveAttempted = true;
    const bool valid = seconds().has_value();
    m_row->setError(valid ? QString() : tr("Enter a number of 0 or more."));
    return valid;
}

void DurationField::setUnit(Unit unit)
{
    m_unit = unit;
    const QString label = labelText();
    m_row->label()->setText(escapeMnemonic(label));
    m_edit->setAccessibleName(label);
}

bool DurationField::eventFilter(QObject* watched, QEvent* event)
{
    // On leaving the field the unit follows the value again (90 seconds become 1.5 minutes).
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        if (const auto value = seconds())
            setSeconds(value);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::ui
