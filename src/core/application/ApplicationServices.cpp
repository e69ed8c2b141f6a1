#include "ApplicationServices.h"

#include "foundation/Assert.h"
#include "runtime/recovery/EventContinuation.h"
#include "runtime/recovery/LifecycleRecovery.h"

namespace qv::application {

ApplicationServices::ApplicationServices(Options options)
    : m_options(std::move(options))
{}

ApplicationServices::~ApplicationServices()
{
    [[maybe_unused]] auto disposed = dispose();
}

Result<std::unique_ptr<ApplicationServices>> ApplicationServices::create(Options options)
{
    QV_ASSERT(options.preferences && options.sessionStore && options.clock && options.monotonic
              && options.crypto && options.dispatcher);
    if (!options.crypto->available() || !options.crypto->randomUuid())
        return Error::of(ErrorCode::UNEXPECTED_FAILURE, "Web Crypto is unavailable.");

    std::unique_ptr<ApplicationServices> services(new ApplicationServices(std::move(options)));
    auto& o = services->m_options;

    services->m_diagnostics = std::make_unique<diagnostics::Diagnostics>(
        *o.clock, o.preferences, nullptr, o.consoleOutput ? o.consoleOutput : diagnostics::ConsoleSink::standardError());

    LocalStorage::Options storage;
    storage.profileDirectory = o.profileDirectory;
    storage.logger = &services->m_diagnostics->logger();
    storage.clock = o.clock;
    storage.monotonic = o.monotonic;
    if (o.startupLog) {
        storage.startupEvents = [log = o.startupLog](const std::vector<persistence::StartupEvent>& events) {
            Json list = Json::array();
            for (const auto& event : events)
                list.push_back(event.toJson());
            log->recordEvents(list);
        };
    }
    services->m_storage = std::make_unique<LocalStorage>(std::move(storage));

    runtime::MatchingExecutor::Options matching;
    matching.logger = &services->m_diagnostics->logger();
    matching.monotonic = o.monotonic;
    matching.clock = o.clock;
    matching.crypto = o.crypto;
    services->m_matchingExecutor = std::make_unique<runtime::MatchingExecutor>(std::move(matching));

    services->m_locks = std::make_unique<platform::LockService>(o.profileDirectory);
    services->m_controllerLease = std::make_unique<runtime::ControllerLease>(*services->m_locks);
    services->m_changes = std::make_unique<runtime::ChangeNotifier>(platform::ChannelHub::instance().open(
        o.profileDirectory.string(), std::string(runtime::kChangeChannel), o.dispatcher));
    services->m_databaseReset = std::make_unique<persistence::DatabaseResetNotifier>(
        platform::ChannelHub::instance().open(o.profileDirectory.string(),
                                              std::string(persistence::kDatabaseResetChannel),
                                              o.dispatcher));

    services->m_persistence = std::make_unique<persistence::PersistenceBundle>(persistence::PersistenceServices{
        services->m_storage->client(), services->m_diagnostics->logger(), *o.clock, *o.monotonic, o.crypto});
    services->m_environment = std::make_unique<services::ServiceEnvironment>(services::ServiceEnvironment{
        *services->m_persistence, *o.clock, *o.monotonic, *o.crypto, services->m_diagnostics->logger()});

    services->m_eventController = std::make_unique<runtime::EventController>(
        *services->m_controllerLease, *services->m_changes, services->m_diagnostics->logger());
    auto& environment = *services->m_environment;
    services->m_pinHasher = std::make_unique<services::PinHasher>(*o.crypto, o.pinIterations);
    services->m_authentication = std::make_unique<services::Authentication>(environment, *services->m_pinHasher);
    services->m_firstRunSetup = std::make_unique<services::FirstRunSetup>(environment, *services->m_pinHasher);
    services->m_userManagement = std::make_unique<services::UserManagement>(environment, *services->m_pinHasher);
    services->m_lifecycleRecovery = std::make_unique<runtime::LifecycleRecovery>(
        environment, *services->m_matchingExecutor, *services->m_eventController);
    services->m_eventContinuation = std::make_unique<runtime::EventContinuation>(
        environment, *services->m_matchingExecutor, *services->m_eventController);
    return services;
}

Result<void> ApplicationServices::dispose()
{
    if (m_disposed)
        return *m_disposed;
    std::vector<Error> failures;
    if (m_eventController)
        m_eventController->release();
    if (m_changes)
        m_changes->close();
    if (m_databaseReset)
        m_databaseReset->close();
    if (m_storage) {
        if (auto closed = m_storage->close(m_options.resourceCloseTimeout); !closed)
            failures.push_back(closed.error());
    }
    if (m_matchingExecutor && !m_matchingExecutor->terminate(m_options.resourceCloseTimeout))
        failures.push_back(Error::of(ErrorCode::WORKER_FAILED, "The matching worker did not stop in time."));
    if (failures.empty()) {
        m_disposed = success();
    } else {
        Json list = Json::array();
        for (const auto& failure : failures)
            list.push_back({{"code", failure.codeName()}, {"message", failure.message}});
        m_disposed = Error::of(ErrorCode::UNEXPECTED_FAILURE, "Quorvel resource cleanup failed.", {{"failures", list}});
    }
    return *m_disposed;
}

} // namespace qv::application
