#pragma once

#include "Command.h"
#include "commands/StorageCommand.h"
#include "diagnostics/Logger.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "services/ServiceEnvironment.h"
#include "services/auth/PinHasher.h"

#include <memory>
#include <string>

namespace qv::cli {

// The club data opened as the desktop program opens it, with the persistence layer and the
// environment the application services run in: what every command that reads or changes club
// data starts from. Commands run on one thread, which plays the service thread.
class ClubServices
{
public:
    // Opens the club data. On failure the user has been told (the start-up failure's code and
    // message on standard error) and the command should exit with kStorageUnavailableStatus.
    static std::unique_ptr<ClubServices> open(Console& console);

    ClubServices(const ClubServices&) = delete;
    ClubServices& operator=(const ClubServices&) = delete;
    ~ClubServices();

    [[nodiscard]] services::ServiceEnvironment& environment() { return m_environment; }
    [[nodiscard]] persistence::PersistenceBundle& persistence() { return m_persistence; }
    [[nodiscard]] const services::PinHasher& pinHasher() const { return m_pinHasher; }
    [[nodiscard]] const OpenedStorage& storage() const { return m_storage; }

    // The owner organisation's id; SETUP_REQUIRED before first-run setup.
    Result<std::string> ownerOrganisationId();

private:
    explicit ClubServices(OpenedStorage storage);

    OpenedStorage m_storage;
    platform::SystemClock m_clock;
    platform::SteadyClock m_monotonic;
    platform::OpenSslCrypto m_crypto;
    persistence::PersistenceBundle m_persistence;
    services::ServiceEnvironment m_environment;
    services::PinHasher m_pinHasher;
};

// Prints a failure as "CODE: message" on standard error.
void reportError(Console& console, const Error& error);

} // namespace qv::cli
