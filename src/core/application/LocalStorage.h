#pragma once

#include "diagnostics/Logger.h"
#include "foundation/Result.h"
#include "persistence/StorageClient.h"
#include "persistence/StorageWorker.h"
#include "platform/Clock.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace qv::application {

// The club database of one profile directory, opened exactly as the desktop program opens
// it: the storage worker in mode desktop-sahpool (owner lock, migrations), then a second
// migrate from the service thread. Used by the desktop program and by quorvel-cli alike.
class LocalStorage
{
public:
    struct Options
    {
        std::filesystem::path profileDirectory;
        diagnostics::Logger* logger = nullptr;
        const platform::Clock* clock = nullptr;
        const platform::MonotonicClock* monotonic = nullptr;
        persistence::StartupEventReceiver startupEvents;
    };

    explicit LocalStorage(Options options);
    ~LocalStorage();
    LocalStorage(const LocalStorage&) = delete;
    LocalStorage& operator=(const LocalStorage&) = delete;

    // Initialises and migrates. A start-up failure comes back as its Error (see
    // persistence::startupFailureFromError).
    Result<void> open();
    // Closes the database within the limit, then stops the worker. Idempotent.
    Result<void>
    close(std::chrono::milliseconds limit = persistence::StorageClient::kDefaultCloseLimit);

    [[nodiscard]] persistence::StorageClient& client() { return *m_client; }
    [[nodiscard]] std::filesystem::path databasePath() const;
    // The highest migration version recorded, or nullopt when none is.
    Result<std::optional<std::int64_t>> schemaVersion();

private:
    Options m_options;
    std::unique_ptr<persistence::StorageWorker> m_worker;
    std::unique_ptr<persistence::StorageClient> m_client;
    bool m_closed = false;
};

} // namespace qv::application
