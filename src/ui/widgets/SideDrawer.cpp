/*
 * Builds a panel as a child of its host and keeps it laid along one side. The constructor
 * assembles header, scrolling body and footer and leaves the panel hidden; owners fill it through
 * the layouts it exposes. openDrawer() remembers the focused widget and calls place(), and an
 * event filter on the host calls place() again when the host is resized. The close button and
 * Escape both end in closeDrawer(), which hands the focus back.
 */
#include "widgets/SideDrawer.h"

#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

SideDrawer::SideDrawer(const QString& title, int width, QWidget* host, Edge edge)
    : QFrame(host)
    , m_width(width)
    , m_edge(edge)
    , m_title(new Heading(title, 2, this))
    , m_closeButton(new QToolButton(this))
    , m_body(new QVBoxLayout)
    , m_footer(new QHBoxLayout)
{
    setProperty("sideDrawer",
                edge == Edge::Right ? QStringLiteral("right") : QStringLiteral("left"));
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);

    m_title->setElideMode(Qt::ElideRight);
    m_closeButton->setText(QStringLiteral("×"));
    m_closeButton->setProperty("closeButton", true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setToolTip(tr("Close"));
    m_closeButton->setAccessibleName(tr("Close"));

    auto* header = new QHBoxLayout;
    header->setSpacing(theme::kSpaceS);
    header->addWidget(m_title, 1);
    header->addWidget(m_closeButton, 0, Qt::AlignTop);

    auto* content = new QWidget;
    content->setLayout(m_body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(theme::kSpaceM);
    m_body->setAlignment(Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    m_footer->setSpacing(theme::kSpaceS);
    // The stretch comes first, so buttons appended later gather at the far end of the footer.
    m_footer->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceL, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addLayout(header);
    layout->addWidget(scroll, 1);
    layout->addLayout(m_footer);

    connect(m_closeButton, &QToolButton::clicked, this, &SideDrawer::closeDrawer);
    // The host must not be null: it is used here, and place() reads its size through
    // parentWidget().
    host->installEventFilter(this);
    hide();
}

void SideDrawer::setCloseAccessibleName(const QString& name)
{
    m_closeButton->setAccessibleName(name);
    m_closeButton->setToolTip(name);
}

void SideDrawer::openDrawer()
{
    // Reopening an open drawer must not overwrite the stored widget, or closing could aim at
    // something inside the drawer.
    if (!isVisible())
        m_returnFocusTo = QApplication::focusWidget();
    place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    emit opened();
}

void SideDrawer::closeDrawer()
{
    if (!isVisible())
        return;
    hide();
    // The QPointer turns null if that widget was deleted meanwhile; one that is hidden is skipped
    // too.
    if (m_returnFocusTo && m_returnFocusTo->isVisible())
        m_returnFocusTo->setFocus(Qt::OtherFocusReason);
    m_returnFocusTo = nullptr;
    emit closed();
}

void SideDrawer::place()
{
    const QWidget* host = parentWidget();
    // With a 400 px drawer on a 1000 px host that is not narrow, the right edge gives x = 600.
    const int width =
        theme::isNarrow(host->width()) ? host->width() : std::min(m_width, host->width());
    const int x = m_edge == Edge::Right ? host->width() - width : 0;
    setGeometry(x, 0, width, host->height());
}

bool SideDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

void SideDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeDrawer();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace qv::ui
