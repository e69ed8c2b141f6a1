/*
 * Runs a window's start as one sequence: create the services, open the storage, find the owner
 * organisation, build the event session and the sign-in controller, restore the sign-in, then open
 * the running event. Each stage that ends the sequence writes its result to the shared state
 * store, so start and retry report through bootstrapState and return nothing. A restored sign-in,
 * a login and a setup that signs in all end in settleRunningEvent. The sign-in controller, timer
 * driver and session are built from the services, so tearDown releases them before the services.
 * m_generation ties a fault callback to the start that built it.
 */
#include "StartupCoordinator.h"

#include "persistence/StartupFailure.h"
#include "persistence/schema/Migrations.h"
#include "runtime/EventReader.h"
#include "runtime/recovery/EventRecovery.h"
#include "services/auth/SignInSession.h"

namespace qv::application {
StartupCoordinator::StartupCoordinator(Options options,
                                       AppStateStore& state,
                                       OpenEventStore* openEvent)
    : m_options(std::move(options))
    , m_state(state)
    , m_openEvent(openEvent)
{}

StartupCoordinator::~StartupCoordinator()
{
    // A destructor has nobody to hand the failures to. After an explicit dispose this call does
    // nothing.
    [[maybe_unused]] auto disposed = dispose();
}

void StartupCoordinator::start()
{
    if (m_disposed)
        return;
    // Raised before bootstrap, because the fault callback built there captures the new number.
    ++m_generation;
    m_state.resetForBootstrap();
    // The other outcomes have already put their own state in the store, so only a signed-in user
    // leaves something to do.
    if (bootstrap() == Outcome::SignedIn)
        settleRunningEvent();
}

void StartupCoordinator::retry()
{
    if (m_disposed)
        return;
    // Tear-down failures do not stop a retry, unlike restartOnReplacedData, which ends on them
    // with the fatal-error state.
    [[maybe_unused]] auto ignored = tearDown();
    start();
}

Result<void> StartupCoordinator::dispose()
{
    if (m_disposed)
        return success();
    // Set before the tear-down, so that a fault or a database replacement reported meanwhile is
    // ignored. It also means a second call answers success even when the first one returned
    // failures.
    m_disposed = true;
    return tearDown();
}

StartupCoordinator::Outcome StartupCoordinator::bootstrap()
{
    auto created = ApplicationServices::create(m_options.services);
    if (!created) {
        fail(created.error());
        return Outcome::Fatal;
    }
    // Kept before the storage is opened: if a later step fails, the next tearDown still finds the
    // services and disposes of them.
    m_services = std::move(*created);
    auto& logger = m_services->logger();
    logger.log({diagnostics::LogLevel::INFO,
                "build",
                "build.info",
                m_services->environment().newOperation(),
                [&] {
                    return Json{{"appVersion", m_options.appVersion},
                                {"environment", "production"},
                                {"schemaVersion", persistence::schema::kCurrentSchemaVersion},
                                {"buildId", m_options.buildId}};
                }});
    // Another window that restores a backup replaces the database under us: start again.
    m_unsubscribeReset = m_services->databaseReset().subscribe(
        [this](const persistence::DatabaseResetMessage&) { onDatabaseReplaced(); });

    if (auto opened = m_services->storage().open(); !opened) {
        fail(opened.error());
        return Outcome::Fatal;
    }
    // The answer changes nothing here; the start goes on whether or not the request was granted.
    [[maybe_unused]] const bool persistent = m_services->requestPersistentStorage();
    auto& persistence = m_services->persistence();
    auto ownerId = persistence.organisations.getOwnerOrganisationId();
    if (!ownerId) {
        fail(ownerId.error());
        return Outcome::Fatal;
    }
    // There are two layers to tell apart: a failed Result means the read went wrong and is fatal,
    // while an empty optional means no owner exists yet, which is the first run. Hence the double
    // dereference below.
    if (!ownerId->has_value()) {
        m_state.update(
            [](AppState& state) { state.bootstrapState = shell::BootstrapState::SETUP_REQUIRED; });
        recordReady();
        return Outcome::SetupRequired;
    }
    auto owner = persistence.organisations.findById(**ownerId);
    if (!owner) {
        fail(owner.error());
        return Outcome::Fatal;
    }
    // An owner id that leads to no organisation is fatal and not taken for a first run, which only
    // a missing id stands for.
    if (!owner->has_value()) {
        fail(Error::of(ErrorCode::UNEXPECTED_FAILURE, "Owner organisation reference is invalid"));
        return Outcome::Fatal;
    }
    const domain::Organisation organisation = **owner;
    m_state.update([&](AppState& state) { state.ownerOrganisation = organisation; });
    // Both must exist before a user counts as signed in, because settleRunningEvent uses the event
    // session without checking it.
    buildEventSession();
    buildSignInController(organisation);

    auto user = m_signIn->restoreSession();
    if (!user) {
        fail(user.error());
        return Outcome::Fatal;
    }
    recordReady();
    if (!user->has_value()) {
        m_state.update([](AppState& state) {
            state.bootstrapState = shell::BootstrapState::AUTHENTICATION_REQUIRED;
        });
        return Outcome::AuthenticationRequired;
    }
    // READY waits until the running event is settled.
    m_state.update([&](AppState& state) { state.currentUser = **user; });
    return Outcome::SignedIn;
}

// Called for first-run setup, for required sign-in and for a restored user, so "startup.ready"
// means that bootstrap ended without a fatal error. The running event is settled afterwards and
// can still need recovery.
void StartupCoordinator::recordReady()
{
    if (auto* log = m_options.services.startupLog)
        log->record(shell::StartupStep::of("startup.ready", "startup"));
    m_services->logger().log({diagnostics::LogLevel::INFO, "app", "app.started", {}, {}});
}

// Reports a bootstrap error twice: with its technical cause in the startup log, if there is one,
// and with a user message in the state. An error that startupFailureFromError does not recognise
// gets a fixed message without a code; STARTUP_FAILED then appears in the log only.
void StartupCoordinator::fail(const Error& error)
{
    FatalError fatal;
    auto* log = m_options.services.startupLog;
    if (auto failure = persistence::startupFailureFromError(error)) {
        if (log) {
            auto step = shell::StartupStep::of("startup.failed", failure->stage, "ERROR");
            step.errorCode = std::string(errorCodeName(failure->code));
            step.errorName = failure->technicalCause;
            log->record(step);
        }
        fatal = {failure->userMessage, std::string(errorCodeName(failure->code))};
    } else {
        if (log) {
            auto step = shell::StartupStep::of("startup.failed", "startup", "ERROR");
            step.errorCode = "STARTUP_FAILED";
            log->record(step);
        }
        fatal = {"Application startup failed.", std::nullopt};
    }
    // Error and state change in one update, so no listener sees FATAL_ERROR without its message.
    m_state.update([&](AppState& state) {
        state.fatalError = fatal;
        state.bootstrapState = shell::BootstrapState::FATAL_ERROR;
    });
}

void StartupCoordinator::failAtRuntime(const Error& error, std::uint64_t generation)
{
    // A session built in generation 2 that reports a fault after the next start has made it 3 is
    // ignored, so it cannot put the new start on the error screen.
    if (m_disposed || generation != m_generation)
        return;
    if (auto* log = m_options.services.startupLog) {
        auto step = shell::StartupStep::of("startup.failed", "runtime", "ERROR");
        step.errorCode = "STARTUP_FAILED";
        step.errorName = std::string(error.codeName());
        log->record(step);
    }
    m_state.update([](AppState& state) {
        state.fatalError = FatalError{"Application startup failed.", std::nullopt};
        state.bootstrapState = shell::BootstrapState::FATAL_ERROR;
    });
}

void StartupCoordinator::buildSignInController(const domain::Organisation& owner)
{
    services::SignInHooks hooks;
    // Sets the user but not bootstrapState: the callers of login on the controller go on to
    // settleRunningEvent, which decides between ready and recovery.
    hooks.signedIn = [this](const domain::User& user) {
        m_state.update([&](AppState& state) { state.currentUser = user; });
    };
    hooks.closeEventSession = [this]() -> Result<void> {
        // The driver stops first, so that it is not left running for a session that is being
        // closed. It is null in a window without a scheduler.
        if (m_timerDriver)
            m_timerDriver->stop();
        if (m_eventSession)
            m_eventSession->close();
        return success();
    };
    hooks.signedOut = [this] {
        m_state.update([](AppState& state) {
            state.currentUser.reset();
            state.activeEventId.reset();
            state.controllerMode.reset();
            state.recoveryError.reset();
        });
    };
    m_signIn = std::make_unique<services::SignInController>(m_services->environment(),
                                                            m_services->authentication(),
                                                            owner.id,
                                                            m_services->sessionStore(),
                                                            &m_services->preferences(),
                                                            std::move(hooks));
}

void StartupCoordinator::buildEventSession()
{
    runtime::EventSession::Hooks hooks;
    hooks.changed = [this](const runtime::EventSessionState& session) {
        onSessionChanged(session);
    };
    // The pick hook goes through m_progression when it is called, so m_progression is created
    // below before the session that can ask for a recovery.
    hooks.recover = [this](const std::string& eventId) {
        // A pick whose time passed while the night was closed is made before it is judged.
        auto pick = [this](const std::string& id) -> Result<void> {
            auto picked = m_progression->autoPick().run(id);
            if (!picked)
                return picked.error();
            return success();
        };
        return runtime::EventRecovery(m_services->environment(), pick).recover(eventId);
    };
    // An existing driver goes first, because its hooks use the progression and the session that
    // the next statements replace.
    m_timerDriver.reset();
    m_progression = std::make_unique<runtime::TimerProgression>(
        m_services->environment(), m_services->matchingExecutor(), m_services->eventController());
    m_eventSession = std::make_unique<runtime::EventSession>(m_services->environment(),
                                                             m_services->eventController(),
                                                             m_services->changes(),
                                                             std::move(hooks));
    // The generation is copied when the callback is built. Reading m_generation inside the
    // callback would always match and let stale faults through.
    m_eventSession->onFault([this, generation = m_generation](const Error& error) {
        failAtRuntime(error, generation);
    });
    buildTimerDriver();
}

void StartupCoordinator::buildTimerDriver()
{
    // Without a scheduler m_timerDriver stays null, which is why its users in this class check it
    // first.
    auto* scheduler = m_options.services.scheduler;
    if (scheduler == nullptr)
        return;
    runtime::TimerDriver::Hooks hooks;
    hooks.session = [this]() -> const runtime::EventSessionState& {
        return m_eventSession->state();
    };
    hooks.step = [this](const std::string& eventId,
                        bool allowStart,
                        int retry) -> Result<std::optional<runtime::ProgressionStep>> {
        // The advance runs inside runMutation for this event and not on its own. The return type
        // keeps an error apart from a success that carries no step.
        auto outcome = m_services->eventController().runMutation<runtime::ProgressionOutcome>(
            eventId, [&] { return m_progression->advance(eventId, allowStart, retry); });
        if (!outcome)
            return outcome.error();
        return outcome->step();
    };
    hooks.reload = [this] { m_eventSession->refresh(); };
    hooks.showFailure = [this](const std::string& message) {
        m_eventSession->showRefreshError(message);
    };
    m_timerDriver = std::make_unique<runtime::TimerDriver>(
        *scheduler, m_services->environment().clock, m_services->logger(), std::move(hooks));
}

// Passes a session change on in a fixed order: first the timer driver, then the open-event store,
// then the application state.
void StartupCoordinator::onSessionChanged(const runtime::EventSessionState& session)
{
    if (m_timerDriver) {
        // The driver follows the open event: it arms only for a loaded night this window controls.
        if (session.status == runtime::SessionStatus::IDLE)
            m_timerDriver->stop();
        else
            m_timerDriver->start();
    }
    if (m_openEvent)
        m_openEvent->update([&](runtime::EventSessionState& open) { open = session; });
    m_state.update([&](AppState& state) {
        if (session.mode)
            state.controllerMode = *session.mode == runtime::ControlMode::CONTROLLER
                                       ? ControllerMode::CONTROLLER
                                       : ControllerMode::OBSERVER;
        else
            state.controllerMode.reset();
        using shell::BootstrapState;
        // Session changes may raise the recovery screen only once the start is settled. If the
        // event opened during start reports RECOVERY_REQUIRED, nothing changes here, and
        // settleRunningEvent sets the state after open returns.
        const bool settled = state.bootstrapState == BootstrapState::READY
                             || state.bootstrapState == BootstrapState::EVENT_RECOVERY_REQUIRED;
        // A ready session names the active event in any state, but lifts the window to READY only
        // from recovery. During start, sign-in or a fatal error bootstrapState stays as it is.
        if (session.status == runtime::SessionStatus::READY) {
            state.activeEventId = m_eventSession->eventId();
            if (state.bootstrapState == BootstrapState::EVENT_RECOVERY_REQUIRED)
                state.bootstrapState = BootstrapState::READY;
        } else if (session.status == runtime::SessionStatus::RECOVERY_REQUIRED && settled) {
            state.activeEventId = m_eventSession->eventId();
            state.bootstrapState = BootstrapState::EVENT_RECOVERY_REQUIRED;
        }
    });
}

void StartupCoordinator::openEvent(const std::string& eventId)
{
    // Before the owner organisation is known there is no session, and the request is dropped
    // without an error.
    if (m_eventSession)
        m_eventSession->open(eventId);
}

// Needs a built event session and a signed-in user. It ends in READY or EVENT_RECOVERY_REQUIRED,
// unless a fault while opening has already made the state fatal.
void StartupCoordinator::settleRunningEvent()
{
    runtime::EventReader reader(m_services->environment());
    // An event from the start address wins and skips the search. As it stays in the options, each
    // later sign-in opens it again.
    std::optional<std::string> eventId = m_options.initialEventId;
    if (!eventId) {
        // A failed search is not fatal: the error goes to recoveryError and the window asks for
        // recovery.
        auto running = reader.findRunningEvent();
        if (!running) {
            const Error error = running.error();
            m_state.update([&](AppState& state) {
                state.recoveryError = error;
                state.bootstrapState = shell::BootstrapState::EVENT_RECOVERY_REQUIRED;
            });
            return;
        }
        if (running->has_value())
            eventId = (*running)->id;
    }
    if (!eventId) {
        m_state.update(
            [](AppState& state) { state.bootstrapState = shell::BootstrapState::READY; });
        return;
    }
    m_eventSession->open(*eventId);
    // Any status other than RECOVERY_REQUIRED counts as ready below.
    const bool recovery =
        m_eventSession->state().status == runtime::SessionStatus::RECOVERY_REQUIRED;
    m_state.update([&](AppState& state) {
        // A fault while opening has already put the window on the fatal-error screen.
        if (state.bootstrapState == shell::BootstrapState::FATAL_ERROR)
            return;
        state.activeEventId = eventId;
        state.bootstrapState = recovery ? shell::BootstrapState::EVENT_RECOVERY_REQUIRED
                                        : shell::BootstrapState::READY;
    });
}

Result<domain::Organisation> StartupCoordinator::setup(const services::SetupInput& input)
{
    // The services are missing before the first start, after a tear-down and when their creation
    // failed.
    if (!m_services)
        return Error::of(ErrorCode::SETUP_REQUIRED, "First-run setup is unavailable.");
    auto organisation = m_services->firstRunSetup().setup(input);
    if (!organisation)
        return organisation;
    m_state.update([&](AppState& state) { state.ownerOrganisation = *organisation; });
    // Bootstrap returned before building these two, because it had no owner organisation to build
    // them for.
    buildEventSession();
    buildSignInController(*organisation);
    auto admin = m_signIn->firstActiveAdmin();
    // A failed lookup, no active admin and a refused PIN all fall through to
    // AUTHENTICATION_REQUIRED. The controller is called directly, so the running event is settled
    // once, here.
    if (admin && admin->has_value() && m_signIn->login((*admin)->id, input.admin.pin)) {
        settleRunningEvent();
        return organisation;
    }
    m_state.update([](AppState& state) {
        state.bootstrapState = shell::BootstrapState::AUTHENTICATION_REQUIRED;
    });
    return organisation;
}

Result<domain::User> StartupCoordinator::login(const std::string& userId, const std::string& pin)
{
    if (!m_signIn)
        return Error::of(ErrorCode::AUTHENTICATION_REQUIRED,
                         "Authentication services are unavailable.");
    auto user = m_signIn->login(userId, pin);
    // A refused login leaves bootstrapState alone; the caller gets the error.
    if (user)
        settleRunningEvent();
    return user;
}

void StartupCoordinator::logout()
{
    if (m_signIn)
        m_signIn->logout();
    // Cleared here too, so the result does not depend on the controller's signedOut hook having
    // run.
    m_state.update([](AppState& state) {
        state.currentUser.reset();
        state.activeEventId.reset();
        state.controllerMode.reset();
        state.recoveryError.reset();
        state.bootstrapState = shell::BootstrapState::AUTHENTICATION_REQUIRED;
    });
}

Result<StartupCoordinator::SignInChoices> StartupCoordinator::signInChoices()
{
    if (!m_signIn)
        return Error::of(ErrorCode::AUTHENTICATION_REQUIRED,
                         "Authentication services are unavailable.");
    auto users = m_signIn->listActiveUsers();
    if (!users)
        return users.error();
    SignInChoices choices;
    // Must come before the move on the next line, which takes the list away.
    choices.preselectedUserId = m_signIn->preselectedUserId(*users);
    choices.users = std::move(*users);
    return choices;
}

Result<void> StartupCoordinator::tearDown()
{
    // Unsubscribed first, so that a replacement message cannot start a restart halfway through.
    // Clearing the function keeps a second tearDown from calling it again.
    if (m_unsubscribeReset) {
        m_unsubscribeReset();
        m_unsubscribeReset = nullptr;
    }
    m_signIn.reset();
    // Every step is attempted, whatever the one before it did.
    std::vector<Error> failures;
    // Collects returned errors and exceptions alike, so one failing step neither skips the later
    // ones nor escapes from tearDown.
    const auto attempt = [&failures](const std::function<Result<void>()>& step) {
        try {
            if (auto done = step(); !done)
                failures.push_back(done.error());
        } catch (const std::exception& thrown) {
            failures.push_back(Error::of(ErrorCode::UNEXPECTED_FAILURE, thrown.what()));
        } catch (...) {
            failures.push_back(Error::of(ErrorCode::UNEXPECTED_FAILURE));
        }
    };
    // The driver goes before the session, because its hooks dereference m_eventSession.
    attempt([this]() -> Result<void> {
        if (m_timerDriver)
            m_timerDriver->stop();
        m_timerDriver.reset();
        return success();
    });
    attempt([this]() -> Result<void> {
        if (m_eventSession)
            m_eventSession->close();
        m_eventSession.reset();
        return success();
    });
    attempt([this]() -> Result<void> {
        if (!m_services)
            return success();
        auto disposed = m_services->dispose();
        m_services.reset();
        return disposed;
    });
    return combineCleanupFailures(std::move(failures));
}

Result<void> combineCleanupFailures(std::vector<Error> failures)
{
    // A single failure keeps its own code and message. Two failures become one UNEXPECTED_FAILURE
    // whose "failures" list holds both, in the order of the steps.
    if (failures.empty())
        return success();
    if (failures.size() == 1)
        return std::move(failures.front());
    Json list = Json::array();
    for (const auto& failure : failures)
        list.push_back({{"code", failure.codeName()}, {"message", failure.message}});
    return Error::of(
        ErrorCode::UNEXPECTED_FAILURE, "Application cleanup failed.", {{"failures", list}});
}

// The subscription takes no result, and a failed tear-down has already been shown through
// failAtRuntime.
void StartupCoordinator::onDatabaseReplaced()
{
    (void)restartOnReplacedData();
}

Result<void> StartupCoordinator::restartOnReplacedData()
{
    // The sign-in session store is reached through the services, so it has to be cleared before
    // tearDown releases them.
    if (m_disposed || !m_services)
        return success();
    // Everyone must sign in again on the replaced data.
    services::clearSignInSession(m_services->sessionStore());
    // Raised before the tear-down so that faults of the old session count as stale. From 4 this
    // makes 5: a fault carrying 4 is dropped, a tear-down failure carrying 5 is shown, and
    // otherwise start goes on to 6.
    const auto generation = ++m_generation;
    if (auto tornDown = tearDown(); !tornDown) {
        failAtRuntime(tornDown.error(), generation);
        return tornDown;
    }
    // A start that fails is visible in the state only; the success returned below speaks for the
    // tear-down.
    start();
    return success();
}

} // namespace qv::application
