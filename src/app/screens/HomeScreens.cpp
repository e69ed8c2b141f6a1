/*
 * Registers the builder for the home route. It creates the home screen on its own facade, tells it
 * whether the signed-in user is an administrator, and turns the screen's signals into addresses
 * for the navigator.
 */
#include "screens/HomeScreens.h"

#include "domain/User.h"
#include "facades/HomeFacadeImpl.h"
#include "home/HomeScreen.h"
#include "navigation/Navigator.h"
#include "platform/QtConversions.h"
#include "window/ScreenRegistry.h"

namespace qv::app {

void registerHomeScreens(ScreenRegistry& registry)
{
    registry.add(shell::RouteId::Home, [](const ScreenContext& context) -> QWidget* {
        auto* facade = new HomeFacadeImpl(context.controller, nullptr);
        // Without a signed-in user the role is not read and the result is false.
        const bool admin =
            context.state.currentUser && context.state.currentUser->role == domain::Role::ADMIN;
        auto* screen = new ui::HomeScreen(*facade, admin);
        facade->setParent(screen);
        Navigator* navigator = &context.navigator;
        // Resuming an event and starting one both lead to its Club Board, so the two signals share
        // this function. It captures the navigator rather than the context, which does not outlive
        // the builder call.
        const auto openBoard = [navigator](const QString& eventId) {
            navigator->navigate(toQString(shell::clubBoardPath(toStdString(eventId))));
        };
        QObject::connect(screen, &ui::HomeScreen::resumeRequested, navigator, openBoard);
        QObject::connect(screen, &ui::HomeScreen::clubEventStarted, navigator, openBoard);
        QObject::connect(screen, &ui::HomeScreen::setUpRequested, navigator, [navigator] {
            navigator->navigate(QStringLiteral("/admin/club-event"));
        });
        QObject::connect(screen, &ui::HomeScreen::diagnosticsRequested, navigator, [navigator] {
            navigator->navigate(QStringLiteral("/diagnostics"));
        });
        return screen;
    });
}

} // namespace qv::app
