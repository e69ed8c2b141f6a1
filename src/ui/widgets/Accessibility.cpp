/*
 * Marks a widget as alert or status in a dynamic property, which announce() reads back to decide
 * whether to raise an accessibility event.
 */
#include "widgets/Accessibility.h"

#include <QAccessible>
#include <QVariant>
#include <QWidget>

namespace qv::ui {

void setA11yRole(QWidget* widget, A11yRole role)
{
    widget->setProperty(kA11yRoleProperty,
                        role == A11yRole::Alert ? QStringLiteral("alert")
                                                : QStringLiteral("status"));
}

void announce(QWidget* widget)
{
    // A widget that was never marked reads as empty and stays silent.
    if (widget->property(kA11yRoleProperty).toString() != QLatin1String("alert"))
        return;
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace qv::ui
