#pragma once

#include "diagnostics/Logger.h"
#include "persistence/SqlExecutor.h"
#include "persistence/TransactionManager.h"
#include "persistence/repositories/AttendanceRepository.h"
#include "persistence/repositories/ClubEventProfileRepository.h"
#include "persistence/repositories/ClubEventSnapshotRepository.h"
#include "persistence/repositories/CourtRepository.h"
#include "persistence/repositories/EventParticipationRepositories.h"
#include "persistence/repositories/EventPaymentRepository.h"
#include "persistence/repositories/EventPlayerPairingRepository.h"
#include "persistence/repositories/EventRepository.h"
#include "persistence/repositories/GameRepository.h"
#include "persistence/repositories/OrganisationRepository.h"
#include "persistence/repositories/PendingProposalRepository.h"
#include "persistence/repositories/PinCredentialRepository.h"
#include "persistence/repositories/PlayerRepository.h"
#include "persistence/repositories/RepositoryContext.h"
#include "persistence/repositories/RuntimeCheckpointRepository.h"
#include "persistence/repositories/UserRepository.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"

namespace qv::persistence {

// What a persistence bundle is built on.
struct PersistenceServices
{
    SqlExecutor& database;
    diagnostics::Logger& logger;
    // Stamps created_at_ms and updated_at_ms.
    const platform::Clock& clock;
    // Measures transaction durations.
    const platform::MonotonicClock& monotonic;
    // Makes transaction ids; without it they are "tx-{manager}-{n}".
    platform::Crypto* crypto = nullptr;
};

// One window's persistence: the transaction manager and one repository per aggregate, all on
// the window's one storage client. Services run their reads and writes inside
// transactionManager.run and pass the handle they are given to every repository call:
//     persistence.transactionManager.run([&](const Transaction& tx) -> Result<std::int64_t> {
//         if (auto saved = persistence.players.save(player, tx); !saved)
//             return saved.error();
//         return persistence.events.incrementRevision(eventId, expectedRevision, tx);
//     }, operation);
// Reads may also run outside a transaction; writes may not.
class PersistenceBundle
{
public:
    explicit PersistenceBundle(const PersistenceServices& services);
    PersistenceBundle(const PersistenceBundle&) = delete;
    PersistenceBundle& operator=(const PersistenceBundle&) = delete;

private:
    RepositoryContext m_context; // shared by the repositories below; declared first

public:
    TransactionManager transactionManager;
    ClubEventProfileRepository clubEventProfiles;
    ClubEventSnapshotRepository clubEventSnapshots;
    OrganisationRepository organisations;
    UserRepository users;
    PinCredentialRepository pinCredentials;
    PlayerRepository players;
    CourtRepository courts;
    EventRepository events;
    EventCourtRepository eventCourts;
    EventPlayerEntryRepository eventPlayerEntries;
    EventPlayerDispositionRepository eventPlayerDispositions;
    EventPlayerPairingRepository eventPlayerPairings;
    AttendanceRepository attendance;
    GameRepository games;
    PendingProposalRepository pendingProposals;
    RuntimeCheckpointRepository runtimeCheckpoints;
    EventPaymentRepository eventPayments;
};

} // namespace qv::persistence
