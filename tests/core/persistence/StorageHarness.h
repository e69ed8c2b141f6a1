/*
 * Gives the storage tests a complete client and worker pair on a chosen profile directory, with a
 * fake clock, a memory logger and a list that collects start-up events. Requests made through the
 * client reach the worker, whose optional hook sees the method name; a Gate in that hook holds the
 * worker until the test lets go.
 */
#pragma once

#include "PersistenceTestSupport.h"
#include "diagnostics/Logger.h"
#include "persistence/StorageClient.h"
#include "persistence/StorageWorker.h"
#include "platform/Clock.h"
#include "platform/LockService.h"

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace qv::persistence::test {

inline StorageOptions desktopOptions()
{
    return StorageOptions{std::string(kDesktopSahpool), std::string(kDatabaseFilename)};
}

// One application instance's storage: a worker on the given profile directory, its client, a
// memory logger and the start-up events the client handed on.
struct StorageInstance
{
    // The worker gets the address of clock and the event handler captures this, so an instance
    // must stay where it was built.
    explicit StorageInstance(const std::filesystem::path& profile,
                             std::function<void(std::string_view)> hook = {})
        : worker(std::make_unique<StorageWorker>(
            StorageWorker::Config{profile, &clock, &clock, nullptr, std::move(hook)}))
        , client(std::make_unique<StorageClient>(
              *worker, logger, clock, [this](const std::vector<StartupEvent>& events) {
                  received.insert(received.end(), events.begin(), events.end());
              }))
    {}

    Result<InitializeResult> open() { return client->initialize(desktopOptions()); }

    [[nodiscard]] std::vector<std::string> receivedNames() const
    {
        std::vector<std::string> names;
        for (const auto& event : received)
            names.push_back(event.event);
        return names;
    }

    // The order matters: the worker and client are built from the members above them, and
    // destruction runs in reverse, so the client goes before the worker and both go before the
    // clock and logger.
    platform::FakeClock clock;
    diagnostics::MemoryLogger logger;
    std::vector<StartupEvent> received;
    std::unique_ptr<StorageWorker> worker;
    std::unique_ptr<StorageClient> client;
};

// Holds a worker inside its request hook until opened.
class Gate
{
public:
    // Returns at once when the gate is already open, and several threads may wait together.
    void wait() const { m_opened.wait(); }
    // Call it once; a second set_value throws.
    void open() { m_promise.set_value(); }

private:
    std::promise<void> m_promise;
    // Must follow m_promise, from which it is initialised.
    std::shared_future<void> m_opened = m_promise.get_future().share();
};

// Tries to take the lock itself. An attempt that fails and one that gets no lock both answer
// false, so false alone does not prove that someone holds it.
inline bool ownerLockIsFree(const std::filesystem::path& profile)
{
    auto lock = platform::LockService(profile).tryAcquire("quorvel:desktop-storage-owner");
    return lock.ok() && lock->has_value();
}

} // namespace qv::persistence::test
