/*
 * Builds a non-modal help window beside a dialog: a title row with a close button, a search field
 * and a scrolling page. The window owns only the frame; a HelpBrowser is handed the search field
 * and the page's layout, and its viewChanged signal sends the scroll position back to the top. The
 * constructor ends by asking the browser for the requested topic, so the layout and the signal
 * connection must exist before that call.
 */
#include "help/HelpWindow.h"

#include "help/HelpBrowser.h"
#include "help/HelpDrawer.h"
#include "widgets/Heading.h"
#include "widgets/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

HelpWindow::HelpWindow(const std::string& topicId, QWidget* dialog)
    : QDialog(dialog)
    , m_search(new QLineEdit(this))
    , m_browser(nullptr)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("Help"));
    setAccessibleName(tr("Help"));
    // The window deletes itself when it closes, so it has to be created with new, and a plain
    // pointer to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* header = new QHBoxLayout;
    header->addWidget(new Heading(tr("Help"), 2, this), 1);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setProperty("closeButton", true);
    close->setAccessibleName(tr("Close help"));
    close->setToolTip(tr("Close help"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(theme::kSpaceM);
    contentLayout->setAlignment(Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpaceXl, theme::kSpaceL, theme::kSpaceXl, theme::kSpaceL);
    layout->setSpacing(theme::kSpaceL);
    layout->addLayout(header);
    m_search->setObjectName(QStringLiteral("helpSearchField"));
    layout->addWidget(m_search);
    layout->addWidget(scroll, 1);

    // Created here and not in the initializer list because it needs contentLayout; until this line
    // m_browser is null. The connection comes before showFor(), so a view change during the first
    // topic also resets the scrolling.
    m_browser = new HelpBrowser(m_search, contentLayout, this);
    connect(m_browser, &HelpBrowser::viewChanged, this, [scroll] {
        scroll->verticalScrollBar()->setValue(0);
    });
    const QScreen* screen = dialog ? dialog->screen() : QGuiApplication::primaryScreen();
    // Keeps 80 pixels of the usable screen height free: 728 available gives 648, while 1040 gives
    // the cap of 760. With no screen known the cap is used as it is.
    const int height = screen ? std::min(760, screen->availableGeometry().height() - 80) : 760;
    resize(HelpDrawer::kWidth, height);
    m_browser->showFor(topicId);
}

} // namespace qv::ui
