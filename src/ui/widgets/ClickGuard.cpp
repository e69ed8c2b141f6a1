/*
 * Filters the whole application's events to drop the second press of a double click unless it
 * lands on the same, unchanged button as the first. A press records the button and its label, an
 * enabled change or hide marks it changed, and the double-click event is then passed on or
 * swallowed.
 */
#include "widgets/ClickGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>

namespace qv::ui {

namespace {

constexpr auto kGuardName = "quorvelClickGuard";

class ClickGuard final : public QObject
{
public:
    explicit ClickGuard(QObject* parent)
        : QObject(parent)
    {
        setObjectName(QString::fromLatin1(kGuardName));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                m_pressed = button;
                // Copied because the same button may be relabelled between the clicks, which also
                // counts as a different button.
                m_pressedLabel = button->text();
                m_changed = false;
            }
        } else if (type == QEvent::EnabledChange || type == QEvent::Hide) {
            if (watched == m_pressed)
                m_changed = true;
        } else if (type == QEvent::MouseButtonDblClick) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                const bool sameButton =
                    button == m_pressed && !m_changed && button->text() == m_pressedLabel;
                m_pressed = nullptr;
                if (!sameButton) {
                    // Swallowed whole: the button never goes down, so the release that follows
                    // cannot click it either.
                    event->accept();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Becomes null when the button is deleted, so a new button at the same address cannot pass for
    // the old one.
    QPointer<QAbstractButton> m_pressed;
    QString m_pressedLabel;
    bool m_changed = false;
};

} // namespace

void installClickGuard(QApplication& application)
{
    if (application.findChild<QObject*>(QString::fromLatin1(kGuardName),
                                        Qt::FindDirectChildrenOnly))
        return;
    // The application owns the guard, which is also how findChild() above finds it.
    application.installEventFilter(new ClickGuard(&application));
}

} // namespace qv::ui
