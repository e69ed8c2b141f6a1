/*
 * Runs the window from the platform check to its screens. start() checks the platform; launch()
 * creates the preferences, sound and service loop, then posts the creation of the stores and
 * coordinator to that loop. Their subscriptions send a copy of each new state to the GUI thread,
 * where applyState() stores and renders it. render() builds the shell when there is none, and
 * showRoute() fills it as the navigator moves. shutdown() takes down what launch() set up, on the
 * same thread, and reload() runs the two in turn.
 */
#include "window/WindowController.h"

#include "app/FatalErrorScreen.h"
#include "app/UnsupportedPlatformScreen.h"
#include "application/StartupCoordinator.h"
#include "auth/LoginScreen.h"
#include "diagnostics/DiagnosticsConfig.h"
#include "domain/EnumText.h"
#include "help/HelpController.h"
#include "host/DesktopHost.h"
#include "host/MainWindow.h"
#include "navigation/Navigator.h"
#include "platform/GuiDispatcher.h"
#include "platform/QtConversions.h"
#include "setup/SetupScreen.h"
#include "shell/ApplicationShell.h"
#include "shell/CapabilityCheck.h"
#include "shell/UiPreferences.h"
#include "sound/QtSoundCue.h"
#include "sound/RoundSound.h"
#include "widgets/Heading.h"
#include "widgets/PlainLabel.h"
#include "widgets/Theme.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::app {
namespace {

// The widget comes back without a parent, so the caller has to hand it to something that owns it.
// An empty text leaves out the body label.
QWidget* placeholderScreen(const QString& title,
                           const QString& text,
                           const QString& objectName = QStringLiteral("placeholderScreen"))
{
    auto* screen = new QWidget;
    screen->setObjectName(objectName);
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(new ui::Heading(title, 1));
    if (!text.isEmpty()) {
        auto* body = new ui::PlainLabel(text);
        body->setTextRole(ui::TextRole::Muted);
        layout->addWidget(body);
    }
    layout->addStretch(1);
    return screen;
}

QString roleName(domain::Role role)
{
    return toQString(domain::enumName(role));
}

} // namespace

// The navigator gets a function rather than a copy of the guards, so each time it asks, it sees
// the state of that moment.
WindowController::WindowController(MainWindow& window,
                                   DesktopHost& host,
                                   shell::StartupLog& startupLog,
                                   Settings settings)
    : m_window(window)
    , m_host(host)
    , m_startupLog(startupLog)
    , m_settings(std::move(settings))
    , m_navigator(std::make_unique<Navigator>([this] { return guardContext(); }))
{
    connect(m_navigator.get(), &Navigator::routeChanged, this, &WindowController::showRoute);
    registerAllScreens(m_screens);
    // The path is read when help asks for it, so help can follow the page that is shown.
    m_help = new ui::HelpController(
        m_window.centralWidget(), [this] { return m_navigator->current().location.path; }, this);
}

WindowController::~WindowController()
{
    shutdown();
}

// When a capability is missing, launch() isn't reached: no service loop is created and a later
// shutdown() returns at once.
void WindowController::start()
{
    const auto capabilities = shell::checkCapabilities(
        shell::nativeCapabilityProbes(m_settings.location.profileDirectory));
    // Recorded before the result is acted on, so the log holds the probe results whether or not
    // the platform is supported.
    auto checked = shell::StartupStep::of(
        "capabilities.checked", "capabilities", capabilities.supported ? "INFO" : "ERROR");
    checked.workerAvailable = capabilities.workerAvailable;
    checked.opfsAvailable = capabilities.opfsAvailable;
    checked.webLocksAvailable = capabilities.webLocksAvailable;
    checked.sharedArrayBufferAvailable = capabilities.sharedArrayBufferAvailable;
    m_startupLog.record(checked);
    if (!capabilities.supported) {
        auto failed = shell::StartupStep::of("startup.failed", "capabilities", "ERROR");
        failed.errorCode = "BROWSER_CAPABILITY_MISSING";
        m_startupLog.record(failed);
        QStringList missing;
        for (const auto& name : capabilities.missing)
            missing << toQString(name);
        m_window.setScreen(new ui::UnsupportedPlatformScreen(missing));
        return;
    }
    launch();
}

// Also the second half of reload(), so it must set everything up anew. The order matters: the
// preferences come before whatever reads them, and the loop before the options that point to it.
void WindowController::launch()
{
    // Without this, the shutdown() after a reload would return early and leave the new loop and
    // coordinator running.
    m_shutDown = false;
    m_window.setScreen(ui::createLoadingScreen());
    m_preferences = std::make_unique<platform::JsonFilePreferences>(
        m_settings.location.profileDirectory / "preferences.json");
    // Needs m_preferences, and comes before the coordinator is created, so that the services start
    // with the diagnostics settings already stored.
    applyDiagnosticsOptions();
    m_uiPreferences = std::make_unique<shell::UiPreferencesStore>(*m_preferences);
    applyThemePreference();
    // makeSound replaces the standard cue when it is set. The preference is asked for at every
    // update, so switching the sound on or off works without a relaunch.
    m_roundSound = std::make_unique<RoundSound>(
        m_settings.makeSound ? m_settings.makeSound() : std::make_unique<QtSoundCue>(),
        [this] { return m_uiPreferences && m_uiPreferences->preferences().soundEnabled; });
    m_serviceLoop = std::make_unique<platform::ServiceLoop>("quorvel-service", m_clock);

    application::StartupCoordinator::Options options;
    options.services.profileDirectory = m_settings.location.profileDirectory;
    // The services get plain pointers to members of this controller. Those members must outlive
    // the coordinator, and because launch() replaces m_preferences, a relaunch has to go through
    // shutdown() first.
    options.services.preferences = m_preferences.get();
    options.services.sessionStore = &m_sessionStore;
    options.services.pinAttempts = &m_pinAttempts;
    options.services.consoleOutput = m_settings.consoleOutput;
    options.services.startupLog = &m_startupLog;
    options.services.clock = &m_clock;
    options.services.monotonic = &m_monotonic;
    options.services.scheduler = m_serviceLoop.get();
    options.services.crypto = &m_crypto;
    auto* loop = m_serviceLoop.get();
    options.services.dispatcher = [loop](std::function<void()> job) { loop->post(std::move(job)); };
    // An event named in the path of the start address is handed to the coordinator from the
    // beginning. reload() relies on this when it stores the current address first.
    options.initialEventId = shell::initialEventIdFromPath(
        shell::Location::parse(toStdString(m_settings.startAddress)).path);
    options.buildId = m_settings.buildId;
    options.appVersion = m_settings.appVersion;

    // A job posted to the GUI can still be waiting when this controller is deleted. The pointer
    // then reads as null and the job does nothing.
    QPointer<WindowController> self(this);
    m_serviceLoop->post([this, self, options = std::move(options)]() mutable {
        // The stores and the coordinator are created on the loop's thread, and shutdown() destroys
        // them there too.
        m_stateStore = std::make_unique<application::AppStateStore>();
        m_openEventStore = std::make_unique<application::OpenEventStore>();
        // Each subscription copies the state into the job it posts, so the GUI thread never reads
        // memory that the service thread may be changing.
        m_openEventStore->subscribe([self](const runtime::EventSessionState& session) {
            postToGui([self, session] {
                if (!self)
                    return;
                // Stored first, because the calls below read m_openEvent. The sound needs its own
                // check: shutdown() drops it while such jobs may still be queued.
                self->m_openEvent = session;
                if (self->m_roundSound)
                    self->m_roundSound->update(session);
                self->updateShellIdentity();
                self->leaveSettledRecovery();
                emit self->openEventChanged();
            });
        });
        m_stateStore->subscribe([self](const application::AppState& state) {
            postToGui([self, state] {
                if (self)
                    self->applyState(state);
            });
        });
        // The options are moved out of the job, which is why the lambda is mutable; the job can
        // run only once.
        m_coordinator = std::make_unique<application::StartupCoordinator>(
            std::move(options), *m_stateStore, m_openEventStore.get());
        // Started last, after both subscriptions are in place, so no state published during
        // startup is missed.
        m_coordinator->start();
    });
}

void WindowController::applyDiagnosticsOptions()
{
    // The reset comes first. When both options are given, the stored configuration loaded below is
    // the one left after the removal, so old values don't find their way back.
    if (m_settings.diagnosticsReset)
        diagnostics::removeDiagnosticsConfig(m_preferences.get());
    if (!m_settings.diagnosticsConfig)
        return;
    // Exceptions are switched off here: text that isn't JSON gives a discarded value, and
    // parseDiagnosticsConfig is left to judge it.
    const Json value = Json::parse(*m_settings.diagnosticsConfig, nullptr, false);
    auto config = diagnostics::parseDiagnosticsConfig(
        value, diagnostics::loadDiagnosticsConfig(m_preferences.get()));
    // A refused configuration costs only a warning. The stored one stays as it was and the launch
    // goes on.
    if (config)
        diagnostics::storeDiagnosticsConfig(m_preferences.get(), *config);
    else
        qWarning("Quorvel: --diagnostics-config was refused: %s", config.error().message.c_str());
}

// Does nothing before the first launch and nothing the second time, so the destructor can call it
// after an earlier shutdown().
void WindowController::shutdown()
{
    if (m_shutDown || !m_serviceLoop)
        return;
    m_shutDown = true;
    m_roundSound.reset();
    try {
        m_serviceLoop->invoke([this] {
            // The coordinator goes before the stores, because it was given a reference to one and
            // a pointer to the other.
            m_coordinator.reset(); // disposes: closes the database within its limit
            m_stateStore.reset();
            m_openEventStore.reset();
            return 0;
        });
    } catch (const std::exception&) {
        // The loop already stopped; its thread released what it held.
    }
    // Reached even when the call above threw. The loop object itself stays until reload() or the
    // destructor releases it.
    m_serviceLoop->stop();
}

void WindowController::reload()
{
    // The address has to be saved before launch(), which reads the initial event from it. An empty
    // current address keeps the earlier start address.
    m_settings.startAddress = m_navigator->currentAddress().isEmpty()
                                  ? m_settings.startAddress
                                  : m_navigator->currentAddress();
    shutdown();
    m_serviceLoop.reset();
    // Clears the user, event and error of the former run, so they aren't taken for the new one
    // before its first state arrives.
    m_state = {};
    launch();
}

// The state is stored first because render() and the guards read the member, not the argument.
void WindowController::applyState(const application::AppState& state)
{
    m_state = state;
    render();
    leaveSettledRecovery();
}

// Depends on both the application state and the open event, which arrive in separate jobs and in
// no fixed order. Both jobs call it, and the move happens with whichever completes the conditions.
void WindowController::leaveSettledRecovery()
{
    // A timed club night whose recovery is settled goes back to its Club Board.
    const auto& current = m_navigator->current().route;
    // The open event must be the one in the route: with "a" in the address and "b" open, the
    // window stays. The check for an event id comes before the comparison, since two empty
    // optionals would count as equal.
    if (current.id != shell::RouteId::EventRecovery
        || m_state.bootstrapState != shell::BootstrapState::READY
        || m_openEvent.status != runtime::SessionStatus::READY || !current.eventId
        || openTimedClubNight() != current.eventId)
        return;
    m_navigator->replace(toQString(shell::clubBoardPath(*current.eventId)));
}

// Runs for every application state. Loading and fatal errors take over the whole window and return
// early; the remaining states share the shell, and the navigator's guards decide which page it
// shows.
void WindowController::render()
{
    using shell::BootstrapState;
    switch (m_state.bootstrapState) {
    case BootstrapState::INITIALIZING:
        // A loading screen that is already up is kept, so repeated states of this kind don't
        // rebuild it.
        if (!m_window.screen()
            || m_window.screen()->objectName() != QStringLiteral("loadingScreen"))
            m_window.setScreen(ui::createLoadingScreen());
        return;
    case BootstrapState::FATAL_ERROR: {
        const auto& fatal = m_state.fatalError;
        auto* screen = new ui::FatalErrorScreen(
            toQString(fatal ? fatal->message : std::string()),
            fatal && fatal->code ? std::optional<QString>(toQString(*fatal->code)) : std::nullopt);
        connect(screen, &ui::FatalErrorScreen::retryRequested, this, [this, screen] {
            // Every fatal state builds a new screen, so the flag belongs to the controller: a
            // fresh screen can't start a second retry while the first is unanswered.
            if (m_retrying)
                return; // one retry at a time
            m_retrying = true;
            screen->setRetrying(true);
            withCoordinator<int>(
                this,
                [](application::StartupCoordinator& coordinator) {
                    coordinator.retry();
                    return 0;
                },
                [this](int) { m_retrying = false; });
        });
        connect(screen, &ui::FatalErrorScreen::downloadReportRequested, this, [this] {
            m_host.save(m_startupLog.reportFileName(), m_startupLog.reportText());
        });
        // The shell is about to be replaced. Clearing the pointer keeps later calls away from it
        // and makes the next ordinary state build a new one.
        m_shell.clear();
        m_window.setScreen(screen);
        return;
    }
    case BootstrapState::SETUP_REQUIRED:
    case BootstrapState::AUTHENTICATION_REQUIRED:
    case BootstrapState::READY:
    case BootstrapState::EVENT_RECOVERY_REQUIRED:
        break;
    }
    const bool fresh = !m_shell;
    if (fresh) {
        // The build is named only when it differs: version "1.2" with build "1.2" gives "Quorvel
        // 1.2", while build "abc" gives "Quorvel 1.2 · build abc".
        QString caption = tr("Quorvel %1").arg(toQString(m_settings.appVersion));
        if (m_settings.buildId != m_settings.appVersion)
            caption += tr(" · build %1").arg(toQString(m_settings.buildId));
        auto* shell = new ui::ApplicationShell(caption);
        connect(shell,
                &ui::ApplicationShell::navigateRequested,
                m_navigator.get(),
                &Navigator::navigate);
        connect(shell, &ui::ApplicationShell::helpRequested, m_help, &ui::HelpController::open);
        connect(shell, &ui::ApplicationShell::logoutRequested, this, [this] {
            withCoordinator<int>(
                this,
                [](application::StartupCoordinator& coordinator) {
                    coordinator.logout();
                    return 0;
                },
                [this](int) { m_navigator->navigate(QStringLiteral("/login")); });
        });
        // Set before the signal is connected, so restoring the saved value doesn't write it back
        // to the preferences.
        shell->setNavigationCollapsed(m_uiPreferences->preferences().navigationCollapsed);
        connect(shell,
                &ui::ApplicationShell::navigationCollapsedChanged,
                this,
                [this](bool collapsed) { m_uiPreferences->setNavigationCollapsed(collapsed); });
        // Must be set before the calls below, because updateShellIdentity() and showRoute() return
        // early without a shell.
        m_shell = shell;
        m_window.setScreen(shell);
    }
    updateShellIdentity();
    // A new shell has no page yet and needs a route at once. After a fatal error the address the
    // user was on is kept; with no address, or at "/", the start address is used. An existing
    // shell only has its route checked again, as the new state may have changed the guards.
    if (fresh)
        m_navigator->replace(m_navigator->currentAddress().isEmpty()
                                     || m_navigator->current().location.path == "/"
                                 ? m_settings.startAddress
                                 : m_navigator->currentAddress());
    else
        m_navigator->scheduleReevaluation();
}

// Builds the identity and the navigation targets from scratch out of the current state, so a value
// that has gone, such as the user after a logout, disappears without being cleared by hand.
void WindowController::updateShellIdentity()
{
    if (!m_shell)
        return;
    ui::ApplicationShell::Identity identity;
    if (m_state.ownerOrganisation)
        identity.organisationName = toQString(m_state.ownerOrganisation->name);
    if (m_state.currentUser) {
        identity.userFirstName = toQString(m_state.currentUser->firstName);
        identity.userFullName = toQString(m_state.currentUser->displayName());
        identity.role = roleName(m_state.currentUser->role);
        identity.signedIn = true;
    }
    // The open event and the active event id come from different stores and can disagree for a
    // moment. The name is shown only while they match.
    if (m_openEvent.openEvent && m_state.activeEventId == m_openEvent.openEvent->event.id)
        identity.eventName = toQString(m_openEvent.openEvent->event.name);
    if (m_state.controllerMode)
        identity.controllerMode = m_state.controllerMode == application::ControllerMode::CONTROLLER
                                      ? QStringLiteral("CONTROLLER")
                                      : QStringLiteral("OBSERVER");
    m_shell->setIdentity(identity);
    ui::ApplicationShell::NavigationTargets targets;
    targets.admin = m_state.currentUser && m_state.currentUser->role == domain::Role::ADMIN;
    targets.currentPath = toQString(m_navigator->current().location.path);
    const auto guards = guardContext();
    // Inside this check the active id is known to be set, so the comparison below can't be true
    // merely because both sides are empty.
    if (m_state.activeEventId) {
        targets.currentEventIsClubBoard = openTimedClubNight() == m_state.activeEventId;
        // A held event is shown on its recovery route, so its entry leads there.
        targets.currentEventPath =
            toQString(guards.recoveryEventId ? shell::recoveryPath(*guards.recoveryEventId)
                      : targets.currentEventIsClubBoard
                          ? shell::clubBoardPath(*m_state.activeEventId)
                          : shell::eventPath(*m_state.activeEventId, "overview"));
    }
    // A page is reachable when resolving its path under the guards leads back to the same path;
    // one that is redirected, say to "/login", is not. The guards are captured by copy, since the
    // shell keeps the function after this call returns.
    targets.reachable = [guards](const QString& path) {
        const std::string wanted = toStdString(path);
        return shell::resolveNavigation(shell::Location::parse(wanted), guards).location.path
               == wanted;
    };
    if (guards.recoveryEventId)
        targets.unreachableHint = tr("The Event is held. Recover it or end it on its board to open "
                                     "these pages; Data stays open.");
    m_shell->setNavigationTargets(targets);
}

// Reduces the state to what the route guards need. The recovery id is set only while recovery is
// required, and an inactive user is passed on with that flag rather than left out.
shell::GuardContext WindowController::guardContext() const
{
    shell::GuardContext context;
    context.state = m_state.bootstrapState;
    if (m_state.bootstrapState == shell::BootstrapState::EVENT_RECOVERY_REQUIRED)
        context.recoveryEventId = m_state.activeEventId;
    if (m_state.currentUser)
        context.currentUser =
            shell::GuardContext::User{m_state.currentUser->id,
                                      m_state.currentUser->role == domain::Role::ADMIN,
                                      m_state.currentUser->active};
    return context;
}

void WindowController::showRoute(const shell::Navigation& navigation)
{
    // A route that changes before the shell exists is dropped here; render() calls replace() once
    // it has built the shell.
    if (!m_shell)
        return;
    m_shell->setClubBoardLayout(usesClubBoardLayout(navigation));
    // Screens are built on demand, on the next turn of the event loop; meanwhile the main area
    // says so.
    m_shell->setScreen(
        placeholderScreen(tr("Loading page"), QString(), QStringLiteral("loadingPage")));
    updateShellIdentity();
    // Every route change takes a new number, and only the newest gets its screen. If changes 5 and
    // 6 come in one turn, the timer of 5 finds 6 and gives up. The navigation is copied because
    // the signal's argument may be gone by then.
    const auto generation = ++m_routeGeneration;
    QTimer::singleShot(0, this, [this, generation, navigation] {
        if (generation != m_routeGeneration || !m_shell)
            return;
        m_shell->setScreen(createScreen(navigation));
        updateShellIdentity();
    });
}

// Decided from the route and the open event, because showRoute() sets the layout before the screen
// exists.
bool WindowController::usesClubBoardLayout(const shell::Navigation& navigation) const
{
    if (navigation.route.id == shell::RouteId::ClubBoard)
        return true;
    // A timed club night's recovery is shown on its compact board.
    return navigation.route.id == shell::RouteId::EventRecovery
           && openTimedClubNight() == navigation.route.eventId;
}

// The id of the open event if it is a club night in timer mode, otherwise nothing. Callers compare
// it with an id, which answers in one step whether there is such a night and whether it is the one
// they mean.
std::optional<std::string> WindowController::openTimedClubNight() const
{
    const auto& open = m_openEvent.openEvent;
    if (!open || !open->isClubNight() || open->event.mode != domain::EventMode::TIMER_BASED)
        return std::nullopt;
    return open->event.id;
}

void WindowController::applyThemePreference()
{
    // "system" keeps the platform's look, which the application already has.
    const auto& theme = m_uiPreferences->preferences().themePreference;
    // "dark" gives the dark theme, and any value other than "dark" and "system" gives the light
    // one.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        application && theme != "system")
        ui::theme::apply(*application,
                         theme == "dark" ? ui::ThemeVariant::Dark : ui::ThemeVariant::Light);
}

// The four routes handled first never reach the registry, so a factory registered for one of them
// would not be called.
QWidget* WindowController::createScreen(const shell::Navigation& navigation)
{
    using shell::RouteId;
    const RouteId id = navigation.route.id;
    if (id == RouteId::Setup)
        return createSetupScreen();
    if (id == RouteId::Login)
        return createLoginScreen();
    if (id == RouteId::Root)
        return placeholderScreen(tr("Quorvel"), QString());
    if (id == RouteId::NotFound)
        return placeholderScreen(tr("Page not found"), QString(), QStringLiteral("notFoundScreen"));
    // A local that holds only references. A factory must copy whatever it needs after it returns.
    const ScreenContext context{*this, *m_navigator, m_host, navigation, m_state};
    // Null means no area registered the route, or its factory made no screen; both end at the
    // placeholder below.
    if (QWidget* screen = m_screens.create(context))
        return screen;
    return placeholderScreen(tr("Not available yet"),
                             tr("This page is not part of this version of Quorvel."));
}

QWidget* WindowController::createSetupScreen()
{
    auto* screen = new ui::SetupScreen;
    connect(screen,
            &ui::SetupScreen::setupRequested,
            this,
            [this, screen](const ui::SetupScreen::Submission& form) {
                services::SetupInput input;
                input.name = toStdString(form.organisationName);
                // Any text other than "TENNIS" becomes badminton.
                input.sport = form.sport == QStringLiteral("TENNIS") ? domain::Sport::TENNIS
                                                                     : domain::Sport::BADMINTON;
                input.defaultEventFeeMinor = form.defaultEventFeeMinor;
                input.admin.firstName = toStdString(form.adminFirstName);
                input.admin.lastName = toStdString(form.adminLastName);
                // An email or phone that was not given stays absent instead of becoming an empty
                // text.
                if (form.adminEmail)
                    input.admin.email = toStdString(*form.adminEmail);
                if (form.adminPhone)
                    input.admin.phone = toStdString(*form.adminPhone);
                input.admin.gender =
                    domain::enumFromName<domain::Gender>(toStdString(form.adminGender))
                        .value_or(domain::Gender::UNSPECIFIED);
                input.admin.pin = toStdString(form.pin);
                screen->setBusy(true);
                // The input is copied into the job, so the service thread doesn't touch the form.
                // The screen is passed as the receiver, since the answer uses it through a plain
                // pointer.
                withCoordinator<Result<domain::Organisation>>(
                    screen,
                    [input](application::StartupCoordinator& coordinator) {
                        return coordinator.setup(input);
                    },
                    [this, screen](Result<domain::Organisation> result) {
                        // Lifted before the result is looked at, so the form can be sent again
                        // after an error.
                        screen->setBusy(false);
                        if (!result) {
                            screen->showError(toQString(result.error().message));
                            return;
                        }
                        screen->clear();
                        // The guards are read when the answer arrives, not when the form was sent,
                        // so the path follows the state at that time.
                        m_navigator->replace(toQString(shell::afterSetupPath(guardContext())));
                    });
            });
    return screen;
}

// The form is returned at once, and its users are filled in when the service thread answers. If
// that fails, the error appears on the form and the user list is not set.
QWidget* WindowController::createLoginScreen()
{
    auto* screen = new ui::LoginScreen;
    withCoordinator<Result<application::StartupCoordinator::SignInChoices>>(
        screen,
        [](application::StartupCoordinator& coordinator) { return coordinator.signInChoices(); },
        [screen](Result<application::StartupCoordinator::SignInChoices> choices) {
            if (!choices) {
                screen->showError(toQString(choices.error().message));
                return;
            }
            std::vector<ui::LoginScreen::UserChoice> users;
            for (const auto& user : choices->users)
                users.push_back({toQString(user.id), toQString(user.displayName())});
            // With nobody to preselect, the id passed is an empty text.
            screen->setUsers(users, toQString(choices->preselectedUserId.value_or("")));
        });
    connect(screen,
            &ui::LoginScreen::loginRequested,
            this,
            [this, screen](const QString& userId, const QString& pin) {
                screen->setBusy(true);
                // Once the user is signed in the guards move this window off "/login", and the
                // screen goes, before the answer arrives: the answer belongs to the window, and the
                // address to return to is read now.
                const auto redirect = m_navigator->current().location.parameter("redirect");
                QPointer<ui::LoginScreen> form(screen);
                // The id and PIN are converted to standard strings here, so the job carries its
                // own copies to the service thread.
                withCoordinator<Result<domain::User>>(
                    this,
                    [userId = toStdString(userId),
                     pin = toStdString(pin)](application::StartupCoordinator& coordinator) {
                        return coordinator.login(userId, pin);
                    },
                    [this, form, redirect](Result<domain::User> user) {
                        if (form)
                            form->setBusy(false);
                        // A refused login leaves the address unchanged; the message is shown only
                        // if the form still exists.
                        if (!user) {
                            if (form)
                                form->showError(toQString(user.error().message));
                            return;
                        }
                        if (form)
                            form->clear();
                        // Kept outside the checks for the form, because the window has to move on
                        // even when the form is already gone.
                        m_navigator->replace(
                            toQString(shell::afterSignInPath(guardContext(), redirect)));
                    });
            });
    return screen;
}

} // namespace qv::app
