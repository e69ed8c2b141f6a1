/*
 * Floats a short message in the bottom right corner of its parent and hides it after a set time.
 * showSaved and showFailed both go through present, which fills in the text, places the frame and
 * starts the timer. The frame positions itself inside the parent, so an event filter on the parent
 * moves it along on every resize while it is visible.
 */
#include "widgets/SaveConfirmation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace qv::ui {

SaveConfirmation::SaveConfirmation(QWidget* parent)
    : QFrame(parent)
    , m_label(new QLabel(this))
    , m_openFolderButton(new QPushButton(tr("Open folder"), this))
    , m_closeButton(new QToolButton(this))
    , m_hideTimer(new QTimer(this))
{
    // The style sheet selectors below use this name; rename both together.
    setObjectName(QStringLiteral("saveConfirmation"));
    // Its own palette, set on the frame itself, so application styles cannot reach it.
    setStyleSheet(QStringLiteral(
        "#saveConfirmation { background: #1f2933; border-radius: 6px; }"
        "#saveConfirmation QLabel { color: #f5f7fa; }"
        "#saveConfirmation QPushButton { color: #1f2933; background: #e4e7eb; border: none;"
        " border-radius: 4px; padding: 4px 10px; }"
        "#saveConfirmation QToolButton { color: #f5f7fa; background: transparent; border: none;"
        " font-size: 16px; }"));
    m_label->setObjectName(QStringLiteral("saveConfirmationText"));
    m_label->setTextFormat(Qt::PlainText); // file names are data, never markup
    m_openFolderButton->setObjectName(QStringLiteral("openFolderButton"));
    m_closeButton->setObjectName(QStringLiteral("closeSaveConfirmationButton"));
    m_closeButton->setText(QStringLiteral("×"));
    m_closeButton->setAccessibleName(tr("Close"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(10);
    layout->addWidget(m_label);
    layout->addWidget(m_openFolderButton);
    layout->addWidget(m_closeButton);

    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        m_hideTimer->stop();
        hide();
    });
    connect(m_openFolderButton, &QPushButton::clicked, this, [this] {
        // Without a callback the click does nothing; calling an empty std::function would throw.
        if (m_openFolder)
            m_openFolder(); // errors are ignored
    });
    // The parent must not be null: it is used here and again in reposition.
    parent->installEventFilter(this);
    hide();
}

void SaveConfirmation::showSaved(const QString& fileName, const QString& folder)
{
    const QString name = fileName.isEmpty() ? tr("the file") : fileName;
    // Both values go into one arg call, so a "%2" inside a file name is not replaced by the
    // folder.
    present(tr("Saved %1 to %2").arg(name, folder), true);
}

void SaveConfirmation::showFailed(const QString& fileName)
{
    const QString name = fileName.isEmpty() ? tr("the file") : fileName;
    present(tr("Couldn't save %1").arg(name), false);
}

QString SaveConfirmation::text() const
{
    return m_label->text();
}

void SaveConfirmation::present(const QString& text, bool offerOpenFolder)
{
    m_label->setText(text);
    m_openFolderButton->setVisible(offerOpenFolder);
    show();
    // Placed only after the text and button are settled, because the frame's size, and with it its
    // position, depends on them.
    reposition();
    raise();
    // Starting a running timer restarts it, so a second message gets its full time.
    m_hideTimer->start(kHideAfterMs);
}

void SaveConfirmation::reposition()
{
    adjustSize();
    const QWidget* host = parentWidget();
    // In an 800 by 600 parent, a 300 by 40 frame lands at x = 500 - kMargin and y = 560 - kMargin.
    move(host->width() - width() - kMargin, host->height() - height() - kMargin);
}

bool SaveConfirmation::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden frame can skip this, since present places it afresh when it is next shown.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        reposition();
        raise();
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace qv::ui
