/*
 * Keeps a button's label literal and passes its look to the theme as dynamic properties.
 * setLabel() escapes the text and label() strips that again, so callers work with the plain label.
 */
#include "widgets/ActionButton.h"

#include "widgets/Text.h"
#include "widgets/Theme.h"

#include <QFontMetrics>

namespace qv::ui {

namespace {

QString variantName(ActionButton::Variant variant)
{
    switch (variant) {
    case ActionButton::Variant::Primary:
        return QStringLiteral("primary");
    case ActionButton::Variant::Secondary:
        return QStringLiteral("secondary");
    case ActionButton::Variant::Warning:
        return QStringLiteral("warning");
    case ActionButton::Variant::Danger:
        return QStringLiteral("danger");
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new variant is not handled.
    return QStringLiteral("secondary");
}

} // namespace

ActionButton::ActionButton(Variant variant, const QString& label, QWidget* parent)
    : QPushButton(parent)
    , m_variant(variant)
{
    setProperty("variant", variantName(variant));
    setMinimumHeight(theme::kControlHeight);
    setCursor(Qt::PointingHandCursor);
    // Keeps a dialog from making this button its default by itself, so Enter does not press it
    // unasked.
    setAutoDefault(false);
    setLabel(label);
}

void ActionButton::setLabel(const QString& label)
{
    setText(escapeMnemonic(label));
}

QString ActionButton::label() const
{
    return stripMnemonic(text());
}

void ActionButton::setVariant(Variant variant)
{
    m_variant = variant;
    theme::setStyleProperty(this, "variant", variantName(variant));
}

void ActionButton::setCompact(bool compact)
{
    setMinimumHeight(compact ? theme::kCompactControlHeight : theme::kControlHeight);
    theme::setStyleProperty(this, "compact", compact);
    // Rows lay out before the style is applied: reserve the label, the padding and the border
    // from the bold face so the label is never cut.
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    // Measured from the current text and not renewed by setLabel(), so set the label first. Zero
    // lifts the minimum again.
    setMinimumWidth(compact ? QFontMetrics(bold).horizontalAdvance(text()) + 2 * theme::kSpaceM + 4
                            : 0);
}

} // namespace qv::ui
