#pragma once

#include "application/LocalStorage.h"
#include "diagnostics/Logger.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/LockService.h"
#include "portability/BackupService.h"
#include "services/ServiceEnvironment.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace qv::test {

// The club data of one profile directory opened as the program opens it, with the backup
// service over it.
class OpenClub
{
public:
    explicit OpenClub(const std::filesystem::path& profileDirectory);
    ~OpenClub();

    // Rebuilds the backup service with another inspection size limit.
    void useSizeLimit(std::int64_t sizeLimit);

    [[nodiscard]] bool opened() const { return m_opened; }
    persistence::SqlExecutor& database() { return storage.client(); }
    // A digest of every row of every business table, by table (row order does not count).
    std::map<std::string, std::string> tableDigests();

    std::filesystem::path profileDirectory;
    application::LocalStorage storage;
    platform::FakeClock clock{1'773'516'605'000};
    platform::SteadyClock monotonic;
    platform::OpenSslCrypto crypto;
    diagnostics::MemoryLogger logger;
    persistence::PersistenceBundle persistence;
    services::ServiceEnvironment environment;
    platform::LockService locks;
    std::unique_ptr<portability::BackupService> backups;
    int timerStops = 0;
    int timerStarts = 0;

private:
    bool m_opened = false;
};

} // namespace qv::test
