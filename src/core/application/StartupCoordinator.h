#pragma once

#include "application/AppState.h"
#include "application/ApplicationServices.h"
#include "foundation/Result.h"
#include "runtime/control/EventSession.h"
#include "runtime/progression/TimerDriver.h"
#include "runtime/progression/TimerProgression.h"
#include "services/auth/FirstRunSetup.h"
#include "services/auth/SignInController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::application {

// Brings a window from nothing to a working application, or to a clear, recoverable failure,
// and keeps the application state the interface follows: loading, fatal error, first-run setup,
// sign-in, ready, or event recovery. It creates the services, opens and migrates the database,
// finds the owner organisation and the signed-in user, and settles the running event.
//
// Everything runs on the window's service thread, one call at a time, so a start, retry or
// restart never overlaps another. Each start still takes a new generation, so that a fault
// reported by something an earlier start built is not taken for one of the current start.
class StartupCoordinator
{
public:
    struct Options
    {
        ApplicationServices::Options services;
        // From the start address "/event/<id>/...": the event to open; kept for every restart.
        std::optional<std::string> initialEventId;
        std::string buildId;
        std::string appVersion;
    };

    StartupCoordinator(Options options, AppStateStore& state, OpenEventStore* openEvent = nullptr);
    ~StartupCoordinator();
    StartupCoordinator(const StartupCoordinator&) = delete;
    StartupCoordinator& operator=(const StartupCoordinator&) = delete;

    // Starts (after dispose: does nothing).
    void start();
    // Tears everything down (errors ignored) and starts again from scratch.
    void retry();
    // Final shutdown; idempotent. Clean-up failures come back as one error.
    Result<void> dispose();

    // First-run setup; on success the new Admin is signed in with the PIN just chosen. When
    // that sign-in fails the setup still succeeded and sign-in is required.
    Result<domain::Organisation> setup(const services::SetupInput& input);
    Result<domain::User> login(const std::string& userId, const std::string& pin);
    void logout();
    struct SignInChoices
    {
        std::vector<domain::User> users;
        std::optional<std::string> preselectedUserId;
    };
    Result<SignInChoices> signInChoices();

    [[nodiscard]] ApplicationServices* services() { return m_services.get(); }
    // The window's view of the open event; exists once the owner organisation is known.
    [[nodiscard]] runtime::EventSession* eventSession() { return m_eventSession.get(); }
    // Moves the open timed night's clock; exists with the session when the window has a scheduler.
    [[nodiscard]] runtime::TimerDriver* timerDriver() { return m_timerDriver.get(); }
    // Opens an event in the session (the screens' way to open one).
    void openEvent(const std::string& eventId);
    [[nodiscard]] AppStateStore& stateStore() { return m_state; }
    // After this window replaced the database (a restore): clears the sign-in session, tears
    // the application down and starts it again, as a DATABASE_REPLACED message from another
    // window does. Answers the tear-down's failure, which also shows the fatal-error state.
    Result<void> restartOnReplacedData();

private:
    enum class Outcome
    {
        Fatal,
        SetupRequired,
        AuthenticationRequired,
        SignedIn,
    };

    Outcome bootstrap();
    void fail(const Error& error);
    // A fault after start-up (the event session's, or one raised while restarting): the window
    // shows the fatal-error screen, unless the fault belongs to an earlier start.
    void failAtRuntime(const Error& error, std::uint64_t generation);
    void recordReady();
    void buildSignInController(const domain::Organisation& owner);
    void buildEventSession();
    void buildTimerDriver();
    void onSessionChanged(const runtime::EventSessionState& session);
    void settleRunningEvent();
    Result<void> tearDown();
    void onDatabaseReplaced();

    Options m_options;
    AppStateStore& m_state;
    OpenEventStore* m_openEvent;
    std::unique_ptr<ApplicationServices> m_services;
    std::unique_ptr<runtime::EventSession> m_eventSession;
    std::unique_ptr<runtime::TimerProgression> m_progression;
    std::unique_ptr<runtime::TimerDriver> m_timerDriver;
    std::unique_ptr<services::SignInController> m_signIn;
    std::function<void()> m_unsubscribeReset;
    bool m_disposed = false;
    std::uint64_t m_generation = 0;
};

// One error for the clean-up steps that failed: none, that one, or "Application cleanup failed."
// listing each.
Result<void> combineCleanupFailures(std::vector<Error> failures);

} // namespace qv::application
