#include "screens/ClubBoardScreens.h"

#include "club-board/ClubBoardScreen.h"
#include "facades/ClubBoardFacadeImpl.h"
#include "navigation/Navigator.h"
#include "platform/QtConversions.h"
#include "shell/RoundSoundCue.h"
#include "sound/QtSoundCue.h"
#include "widgets/GuiScheduler.h"
#include "window/WindowController.h"

namespace qv::app {
namespace {

// The round sound of the window: it sounds when a round or a changeover starts, only in the
// window that controls the night. It belongs to the window, so it keeps listening while other
// screens are shown, once the board has been opened.
class RoundSound final : public QObject
{
public:
    explicit RoundSound(WindowController& controller)
        : QObject(&controller)
        , m_cue(m_sound)
    {
        setObjectName(QStringLiteral("roundSound"));
        m_sound.preload();
        connect(&controller, &WindowController::openEventChanged, this, [this, &controller] { update(controller); });
        update(controller);
    }

private:
    void update(WindowController& controller)
    {
        const auto& open = controller.openEvent();
        shell::RoundSoundInput input;
        if (open.openEvent) {
            input.eventId = open.openEvent->event.id;
            if (const auto& runtime = open.openEvent->runtime) {
                input.phase = std::string(domain::enumName(runtime->phase));
                input.roundNumber = runtime->roundNumber;
                input.roundStartedAt = runtime->roundStartedAt;
                input.playingEndsAt = runtime->playingEndsAt;
            }
        }
        input.controller = open.mode == runtime::ControlMode::CONTROLLER;
        m_cue.update(input);
    }

    QtSoundCue m_sound;
    shell::RoundSoundCue m_cue;
};

const platform::Clock& wallClock()
{
    static const platform::SystemClock clock;
    return clock;
}

QWidget* createClubBoard(const ScreenContext& context)
{
    WindowController& controller = context.controller;
    const std::string eventId = context.navigation.route.eventId.value_or(std::string());
    if (!controller.findChild<RoundSound*>(QStringLiteral("roundSound")))
        new RoundSound(controller);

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
