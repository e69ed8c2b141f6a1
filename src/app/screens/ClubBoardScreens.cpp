#include "screens/ClubBoardScreens.h"

#include "club-board/ClubBoardScreen.h"
#include "facades/ClubBoardFacadeImpl.h"
#include "navigation/Navigator.h"
#include "platform/QtConversions.h"
#include "widgets/GuiScheduler.h"
#include "window/WindowController.h"

namespace qv::app {
namespace {

const platform::Clock& wallClock()
{
    static const platform::SystemClock clock;
    return clock;
}

QWidget* createClubBoard(const ScreenContext& context)
{
    WindowController& controller = context.controller;
    const std::string eventId = context.navigation.route.eventId.value_or(std::string());
    auto* scheduler = new ui::GuiScheduler(wallClock());
    auto* facade = new ClubBoardFacadeImpl(controller, ClubBoardFacadeImpl::coreRoundServices());
    auto* screen = new ui::board::ClubBoardScreen(*facade, wallClock(), *scheduler);
    scheduler->setParent(screen);
    facade->setParent(screen);

    auto show = [screen, &controller, eventId] {
        const auto& open = controller.openEvent();
        if (open.openEvent && open.openEvent->event.id != eventId)
            return; // another event is open; this board waits for its own
        screen->setSession(open);
    };
    QObject::connect(&controller, &WindowController::openEventChanged, screen, show);
    show();
    // Opening the board's event is a no-op when the window already has it open.
    controller.withCoordinator<int>(
        screen, [eventId](application::StartupCoordinator& coordinator) { coordinator.openEvent(eventId); return 0; },
        [](int) {});

    Navigator& navigator = context.navigator;
    QObject::connect(screen, &ui::board::ClubBoardScreen::returnHomeRequested, screen,
                     [&navigator] { navigator.navigate(QStringLiteral("/home")); });
    QObject::connect(screen, &ui::board::ClubBoardScreen::viewSummaryRequested, screen, [&navigator](const QString& id) {
        navigator.navigate(toQString(shell::eventPath(toStdString(id), "reports")));
    });
    return screen;
}

} // namespace

void registerClubBoardScreens(ScreenRegistry& registry)
{
    registry.add(shell::RouteId::ClubBoard, createClubBoard);
    // Until the recovery screens exist, a held night opens on its board, which says that the
    // night is held and why, and offers nothing that would move it on by itself.
    registry.add(shell::RouteId::EventRecovery, createClubBoard);
}

} // namespace qv::app
