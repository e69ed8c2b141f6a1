/*
 * Builds a window whose central widget holds a stack with one screen at a time and a save
 * confirmation above it, and switches that window between its decorated and full-screen forms. The
 * confirmation is a child of m_root outside the layout and a sibling of the stack, so setScreen()
 * raises it again after a change.
 */
#include "host/MainWindow.h"

#include "widgets/SaveConfirmation.h"

#include <QAction>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::app {

MainWindow::MainWindow()
    : m_root(new QWidget(this))
    , m_screens(new QStackedWidget(m_root))
    , m_saveConfirmation(nullptr)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Quorvel"));
    m_root->setObjectName(QStringLiteral("root"));
    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screens);
    setCentralWidget(m_root);
    m_saveConfirmation = new ui::SaveConfirmation(m_root);
    resize(kInitialWidth, kInitialHeight);

    // F11 is the only key the window itself handles.
    auto* toggleChrome = new QAction(tr("Board presentation"), this);
    toggleChrome->setObjectName(QStringLiteral("toggle_window_chrome"));
    toggleChrome->setShortcut(Qt::Key_F11);
    toggleChrome->setShortcutContext(Qt::WindowShortcut);
    connect(toggleChrome, &QAction::triggered, this, [this] { toggleWindowChrome(); });
    addAction(toggleChrome);
}

void MainWindow::setScreen(QWidget* screen)
{
    while (m_screens->count() > 0) {
        QWidget* old = m_screens->widget(0);
        m_screens->removeWidget(old);
        // Deletion waits for the event loop, so a call that comes from a signal of the old screen
        // does not destroy the sender midway.
        old->deleteLater();
    }
    m_screens->addWidget(screen);
    m_screens->setCurrentWidget(screen);
    m_saveConfirmation->raise();
}

QWidget* MainWindow::screen() const
{
    return m_screens->currentWidget();
}

bool MainWindow::inBoardPresentation() const
{
    return windowState().testFlag(Qt::WindowFullScreen);
}

std::optional<QString> MainWindow::toggleWindowChrome()
{
    if (!inBoardPresentation()) {
        // Has to be read before the window fills the screen; the way back restores it.
        m_normalGeometry = geometry();
        // Changing window flags hides a visible window; showing it again is part of the step.
        setWindowFlag(Qt::FramelessWindowHint, true);
        // QWidget::screen() below is the display; unqualified, screen() would mean this class's
        // method for the shown widget.
        showFullScreen();
        // Without a window manager nothing honours the full-screen request; cover the screen.
        if (QScreen* current = QWidget::screen())
            setGeometry(current->geometry());
    } else {
        showNormal();
        setWindowFlag(Qt::FramelessWindowHint, false);
        show();
        // The rectangle is still invalid if full screen was entered by another way than this
        // method.
        if (m_normalGeometry.isValid())
            setGeometry(m_normalGeometry);
    }
    return std::nullopt;
}

} // namespace qv::app
