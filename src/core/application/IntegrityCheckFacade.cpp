/*
 * Splits the integrity check into a permission step, which needs the application's services, and a
 * reading step, which needs only a file path. Preparing authorises the signed-in user and copies
 * the path out; running opens its own connection and reports on it.
 */
#include "application/IntegrityCheckFacade.h"

#include "domain/Permission.h"
#include "persistence/ConnectionExecutor.h"
#include "persistence/sqlite/Connection.h"
#include "platform/Clock.h"
#include "services/ServiceEnvironment.h"

namespace qv::application {

Result<persistence::IntegrityReport> PreparedIntegrityCheck::run() const
{
    auto connection = persistence::sqlite::Connection::open(
        databaseFile, persistence::sqlite::OpenMode::ReadOnly);
    if (!connection)
        return Error::of(ErrorCode::PERSISTENCE_ERROR,
                         "Database integrity check failed.",
                         {{"reason", connection.error().message}});
    // A checkpoint of the writing connection may hold the file for a moment.
    if (auto waited = connection->execute("PRAGMA busy_timeout = 5000"); !waited)
        return Error::of(ErrorCode::PERSISTENCE_ERROR,
                         "Database integrity check failed.",
                         {{"reason", waited.error().message}});
    // The executor works on the local connection, so both live until the check has returned its
    // report.
    persistence::ConnectionExecutor executor(*connection);
    platform::SystemClock clock;
    return persistence::IntegrityCheck(executor, clock).checkCurrentDatabase();
}

Result<PreparedIntegrityCheck> IntegrityCheckFacade::prepare()
{
    auto* services = m_coordinator.services();
    const auto user = m_coordinator.stateStore().state().currentUser;
    // Both are tested before the authorisation below dereferences them.
    if (!services || !user)
        return Error::of(ErrorCode::PERSISTENCE_ERROR, "Database integrity check is unavailable.");
    // The permission is checked here because the prepared check carries no user and run() asks for
    // none.
    if (auto allowed = services::authorizeActor(
            services->environment(), user->id, domain::Permission::MANAGE_ORGANISATION);
        !allowed)
        return allowed.error();
    // Only the path is handed over, so the result holds no reference to the services.
    return PreparedIntegrityCheck{services->storage().databasePath()};
}

} // namespace qv::application
