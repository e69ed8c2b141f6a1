#include "help/HelpController.h"

#include "help/HelpContext.h"
#include "help/HelpDrawer.h"
#include "help/HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace qv::ui {

HelpController::HelpController(QWidget* host, PathSource currentPath, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_currentPath(std::move(currentPath))
    , m_drawer(new HelpDrawer(host))
{
    // F1 must reach help from every widget, dialogs included, so it is caught before any of them.
    qApp->installEventFilter(this);
}

HelpController::~HelpController()
{
    qApp->removeEventFilter(this);
}

HelpDrawer* HelpController::drawer() const
{
    return m_drawer;
}

HelpWindow* HelpController::window() const
{
    return m_window;
}

void HelpController::open()
{
    if (!m_host || !m_drawer)
        return;
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        m_window->searchField()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    QWidget* dialog = QApplication::activeModalWidget();
    const std::string topic =
        helpTopicFor(focus ? focus : dialog, m_currentPath ? m_currentPath() : std::string());
    if (dialog && dialog->window() != m_host->window()) {
        m_window = new HelpWindow(topic, dialog);
        // Beside the dialog, at the right edge of the main window where the drawer would be.
        const QRect frame = m_host->window()->geometry();
        m_window->move(std::max(frame.left(), frame.right() - m_window->width()), frame.top());
        m_window->show();
        m_window->activateWindow();
        return;
    }
    if (m_drawer->isOpen() && focus && m_drawer->isAncestorOf(focus)) {
        m_drawer->searchField()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    m_drawer->openFor(topic);
}

bool HelpController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Widgets only: the key reaches the window's platform object first, then the focus widget.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && widget) {
            open();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv::ui
