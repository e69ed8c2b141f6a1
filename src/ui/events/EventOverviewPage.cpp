/*
 * Builds a static page of a heading and one paragraph, with no link to the event session, so it
 * never needs refreshing.
 */
#include "events/EventOverviewPage.h"

#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QVBoxLayout>

namespace qv::ui {

// The page has no parent, so the caller must give it one or delete it.
QWidget* createEventOverviewPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("eventOverviewPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, theme::kSpaceS, 0, 0);
    layout->setSpacing(theme::kSpaceS);
    layout->addWidget(new Heading(QObject::tr("Event Overview"), 2));
    auto* text = new PlainLabel(QObject::tr("Use the tabs above to run this Event: Live Board for "
                                            "courts and waiting players, Players for check-in and "
                                            "payments, Courts for court availability, Matching for "
                                            "the next games, and Reports for results."));
    // Wrapping lets the paragraph fold within the 760 pixel limit set next.
    text->setWordWrap(true);
    text->setMaximumWidth(760);
    layout->addWidget(text);
    layout->addStretch(1);
    return page;
}

} // namespace qv::ui
