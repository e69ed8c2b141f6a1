/*
 * Hosts a HelpBrowser in a side drawer: the drawer supplies the search field and body layout, and
 * the browser's signal scrolls it back to the top.
 */
#include "help/HelpDrawer.h"

#include "help/HelpBrowser.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qv::ui {

HelpDrawer::HelpDrawer(QWidget* host)
    : SideDrawer(tr("Help"), kWidth, host)
    , m_search(new QLineEdit(this))
    , m_browser(nullptr)
{
    setObjectName(QStringLiteral("helpDrawer"));
    setCloseAccessibleName(tr("Close help"));
    m_search->setObjectName(QStringLiteral("helpSearchField"));
    // The search stays in view above the scrolling articles.
    if (auto* frame = qobject_cast<QVBoxLayout*>(layout()))
        frame->insertWidget(1, m_search);
    // Created only now because it needs both the search field and the drawer's body layout.
    m_browser = new HelpBrowser(m_search, bodyLayout(), this);
    connect(m_browser, &HelpBrowser::viewChanged, this, [this] {
        if (auto* scroll = findChild<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(0);
    });
    connect(this, &SideDrawer::closed, m_browser, &HelpBrowser::reset);
}

void HelpDrawer::openFor(const std::string& topicId)
{
    // Opening comes first, so that showFor has the last word on focus and leaves it in the search
    // field.
    openDrawer();
    m_browser->showFor(topicId);
}

} // namespace qv::ui
