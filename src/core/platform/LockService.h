#pragma once

#include "foundation/Result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qv::platform {

// Holds a named lock until destroyed (or released).
class LockHandle
{
public:
    LockHandle() = default;
    LockHandle(LockHandle&&) noexcept = default;
    LockHandle& operator=(LockHandle&&) noexcept = default;
    ~LockHandle() = default;

    void release() { m_hold.reset(); }
    [[nodiscard]] bool held() const { return m_hold != nullptr; }

private:
    friend class LockService;
    struct Hold;
    explicit LockHandle(std::shared_ptr<Hold> hold)
        : m_hold(std::move(hold))
    {}
    std::shared_ptr<Hold> m_hold;
};

// Named exclusive locks shared by every instance that uses the same profile directory, asked
// for without waiting. Two layers: a process-wide registry (two instances inside one process
// exclude each other) and an OS file lock on <profile>/locks/<sha256 of the name>.lock, which
// the kernel releases when the process dies, so a crash never leaves a lock behind.
class LockService
{
public:
    explicit LockService(std::filesystem::path profileDirectory);

    // The lock, or nullopt when another holder has it. Fails when locking itself is unusable
    // here (the lock directory cannot be created, or the file system refuses locks).
    Result<std::optional<LockHandle>> tryAcquire(const std::string& name);

    [[nodiscard]] const std::filesystem::path& profileDirectory() const
    {
        return m_profileDirectory;
    }

    // Whether OS file locks work in the given directory (used by the start-up capability check).
    static bool fileLockingWorks(const std::filesystem::path& directory);

private:
    std::filesystem::path m_profileDirectory;
};

} // namespace qv::platform
