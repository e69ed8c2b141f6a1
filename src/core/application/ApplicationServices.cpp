/*
 * Builds the application's long-lived services in order of dependency and shuts them down again.
 * create runs a list of named steps, and each step that succeeds leaves a function that releases
 * what it opened; if a later step fails, those functions run newest first and the first failure is
 * returned. A finished object is shut down by dispose, which follows an order of its own. Both
 * paths go through release(), which turns exceptions into errors, and both record the outcome in
 * m_disposed so that the shutdown is not repeated.
 */
#include "ApplicationServices.h"

#include "foundation/Assert.h"
#include "runtime/editing/ProposalEditing.h"
#include "runtime/matching/MatchingEmphasis.h"
#include "runtime/recovery/EventContinuation.h"
#include "runtime/recovery/LifecycleRecovery.h"

#include <exception>
#include <system_error>
#include <utility>
#include <vector>

namespace qv::application {
namespace {

// Carries the exception's text into an Error, so that a throwing step reaches the caller of create
// or dispose as an ordinary failed result.
Error failureOf(const std::exception& thrown)
{
    return Error::of(ErrorCode::UNEXPECTED_FAILURE, thrown.what());
}

Error unknownFailure()
{
    return Error::of(ErrorCode::UNEXPECTED_FAILURE, "An unexpected failure occurred.");
}

} // namespace

ApplicationServices::ApplicationServices(Options options)
    : m_options(std::move(options))
{}

ApplicationServices::~ApplicationServices()
{
    // A destructor has no way to return the result, so a caller that wants to know about failures
    // calls dispose() first; this call then just gets the stored result back.
    [[maybe_unused]] auto disposed = dispose();
}

Result<std::unique_ptr<ApplicationServices>> ApplicationServices::create(Options options)
{
    // The steps below use these without further checks. The start-up log, console output,
    // lifecycle probe and clean-up callback are tested where they are used and may be absent.
    QV_ASSERT(options.preferences && options.sessionStore && options.clock && options.monotonic
              && options.crypto && options.dispatcher);
    // A UUID is generated as a trial, not just the availability asked for. This comes before the
    // first step, so there is nothing to release when it fails.
    if (!options.crypto->available() || !options.crypto->randomUuid())
        return Error::of(ErrorCode::UNEXPECTED_FAILURE, "Web Crypto is unavailable.");

    std::unique_ptr<ApplicationServices> services(new ApplicationServices(std::move(options)));
    ApplicationServices& s = *services;
    // The parameter has been moved from by now, so the steps must read the options kept in the
    // object.
    auto& o = s.m_options;

    // Each member, once created, leaves behind how to release it (close what it holds open),
    // so that a failure further on releases exactly what exists, newest first. The objects
    // themselves go with this one, in the reverse order of their declaration, so a release that
    // failed never leaves a member pointing at one already gone.
    struct Member
    {
        std::string_view name;
        std::function<std::optional<Error>()> release;
    };
    std::vector<Member> created;

    // The outer function of a step creates its members and returns the inner one, which releases
    // them. The order matters: storage takes the logger from diagnostics, persistence takes the
    // client from storage, and the application step uses the executor, the lease, the notifier and
    // the environment.
    const std::vector<
        std::pair<std::string_view, std::function<std::function<std::optional<Error>()>()>>>
        steps{
            {"diagnostics",
             [&] {
                 s.m_diagnostics = std::make_unique<diagnostics::Diagnostics>(
                     *o.clock,
                     o.preferences,
                     nullptr,
                     o.consoleOutput ? o.consoleOutput : diagnostics::ConsoleSink::standardError());
                 // There is nothing to close here, but the step still returns a release, so that
                 // the rollback treats all steps alike and the lifecycle probe sees this name too.
                 return []() -> std::optional<Error> { return std::nullopt; };
             }},
            {"storage",
             [&] {
                 LocalStorage::Options storage;
                 storage.profileDirectory = o.profileDirectory;
                 storage.logger = &s.m_diagnostics->logger();
                 storage.clock = o.clock;
                 storage.monotonic = o.monotonic;
                 // Without a start-up log the startupEvents callback stays unset; with one, the
                 // events are turned into a single JSON array and recorded together.
                 if (o.startupLog) {
                     storage.startupEvents =
                         [log =
                              o.startupLog](const std::vector<persistence::StartupEvent>& events) {
                             Json list = Json::array();
                             for (const auto& event : events)
                                 list.push_back(event.toJson());
                             log->recordEvents(list);
                         };
                 }
                 // The storage is constructed here, but create does not call open() on it.
                 s.m_storage = std::make_unique<LocalStorage>(std::move(storage));
                 return [&s]() -> std::optional<Error> {
                     auto closed = s.m_storage->close(s.m_options.resourceCloseTimeout);
                     return closed ? std::nullopt : std::optional<Error>(closed.error());
                 };
             }},
            {"matchingExecutor",
             [&] {
                 runtime::MatchingExecutor::Options matching;
                 matching.logger = &s.m_diagnostics->logger();
                 matching.monotonic = o.monotonic;
                 matching.clock = o.clock;
                 matching.crypto = o.crypto;
                 // A MatchingEmphasis is built on each call, so nothing here holds on to an
                 // event's emphasis from one call to the next. The preferences are captured by
                 // value because the executor keeps this function after create has returned.
                 matching.emphasisOf = [preferences = o.preferences](const std::string& id) {
                     return runtime::MatchingEmphasis(*preferences).forEvent(id);
                 };
                 s.m_matchingExecutor =
                     std::make_unique<runtime::MatchingExecutor>(std::move(matching));
                 return [&s]() -> std::optional<Error> {
                     // A false result means that the worker was still running when the limit
                     // passed, which is reported as an error and does not hold up the rest of the
                     // clean-up.
                     const bool stopped =
                         s.m_matchingExecutor->terminate(s.m_options.resourceCloseTimeout);
                     if (stopped)
                         return std::nullopt;
                     return Error::of(ErrorCode::WORKER_FAILED,
                                      "The matching worker did not stop in time.");
                 };
             }},
            {"controllerLease",
             [&] {
                 // The lock service comes first because the lease is constructed on it. The
                 // release below is empty: letting go is done through the event controller, in the
                 // application step.
                 s.m_locks = std::make_unique<platform::LockService>(o.profileDirectory);
                 s.m_controllerLease = std::make_unique<runtime::ControllerLease>(*s.m_locks);
                 return []() -> std::optional<Error> { return std::nullopt; };
             }},
            {"changeNotifier",
             [&] {
                 // The channel is opened with the profile directory as well as its name, so
                 // services on different profile directories ask for different channels. The reset
                 // notifier below does the same with its own channel name.
                 s.m_changes = std::make_unique<runtime::ChangeNotifier>(
                     platform::ChannelHub::instance().open(o.profileDirectory.string(),
                                                           std::string(runtime::kChangeChannel),
                                                           o.dispatcher));
                 return [&s]() -> std::optional<Error> {
                     s.m_changes->close();
                     return std::nullopt;
                 };
             }},
            {"databaseResetNotifier",
             [&] {
                 s.m_databaseReset = std::make_unique<persistence::DatabaseResetNotifier>(
                     platform::ChannelHub::instance().open(
                         o.profileDirectory.string(),
                         std::string(persistence::kDatabaseResetChannel),
                         o.dispatcher));
                 return [&s]() -> std::optional<Error> {
                     s.m_databaseReset->close();
                     return std::nullopt;
                 };
             }},
            {"persistence",
             [&] {
                 s.m_persistence = std::make_unique<persistence::PersistenceBundle>(
                     persistence::PersistenceServices{s.m_storage->client(),
                                                      s.m_diagnostics->logger(),
                                                      *o.clock,
                                                      *o.monotonic,
                                                      o.crypto});
                 // The environment bundles what the services of the next step share, and needs the
                 // persistence bundle made just above.
                 s.m_environment = std::make_unique<services::ServiceEnvironment>(
                     services::ServiceEnvironment{*s.m_persistence,
                                                  *o.clock,
                                                  *o.monotonic,
                                                  *o.crypto,
                                                  s.m_diagnostics->logger()});
                 return []() -> std::optional<Error> { return std::nullopt; };
             }},
            {"application",
             [&] {
                 // The controller comes first because recovery, continuation and proposal editing
                 // are constructed with it. In the same way the PIN hasher precedes
                 // authentication, first-run setup and user management.
                 s.m_eventController = std::make_unique<runtime::EventController>(
                     *s.m_controllerLease, *s.m_changes, s.m_diagnostics->logger());
                 auto& environment = *s.m_environment;
                 s.m_pinHasher = std::make_unique<services::PinHasher>(*o.crypto, o.pinIterations);
                 s.m_authentication = std::make_unique<services::Authentication>(
                     environment, *s.m_pinHasher, o.pinAttempts);
                 s.m_firstRunSetup =
                     std::make_unique<services::FirstRunSetup>(environment, *s.m_pinHasher);
                 s.m_userManagement =
                     std::make_unique<services::UserManagement>(environment, *s.m_pinHasher);
                 s.m_lifecycleRecovery = std::make_unique<runtime::LifecycleRecovery>(
                     environment, *s.m_matchingExecutor, *s.m_eventController);
                 s.m_eventContinuation = std::make_unique<runtime::EventContinuation>(
                     environment, *s.m_matchingExecutor, *s.m_eventController);
                 s.m_proposalEditing = std::make_unique<runtime::ProposalEditing>(
                     environment, *s.m_matchingExecutor, *s.m_eventController);
                 return [&s]() -> std::optional<Error> {
                     if (s.m_eventController)
                         s.m_eventController->release();
                     return std::nullopt;
                 };
             }},
        };

    for (const auto& [name, create] : steps) {
        std::optional<Error> failure;
        try {
            // The probe runs inside the try, so one that throws makes its step fail, and the
            // rollback of each step can be exercised that way.
            if (o.lifecycleProbe)
                o.lifecycleProbe("create", name);
            // The entry is added after create() has returned, so a step that throws is not in the
            // list. If "persistence" fails, the releases run for databaseResetNotifier,
            // changeNotifier, controllerLease, matchingExecutor, storage and diagnostics, in that
            // order.
            created.push_back({name, create()});
        } catch (const std::exception& thrown) {
            failure = failureOf(thrown);
        } catch (...) {
            failure = unknownFailure();
        }
        if (!failure)
            continue;
        for (auto member = created.rbegin(); member != created.rend(); ++member) {
            // Errors during the rollback are reported on the side, so that the caller still
            // receives the failure that caused it.
            if (auto released = s.release(member->name, member->release))
                s.reportCleanupError(*released);
        }
        // The object is destroyed when this function returns, and its destructor calls dispose().
        // With the result already set, that call returns at once and closes nothing a second time.
        s.m_disposed = success(); // nothing is left to release
        return *failure;
    }
    return services;
}

// Runs one release step and returns its error, if any. Exceptions from the probe or the step
// become errors here, which lets the callers go on to the next member. If the probe throws, the
// step itself is not run.
std::optional<Error> ApplicationServices::release(std::string_view member,
                                                  const std::function<std::optional<Error>()>& step)
{
    try {
        if (m_options.lifecycleProbe)
            m_options.lifecycleProbe("release", member);
        return step();
    } catch (const std::exception& thrown) {
        return failureOf(thrown);
    } catch (...) {
        return unknownFailure();
    }
}

// The callback takes precedence, and the log is used only without one. Logging still works late in
// the rollback because the diagnostics object is not destroyed by its release step; it is missing
// only if its own creation failed.
void ApplicationServices::reportCleanupError(const Error& error)
{
    if (m_options.onResourceCleanupError) {
        try {
            m_options.onResourceCleanupError(error);
        } catch (...) {
            // A reporter that fails must not stop the clean-up.
        }
        return;
    }
    if (m_diagnostics)
        m_diagnostics->logger().log(
            {diagnostics::LogLevel::ERROR, "app", "app.resource_cleanup_failed", {}, [] {
                 return Json{{"resource", "construction"}};
             }});
}

Result<void> ApplicationServices::dispose()
{
    // A second call returns the first outcome, failure included, without touching the members
    // again.
    if (m_disposed)
        return *m_disposed;
    std::vector<Error> failures;
    // Collects the error and carries on, so a member that fails to close does not keep the ones
    // after it open.
    const auto attempt = [&](std::string_view member,
                             const std::function<std::optional<Error>()>& step) {
        if (auto failed = release(member, step))
            failures.push_back(std::move(*failed));
    };
    // The event controller lets go first, while the storage and the matching worker have not yet
    // been closed. This order is not the reverse of creation: the storage, for instance, is closed
    // before the matching executor is stopped.
    attempt("controllerLease", [this]() -> std::optional<Error> {
        if (m_eventController)
            m_eventController->release();
        return std::nullopt;
    });
    attempt("changeNotifier", [this]() -> std::optional<Error> {
        if (m_changes)
            m_changes->close();
        return std::nullopt;
    });
    attempt("databaseResetNotifier", [this]() -> std::optional<Error> {
        if (m_databaseReset)
            m_databaseReset->close();
        return std::nullopt;
    });
    // Closing the storage closes the database within the limit and then stops its worker.
    attempt("storage", [this]() -> std::optional<Error> {
        if (!m_storage)
            return std::nullopt;
        auto closed = m_storage->close(m_options.resourceCloseTimeout);
        return closed ? std::nullopt : std::optional<Error>(closed.error());
    });
    attempt("matchingExecutor", [this]() -> std::optional<Error> {
        // An executor that does not stop within the limit counts as a failure, with the same error
        // as in the rollback.
        if (m_matchingExecutor && !m_matchingExecutor->terminate(m_options.resourceCloseTimeout))
            return Error::of(ErrorCode::WORKER_FAILED, "The matching worker did not stop in time.");
        return std::nullopt;
    });
    if (failures.empty()) {
        m_disposed = success();
    } else {
        // All failures go into one error. If both the storage and the executor fail, "failures"
        // holds two entries, each with a code and a message, in the order in which they were
        // attempted.
        Json list = Json::array();
        for (const auto& failure : failures)
            list.push_back({{"code", failure.codeName()}, {"message", failure.message}});
        m_disposed = Error::of(ErrorCode::UNEXPECTED_FAILURE,
                               "Quorvel resource cleanup failed.",
                               {{"failures", list}});
    }
    return *m_disposed;
}

bool ApplicationServices::requestPersistentStorage() const
{
    std::error_code error;
    // Nothing is requested here: the answer is whether the profile directory exists as a
    // directory. The error_code overload makes a failed check count as false instead of throwing.
    return std::filesystem::is_directory(m_options.profileDirectory, error) && !error;
}

} // namespace qv::application
