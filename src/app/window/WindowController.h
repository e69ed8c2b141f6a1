#pragma once

#include "application/AppState.h"
#include "application/StartupCoordinator.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/DataLocation.h"
#include "platform/KeyValueStore.h"
#include "platform/ServiceCall.h"
#include "platform/ServiceLoop.h"
#include "services/auth/PinAttemptThrottle.h"
#include "shell/RoundSoundCue.h"
#include "shell/Routes.h"
#include "shell/StartupLog.h"
#include "shell/UiPreferences.h"
#include "window/ScreenRegistry.h"
#include "window/ServiceSession.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

namespace qv::application {
class StartupCoordinator;
}
namespace qv::ui {
class ApplicationShell;
class HelpController;
} // namespace qv::ui

namespace qv::app {

class DesktopHost;
class MainWindow;
class Navigator;
class RoundSound;

// One window of the program: its service thread, its sign-in session store, the start-up
// coordinator running on that thread, and on the GUI thread the copy of the application state
// that decides what the window shows (loading, fatal error, or the shell with the routed
// screen). The GUI thread never waits on the service thread, except briefly at close.
class WindowController final : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        platform::DataLocation location;
        QString startAddress = QStringLiteral("/");
        std::string buildId;
        std::string appVersion;
        // The technician's logging switches from the command line: a configuration (JSON) to
        // apply, or a reset to the defaults. Both are stored, so they last.
        std::optional<std::string> diagnosticsConfig;
        bool diagnosticsReset = false;
        // Makes the round sound's player (Qt Multimedia unless a test gives its own).
        std::function<std::unique_ptr<shell::SoundCue>()> makeSound;
        // Where console log lines go (standard error unless a test reads them).
        diagnostics::ConsoleSink::Output consoleOutput;
    };

    WindowController(MainWindow& window,
                     DesktopHost& host,
                     shell::StartupLog& startupLog,
                     Settings settings);
    ~WindowController() override;

    // Checks the platform, then starts on the service thread.
    void start();
    // Runs the clean-up of a window close (bounded by the database close limit). Idempotent.
    void shutdown();
    // Closes everything and starts again on the current address, keeping the sign-in session.
    void reload();

    [[nodiscard]] const application::AppState& state() const { return m_state; }
    // The open event as the window's event session last showed it.
    [[nodiscard]] const runtime::EventSessionState& openEvent() const { return m_openEvent; }
    [[nodiscard]] Navigator& navigator() { return *m_navigator; }
    [[nodiscard]] platform::ServiceLoop& serviceLoop() { return *m_serviceLoop; }
    // Runs work with the coordinator on the service thread; the answer comes back on the GUI
    // thread, unless `context` was destroyed meanwhile.
    template <typename R>
    void withCoordinator(QObject* context,
                         std::function<R(application::StartupCoordinator&)> work,
                         std::function<void(R)> done);
    // Runs a screen's call on the service thread with the signed-in user as actor. When the
    // services are not running or nobody is signed in, `done` gets AUTHENTICATION_REQUIRED with
    // `unavailable` (for example "User administration is unavailable.") and `work` never runs.
    template <typename R>
    void withSession(QObject* context,
                     const QString& unavailable,
                     std::function<Result<R>(ServiceSession&)> work,
                     std::function<void(Result<R>)> done);

    [[nodiscard]] DesktopHost& host() { return m_host; }
    // The round sound of this launch; exists from launch until shutdown.
    [[nodiscard]] RoundSound* roundSound() { return m_roundSound.get(); }

signals:
    // The open event changed (loaded, refreshed, closed).
    void openEventChanged();

private:
    void launch();
    void applyDiagnosticsOptions();
    void applyState(const application::AppState& state);
    void render();
    void showRoute(const shell::Navigation& navigation);
    QWidget* createScreen(const shell::Navigation& navigation);
    ScreenRegistry m_screens;
    QWidget* createLoginScreen();
    QWidget* createSetupScreen();
    bool usesClubBoardLayout(const shell::Navigation& navigation) const;
    // The open event when it is a timed club night (shown on the Club Board).
    std::optional<std::string> openTimedClubNight() const;
    void applyThemePreference();
    void leaveSettledRecovery();
    shell::GuardContext guardContext() const;
    void updateShellIdentity();

    MainWindow& m_window;
    DesktopHost& m_host;
    shell::StartupLog& m_startupLog;
    Settings m_settings;
    platform::SystemClock m_clock;
    platform::SteadyClock m_monotonic;
    platform::OpenSslCrypto m_crypto;
    std::unique_ptr<platform::JsonFilePreferences> m_preferences;
    std::unique_ptr<shell::UiPreferencesStore> m_uiPreferences;
    // Live as long as the window: survive Reload and "Retry startup", die with the process.
    platform::InMemoryKeyValueStore m_sessionStore;
    services::PinAttemptThrottle m_pinAttempts;
    std::unique_ptr<RoundSound> m_roundSound;
    std::unique_ptr<platform::ServiceLoop> m_serviceLoop;
    // Owned by the service thread: created, used and disposed there.
    std::unique_ptr<application::AppStateStore> m_stateStore;
    std::unique_ptr<application::OpenEventStore> m_openEventStore;
    std::unique_ptr<application::StartupCoordinator> m_coordinator;
    application::AppState m_state;
    runtime::EventSessionState m_openEvent;
    std::unique_ptr<Navigator> m_navigator;
    QPointer<ui::ApplicationShell> m_shell;
    ui::HelpController* m_help = nullptr;
    bool m_shutDown = false;
    bool m_retrying = false;
    std::uint64_t m_routeGeneration = 0;
};

template <typename R>
void WindowController::withCoordinator(QObject* context,
                                       std::function<R(application::StartupCoordinator&)> work,
                                       std::function<void(R)> done)
{
    callService<R>(
        *m_serviceLoop,
        context,
        [this, work = std::move(work)]() -> R { return work(*m_coordinator); },
        std::move(done));
}

template <typename R>
void WindowController::withSession(QObject* context,
                                   const QString& unavailable,
                                   std::function<Result<R>(ServiceSession&)> work,
                                   std::function<void(Result<R>)> done)
{
    callService<Result<R>>(
        *m_serviceLoop,
        context,
        [this, unavailable = unavailable.toStdString(), work = std::move(work)]() -> Result<R> {
            auto* services = m_coordinator ? m_coordinator->services() : nullptr;
            const auto state = m_stateStore ? m_stateStore->state() : application::AppState{};
            if (!services || !state.currentUser)
                return Error::of(ErrorCode::AUTHENTICATION_REQUIRED, unavailable);
            ServiceSession session{*services,
                                   state,
                                   state.currentUser->id,
                                   state.ownerOrganisation ? state.ownerOrganisation->id
                                                           : std::string(),
                                   m_coordinator->eventSession()};
            return work(session);
        },
        std::move(done));
}

} // namespace qv::app
