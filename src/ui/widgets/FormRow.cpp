/*
 * Builds a column of label, field, hint and error, and mirrors the last two into the field's
 * accessible description. The hint and error labels are themselves the state: the getters read
 * them and updateDescription joins their texts. A setter must therefore change its label before it
 * calls updateDescription.
 */
#include "widgets/FormRow.h"

#include "widgets/PlainLabel.h"
#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QVBoxLayout>

namespace qv::ui {

FormRow::FormRow(const QString& label, QWidget* field, QWidget* parent)
    : QWidget(parent)
    , m_labelText(label)
    , m_label(new PlainLabel(this))
    , m_field(field)
    , m_hint(new PlainLabel(this))
    , m_error(new PlainLabel(this))
{
    // With a buddy a lone "&" would turn into a shortcut marker and vanish from the label.
    m_label->setText(escapeMnemonic(label));
    m_label->setFont(theme::font(theme::kFontBody, QFont::DemiBold));
    m_label->setBuddy(field);
    // The field must not be null. Reparenting makes the row its owner, so a caller must not delete
    // it separately.
    field->setParent(this);
    field->setAccessibleName(label);
    field->setMinimumHeight(theme::kControlHeight);

    m_hint->setTextRole(TextRole::Muted);
    m_hint->setFont(theme::font(theme::kFontSmall));
    m_hint->setWordWrap(true);
    m_hint->hide();
    m_error->setTextRole(TextRole::Error);
    m_error->setFont(theme::font(theme::kFontSmall, QFont::DemiBold));
    m_error->setWordWrap(true);
    m_error->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kSpaceXs);
    layout->addWidget(m_label);
    layout->addWidget(field);
    layout->addWidget(m_hint);
    layout->addWidget(m_error);
}

void FormRow::setHint(const QString& hint)
{
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    updateDescription();
}

QString FormRow::hint() const
{
    return m_hint->text();
}

void FormRow::setError(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // An empty error turns the mark off again, which is how clearError works through this same
    // method.
    theme::setStyleProperty(m_field, "invalid", !error.isEmpty());
    updateDescription();
}

QString FormRow::error() const
{
    return m_error->text();
}

void FormRow::updateDescription()
{
    // Screen readers hear the error first, then the hint, when the field takes focus.
    QStringList parts;
    // Tests the text, not visibility, because a child of a hidden form counts as not visible.
    // Skipping empty parts avoids a stray space when only the hint is set.
    if (!m_error->text().isEmpty())
        parts << m_error->text();
    if (!m_hint->text().isEmpty())
        parts << m_hint->text();
    m_field->setAccessibleDescription(parts.join(QLatin1Char(' ')));
}

} // namespace qv::ui
