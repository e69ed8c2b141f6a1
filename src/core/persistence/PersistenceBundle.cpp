/*
 * Builds one window's repositories on a single shared context, while the transaction manager takes
 * its services directly from the caller.
 */
#include "persistence/PersistenceBundle.h"

namespace qv::persistence {

// Members initialise in declaration order, whatever order is written here; m_context must stay
// declared ahead of the repositories, which receive it while being constructed.
PersistenceBundle::PersistenceBundle(const PersistenceServices& services)
    : m_context(services.database, services.logger, services.clock)
    , transactionManager(services.database, services.logger, services.monotonic, services.crypto)
    , clubEventProfiles(m_context)
    , clubEventSnapshots(m_context)
    , organisations(m_context)
    , users(m_context)
    , pinCredentials(m_context)
    , players(m_context)
    , courts(m_context)
    , events(m_context)
    , eventCourts(m_context)
    , eventPlayerEntries(m_context)
    , eventPlayerDispositions(m_context)
    , eventPlayerPairings(m_context)
    , attendance(m_context)
    , games(m_context)
    , pendingProposals(m_context)
    , runtimeCheckpoints(m_context)
    , eventPayments(m_context)
{}

} // namespace qv::persistence
