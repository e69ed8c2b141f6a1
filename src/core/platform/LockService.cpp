/*
 * Grants named locks without waiting, by passing two gates in order: the in-process registry, then
 * flock on a file. A Hold owns both claims, and its destructor gives them back, so the failure
 * returns after its creation need no cleanup of their own. An empty optional means someone else
 * has the lock, while an Error means locking could not be carried out.
 */
#include "LockService.h"

#include "platform/Crypto.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace qv::platform {
namespace {

// Guards s_registry and is held just for an insert or erase, not during file calls.
std::mutex s_registryMutex;
std::set<std::string> s_registry; // "<profile>\n<name>" of every lock held in this process

int openLockFile(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
}

} // namespace

struct LockHandle::Hold
{
    std::string registryKey;
    int fd = -1;

    Hold() = default;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold()
    {
        // The file lock goes before the registry entry. In the reverse order another thread could
        // pass the registry and still find the file locked.
        if (fd >= 0) {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
        std::lock_guard lock(s_registryMutex);
        s_registry.erase(registryKey);
    }
};

LockService::LockService(std::filesystem::path profileDirectory)
    : m_profileDirectory(std::move(profileDirectory))
{}

Result<std::optional<LockHandle>> LockService::tryAcquire(const std::string& name)
{
    const auto directory = m_profileDirectory / "locks";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        return Error::of(ErrorCode::OPFS_UNAVAILABLE, "The lock directory cannot be created.");

    const std::string registryKey = m_profileDirectory.string() + "\n" + name;
    {
        std::lock_guard lock(s_registryMutex);
        // The key is inserted before any Hold exists, so a refused caller does not erase the
        // current holder's entry.
        if (!s_registry.insert(registryKey).second)
            return std::optional<LockHandle>();
    }
    auto hold = std::make_shared<LockHandle::Hold>();
    hold->registryKey = registryKey;

    // Hashing gives a fixed-length name of hex digits, so lock names may contain slashes or be
    // long. The file stays after release; deleting it could let two holders lock different files
    // under one path.
    const auto path = directory / (sha256Hex(name) + ".lock");
    hold->fd = openLockFile(path);
    if (hold->fd < 0)
        return Error::of(ErrorCode::OPFS_UNAVAILABLE, "The lock file cannot be opened.");
    // LOCK_NB makes flock return at once, with EWOULDBLOCK when another open of the file holds the
    // lock.
    if (::flock(hold->fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::optional<LockHandle>();
        return Error::of(ErrorCode::OPFS_UNAVAILABLE, "File locking is unavailable.");
    }
    // The readable name inside helps whoever finds the file; the lock is the flock itself.
    if (::ftruncate(hold->fd, 0) == 0) {
        const std::string content = name + "\n";
        [[maybe_unused]] auto written = ::write(hold->fd, content.data(), content.size());
    }
    return std::optional<LockHandle>(LockHandle(std::move(hold)));
}

bool LockService::fileLockingWorks(const std::filesystem::path& directory)
{
    // The process id keeps probes by different processes apart.
    const auto path = directory / ("quorvel-lock-probe-" + std::to_string(::getpid()));
    const int fd = openLockFile(path);
    if (fd < 0)
        return false;
    // The result is stored first because closing the descriptor drops the lock.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return locked;
}

} // namespace qv::platform
