/*
 * Builds the Club Board for an event and the recovery route, which ends up showing either that
 * same board or a recovery screen. Both builders follow one pattern: they connect to
 * openEventChanged, call their show function once for what is already open, and then ask the
 * coordinator to open the event named by the route. The facades are owned by the widget they serve
 * or by its host, while the controller and navigator are only referred to and must outlive these
 * widgets.
 */
#include "screens/ClubBoardScreens.h"

#include "club-board/ClubBoardScreen.h"
#include "facades/ClubBoardFacadeImpl.h"
#include "facades/LifecycleFacadeImpl.h"
#include "facades/ProposalEditingFacadeImpl.h"
#include "navigation/Navigator.h"
#include "platform/QtConversions.h"
#include "recovery/BoardRecoveryControls.h"
#include "recovery/EventRecoveryScreen.h"
#include "widgets/GuiScheduler.h"
#include "window/WindowController.h"

#include <QVBoxLayout>

namespace qv::app {
namespace {

// One clock serves the boards and recovery screens; being static, it outlives the widgets that are
// given a reference to it.
const platform::Clock& wallClock()
{
    static const platform::SystemClock clock;
    return clock;
}

QWidget* createClubBoard(const ScreenContext& context)
{
    WindowController& controller = context.controller;
    const std::string eventId = context.navigation.route.eventId.value_or(std::string());
    // Scheduler and facade must exist before the screen, whose constructor takes both, so they get
    // their parent afterwards. The lifecycle and editing facades come later and take the screen as
    // parent at once.
    auto* scheduler = new ui::GuiScheduler(wallClock());
    auto* facade = new ClubBoardFacadeImpl(controller, ClubBoardFacadeImpl::coreRoundServices());
    auto* screen = new ui::board::ClubBoardScreen(*facade, wallClock(), *scheduler);
    scheduler->setParent(screen);
    facade->setParent(screen);
    auto* lifecycle = new LifecycleFacadeImpl(controller, screen);
    Navigator* navigation = &context.navigator;
    ui::recovery::BoardRecoveryHooks hooks;
    hooks.restoreBackup = [navigation] { navigation->navigate(QStringLiteral("/admin/data")); };
    hooks.inspectDiagnostics = [navigation] {
        navigation->navigate(QStringLiteral("/diagnostics"));
    };
    screen->setLifecycle(*lifecycle, hooks);
    auto* editing = new ProposalEditingFacadeImpl(controller, screen);
    // The role stays empty when nobody is signed in.
    const auto& user = controller.state().currentUser;
    screen->setEditing(*editing, user ? std::optional(user->role) : std::nullopt);

    auto show = [screen, &controller, eventId] {
        const auto& open = controller.openEvent();
        // With no event open the session is still passed on, so the board gets the empty state;
        // only a different event is held back.
        if (open.openEvent && open.openEvent->event.id != eventId)
            return; // another event is open; this board waits for its own
        screen->setSession(open);
    };
    QObject::connect(&controller, &WindowController::openEventChanged, screen, show);
    // Covers an event that was already open before the connection was made.
    show();
    // Opening the board's event is a no-op when the window already has it open.
    controller.withCoordinator<int>(
        screen,
        [eventId](application::StartupCoordinator& coordinator) {
            coordinator.openEvent(eventId);
            return 0;
        },
        [](int) {});

    Navigator& navigator = context.navigator;
    QObject::connect(screen,
                     &ui::board::ClubBoardScreen::returnHomeRequested,
                     screen,
                     [&navigator] { navigator.navigate(QStringLiteral("/home")); });
    QObject::connect(screen,
                     &ui::board::ClubBoardScreen::viewSummaryRequested,
                     screen,
                     [&navigator](const QString& id) {
                         navigator.navigate(
                             toQString(shell::eventPath(toStdString(id), "reports")));
                     });
    return screen;
}

// The event's recovery route: a timed club night recovers on its own Club Board (Continue
// Event, Event Status & Controls); any other event gets the recovery screen. Which one is known
// once the event is open, so the route decides when the open event first arrives.
QWidget* createEventRecovery(const ScreenContext& context)
{
    WindowController& controller = context.controller;
    const std::string eventId = context.navigation.route.eventId.value_or(std::string());
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("eventRecoveryRoute"));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* waiting = new ui::recovery::EventRecoveryScreen(
        *new LifecycleFacadeImpl(controller, host), wallClock(), host);
    layout->addWidget(waiting);
    Navigator& navigator = context.navigator;
    QObject::connect(waiting,
                     &ui::recovery::EventRecoveryScreen::restoreRequested,
                     host,
                     [&navigator] { navigator.navigate(QStringLiteral("/admin/data")); });
    QObject::connect(waiting,
                     &ui::recovery::EventRecoveryScreen::diagnosticsRequested,
                     host,
                     [&navigator] { navigator.navigate(QStringLiteral("/diagnostics")); });
    QObject::connect(
        waiting, &ui::recovery::EventRecoveryScreen::refreshRequested, host, [&controller, host] {
            controller.withCoordinator<int>(
                host,
                [](application::StartupCoordinator& coordinator) {
                    // The coordinator may have no event session, in which case the refresh does
                    // nothing.
                    if (auto* session = coordinator.eventSession())
                        session->refresh();
                    return 0;
                },
                [](int) {});
        });
    // Copies what the context refers to: the route's context does not outlive this call.
    const shell::Navigation navigation = context.navigation;
    const application::AppState state = context.state;
    auto show = [host, waiting, &controller, eventId, navigation, state, &navigator]() mutable {
        const auto& open = controller.openEvent();
        // With nothing open, or another event, the recovery screen gets an empty session instead
        // of foreign data.
        if (!open.openEvent || open.openEvent->event.id != eventId) {
            waiting->setSession({}, QString());
            return;
        }
        const auto& event = *open.openEvent;
        // A club night without a configured timer does not qualify and goes on to the recovery
        // screen below.
        if (event.isClubNight() && event.event.configuration.timer) {
            // This function runs again at each openEventChanged, so the lookup keeps a second
            // board from being added. The widget tree holds the answer because the connected copy
            // of the lambda and the local one share no variables of their own.
            if (host->findChild<ui::board::ClubBoardScreen*>())
                return;
            // Hidden rather than deleted, because this function and the connections above keep
            // using the pointer.
            waiting->hide();
            // The context refers to the lambda's own copies of navigation and state, which last
            // for the whole call. createClubBoard() keeps the controller, the navigator and a
            // copied event id, but not the context itself.
            ScreenContext boardContext{controller, navigator, controller.host(), navigation, state};
            // Adding to the layout also makes host the board's parent, which is what lets
            // findChild() find it next time.
            host->layout()->addWidget(createClubBoard(boardContext));
            return;
        }
        const auto& error = controller.state().recoveryError;
        waiting->setSession(open, error ? QString::fromStdString(error->message) : QString());
    };
    QObject::connect(&controller, &WindowController::openEventChanged, host, show);
    show();
    controller.withCoordinator<int>(
        host,
        [eventId](application::StartupCoordinator& coordinator) {
            coordinator.openEvent(eventId);
            return 0;
        },
        [](int) {});
    return host;
}

} // namespace

void registerClubBoardScreens(ScreenRegistry& registry)
{
    registry.add(shell::RouteId::ClubBoard, createClubBoard);
    registry.add(shell::RouteId::EventRecovery, createEventRecovery);
}

} // namespace qv::app
