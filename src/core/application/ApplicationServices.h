#pragma once

#include "application/LocalStorage.h"
#include "diagnostics/Diagnostics.h"
#include "foundation/Result.h"
#include "persistence/DatabaseResetNotifier.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/KeyValueStore.h"
#include "platform/Scheduler.h"
#include "runtime/control/ChangeNotifier.h"
#include "runtime/control/EventController.h"
#include "runtime/matching/MatchingExecutor.h"
#include "services/ServiceEnvironment.h"
#include "services/auth/Authentication.h"
#include "services/auth/FirstRunSetup.h"
#include "services/auth/PinHasher.h"
#include "services/auth/UserManagement.h"
#include "shell/StartupLog.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace qv::runtime {
class EventContinuation;
class LifecycleRecovery;
class ProposalEditing;
} // namespace qv::runtime

namespace qv::application {

// Everything one window's application runs on, created in a fixed order and released in a
// fixed order. Lives on the window's service thread: created, used and disposed there.
class ApplicationServices
{
public:
    struct Options
    {
        std::filesystem::path profileDirectory;
        // The lasting preferences store and this window's sign-in session store.
        platform::KeyValueStore* preferences = nullptr;
        platform::InMemoryKeyValueStore* sessionStore = nullptr;
        shell::StartupLog* startupLog = nullptr;
        const platform::Clock* clock = nullptr;
        const platform::MonotonicClock* monotonic = nullptr;
        platform::Scheduler* scheduler = nullptr;
        platform::Crypto* crypto = nullptr;
        // Where broadcast channels are delivered (the service loop); channels are scoped to the
        // profile directory.
        platform::Dispatcher dispatcher;
        std::chrono::milliseconds resourceCloseTimeout{5000};
        // PBKDF2 iterations for new PIN verifiers; only tests use anything but the default.
        std::uint32_t pinIterations = services::PinHasher::kDefaultIterations;
        // Where console log lines go (stderr when empty).
        diagnostics::ConsoleSink::Output consoleOutput;
        // The window's wrong-PIN counts, kept beside its sign-in session store so that a rebuild
        // of the services does not reset them; without one the services keep their own.
        services::PinAttemptThrottle* pinAttempts = nullptr;
        // Told of each member that could not be released after a failed assembly; by default
        // logged as app.resource_cleanup_failed.
        std::function<void(const Error&)> onResourceCleanupError;
        // Tests only: told before each member is created ("create") and before each release
        // step ("release"), by member name; throwing from it stands for that step failing.
        std::function<void(std::string_view action, std::string_view member)> lifecycleProbe;
    };

    // Creates the members in order: diagnostics, storage, the matching worker and its executor,
    // clock and scheduler, the event
    // control claim, the change and database-reset notifiers, the persistence layer, the session
    // store, the application services. Fails with "Web Crypto is unavailable." when the
    // cryptographic source lacks digests or random UUIDs. When a member cannot be created, those
    // created so far are released in reverse order (a release failure goes to
    // `onResourceCleanupError` and the others are still released) and the creation failure is
    // answered.
    static Result<std::unique_ptr<ApplicationServices>> create(Options options);
    ~ApplicationServices();
    ApplicationServices(const ApplicationServices&) = delete;
    ApplicationServices& operator=(const ApplicationServices&) = delete;

    // Releases in order (each step attempted even when an earlier one failed): the event
    // control claim, the change notifier, the database-reset notifier, the database (within the
    // close limit), the storage worker, the matching worker. Several
    // failures come back as one "Quorvel resource cleanup failed." error listing them.
    // At most once; later calls answer the same outcome.
    Result<void> dispose();

    // Asks the platform to keep the data persistent. Files on a local disk are, so this answers
    // whether the profile directory exists; false on any failure. Start-up ignores the answer.
    [[nodiscard]] bool requestPersistentStorage() const;

    [[nodiscard]] diagnostics::Diagnostics& diagnostics() { return *m_diagnostics; }
    [[nodiscard]] diagnostics::Logger& logger() { return m_diagnostics->logger(); }
    [[nodiscard]] LocalStorage& storage() { return *m_storage; }
    [[nodiscard]] persistence::PersistenceBundle& persistence() { return *m_persistence; }
    [[nodiscard]] services::ServiceEnvironment& environment() { return *m_environment; }
    [[nodiscard]] persistence::DatabaseResetNotifier& databaseReset() { return *m_databaseReset; }
    [[nodiscard]] runtime::ChangeNotifier& changes() { return *m_changes; }
    [[nodiscard]] runtime::EventController& eventController() { return *m_eventController; }
    // The matching worker "quorvel-matching"; every proposal service of this window uses it.
    [[nodiscard]] runtime::MatchingExecutor& matchingExecutor() { return *m_matchingExecutor; }
    [[nodiscard]] platform::LockService& locks() { return *m_locks; }
    [[nodiscard]] platform::InMemoryKeyValueStore& sessionStore()
    {
        return *m_options.sessionStore;
    }
    [[nodiscard]] platform::KeyValueStore& preferences() { return *m_options.preferences; }
    [[nodiscard]] const Options& options() const { return m_options; }

    [[nodiscard]] services::Authentication& authentication() { return *m_authentication; }
    [[nodiscard]] services::FirstRunSetup& firstRunSetup() { return *m_firstRunSetup; }
    [[nodiscard]] services::UserManagement& userManagement() { return *m_userManagement; }
    // The operator's recovery actions and Continue Event; run them through the event
    // controller's mutation gate.
    [[nodiscard]] runtime::LifecycleRecovery& lifecycleRecovery() { return *m_lifecycleRecovery; }
    [[nodiscard]] runtime::EventContinuation& eventContinuation() { return *m_eventContinuation; }
    // Proposal editing, approval and the start choice of the next round; run it through the
    // event controller's mutation gate.
    [[nodiscard]] runtime::ProposalEditing& proposalEditing() { return *m_proposalEditing; }

private:
    explicit ApplicationServices(Options options);
    // Runs one release step through the probe; a thrown failure comes back as an error.
    std::optional<Error> release(std::string_view member,
                                 const std::function<std::optional<Error>()>& step);
    void reportCleanupError(const Error& error);

    Options m_options;
    std::unique_ptr<diagnostics::Diagnostics> m_diagnostics;
    std::unique_ptr<LocalStorage> m_storage;
    std::unique_ptr<runtime::MatchingExecutor> m_matchingExecutor;
    std::unique_ptr<platform::LockService> m_locks;
    std::unique_ptr<runtime::ControllerLease> m_controllerLease;
    std::unique_ptr<runtime::ChangeNotifier> m_changes;
    std::unique_ptr<persistence::DatabaseResetNotifier> m_databaseReset;
    std::unique_ptr<runtime::EventController> m_eventController;
    std::unique_ptr<persistence::PersistenceBundle> m_persistence;
    std::unique_ptr<services::ServiceEnvironment> m_environment;
    std::unique_ptr<services::PinHasher> m_pinHasher;
    std::unique_ptr<services::Authentication> m_authentication;
    std::unique_ptr<services::FirstRunSetup> m_firstRunSetup;
    std::unique_ptr<services::UserManagement> m_userManagement;
    std::unique_ptr<runtime::LifecycleRecovery> m_lifecycleRecovery;
    std::unique_ptr<runtime::EventContinuation> m_eventContinuation;
    std::unique_ptr<runtime::ProposalEditing> m_proposalEditing;
    std::optional<Result<void>> m_disposed;
};

} // namespace qv::application
