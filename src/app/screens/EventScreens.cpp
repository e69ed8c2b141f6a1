/*
 * Registers builders for the event tabs and provides createEventScreen(), which they all go
 * through. That function makes one facade for the route's event, lets a callback build the tab's
 * page on it, wraps the page in the event shell and joins the shell's navigation requests to the
 * navigator. The shell then owns the facade, so page and shell work on the same one.
 */
#include "screens/EventScreens.h"

#include "events/EventCourtsPage.h"
#include "events/EventOverviewPage.h"
#include "events/EventPlayersPage.h"
#include "events/LiveBoardPage.h"
#include "facades/EventFacadeImpl.h"
#include "navigation/Navigator.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "window/ScreenRegistry.h"

#include <QVBoxLayout>

namespace qv::app {
namespace {

// A tab whose screen this version does not have yet.
QWidget* pendingPage(const QString& heading)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui::Heading(heading, 2));
    auto* text =
        new ui::PlainLabel(QObject::tr("This page is not part of this version of Quorvel."));
    text->setTextRole(ui::TextRole::Muted);
    layout->addWidget(text);
    // Takes up the spare height, so heading and text stay at the top.
    layout->addStretch(1);
    return page;
}

} // namespace

QWidget* createEventScreen(const ScreenContext& context,
                           ui::EventTab tab,
                           const std::function<QWidget*(ui::EventFacade&)>& page)
{
    // Starts without a parent, because page and shell both need it before the shell exists. A
    // route without an event id gives an empty string.
    auto* facade = new EventFacadeImpl(
        context.controller, context.navigation.route.eventId.value_or(std::string()), nullptr);
    // The callback runs here, before the shell's constructor, so a page cannot rely on the shell
    // while it is being built.
    auto* shell = new ui::EventShell(*facade, tab, page(*facade));
    facade->setParent(shell);
    QObject::connect(
        shell, &ui::EventShell::navigateRequested, &context.navigator, &Navigator::navigate);
    return shell;
}

void registerEventScreens(ScreenRegistry& registry)
{
    using shell::RouteId;
    registry.add(RouteId::EventOverview, [](const ScreenContext& context) {
        // The overview page is created without the facade, so the callback ignores its argument.
        return createEventScreen(context, ui::EventTab::Overview, [](ui::EventFacade&) {
            return ui::createEventOverviewPage();
        });
    });
    registry.add(RouteId::EventBoard, [](const ScreenContext& context) {
        Navigator* navigator = &context.navigator;
        return createEventScreen(
            context, ui::EventTab::Board, [navigator](ui::EventFacade& facade) {
                auto* page = new ui::LiveBoardPage(facade);
                // This page has a navigation signal of its own, which needs a separate connection;
                // createEventScreen() connects only the shell's.
                QObject::connect(
                    page, &ui::LiveBoardPage::navigateRequested, navigator, &Navigator::navigate);
                return page;
            });
    });
    registry.add(RouteId::EventPlayers, [](const ScreenContext& context) {
        return createEventScreen(context, ui::EventTab::Players, [](ui::EventFacade& facade) {
            return new ui::EventPlayersPage(facade);
        });
    });
    registry.add(RouteId::EventCourts, [](const ScreenContext& context) {
        return createEventScreen(context, ui::EventTab::Courts, [](ui::EventFacade& facade) {
            return new ui::EventCourtsPage(facade);
        });
    });
    // The Matching tab keeps the event frame until its screen is registered; the Reports tab
    // is registered with the report screens.
    registry.add(RouteId::EventMatching, [](const ScreenContext& context) {
        return createEventScreen(context, ui::EventTab::Matching, [](ui::EventFacade&) {
            return pendingPage(QObject::tr("Matching"));
        });
    });
}

} // namespace qv::app
