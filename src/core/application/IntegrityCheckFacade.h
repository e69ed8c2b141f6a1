#pragma once

#include "application/StartupCoordinator.h"
#include "foundation/Result.h"
#include "persistence/IntegrityCheck.h"

#include <filesystem>

namespace qv::application {

// The database integrity check, ready to run: it reads the database file on a read-only
// connection of its own, so it may run on any thread. Over years of data it takes seconds, and
// on the service thread it would hold up a running night's timer.
struct PreparedIntegrityCheck
{
    std::filesystem::path databaseFile;

    // The report, or PERSISTENCE_ERROR "Database integrity check failed." when the database
    // could not be read.
    Result<persistence::IntegrityReport> run() const;
};

// The integrity check as the Data Management screen calls it, for the window's signed-in user
// (an active Admin: MANAGE_ORGANISATION). Call on the service thread.
class IntegrityCheckFacade
{
public:
    explicit IntegrityCheckFacade(StartupCoordinator& coordinator)
        : m_coordinator(coordinator)
    {}

    // PERSISTENCE_ERROR "Database integrity check is unavailable." while the application has no
    // services or nobody is signed in; the standard refusals for a user who is not an Admin.
    Result<PreparedIntegrityCheck> prepare();

private:
    StartupCoordinator& m_coordinator;
};

} // namespace qv::application
