/*
 * Tries out the facilities the program needs and reports which are lacking. nativeCapabilityProbes
 * only builds the trials as functions; checkCapabilities runs them, so a caller can pass in other
 * probes.
 */
#include "CapabilityCheck.h"

#include "platform/Crypto.h"
#include "platform/LockService.h"

#include <sqlite3.h>

#include <fstream>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace qv::shell {
namespace {

// Upsert, RETURNING and ALTER TABLE ... DROP COLUMN arrived in 3.35.
constexpr int kMinimumSqliteVersion = 3035000;

// An empty function or a thrown exception counts as unavailable, so one failing probe does not
// keep the others from running.
bool probe(const std::function<bool()>& check)
{
    try {
        return check && check();
    } catch (...) {
        return false;
    }
}

} // namespace

CapabilityProbes nativeCapabilityProbes(const std::filesystem::path& profileDirectory)
{
    CapabilityProbes probes;
    probes.sqlite = [] {
        return sqlite3_initialize() == SQLITE_OK
               && sqlite3_libversion_number() >= kMinimumSqliteVersion;
    };
    probes.threads = [] {
        bool ran = false;
        // Joining before the flag is read makes the thread's write visible. If no thread can be
        // started, the constructor throws and probe answers false.
        std::thread([&ran] { ran = true; }).join();
        return ran;
    };
    probes.crypto = [] { return platform::OpenSslCrypto().available(); };
    // The path is captured by value because the probe runs after this function has returned.
    probes.privateStorage = [profileDirectory] {
        if (profileDirectory.empty())
            return false;
        std::error_code error;
        // The process id keeps programs running at the same time from sharing a probe file.
        const auto probeFile = std::filesystem::temp_directory_path(error)
                               / ("quorvel-storage-probe-" + std::to_string(::getpid()));
        if (error)
            return false;
        {
            // The temporary stream is closed at the end of this statement, before the file is
            // looked for and removed.
            std::ofstream(probeFile) << "probe";
        }
        const bool written = std::filesystem::exists(probeFile, error);
        std::filesystem::remove(probeFile, error);
        return written;
    };
    probes.channels = [] { return true; }; // the in-process channel hub always exists
    probes.locks = [] {
        std::error_code error;
        const auto directory = std::filesystem::temp_directory_path(error);
        return !error && platform::LockService::fileLockingWorks(directory);
    };
    return probes;
}

CapabilityReport checkCapabilities(const CapabilityProbes& probes)
{
    CapabilityReport report;
    const bool sqlite = probe(probes.sqlite);
    report.workerAvailable = probe(probes.threads);
    const bool crypto = probe(probes.crypto);
    report.opfsAvailable = probe(probes.privateStorage);
    const bool channels = probe(probes.channels);
    report.webLocksAvailable = probe(probes.locks);

    // SQLite, crypto and channels have no flag of their own in the report, so their failure shows
    // only in missing and supported.
    const std::pair<bool, const char*> checks[] = {
        {sqlite, "WebAssembly"},
        {report.workerAvailable, "Web Workers"},
        {crypto, "Web Crypto"},
        {report.opfsAvailable, "Origin Private File System"},
        {channels, "BroadcastChannel"},
        {report.webLocksAvailable, "Web Locks"},
    };
    for (const auto& [available, name] : checks) {
        if (!available)
            report.missing.emplace_back(name);
    }
    report.supported = report.missing.empty();
    return report;
}

} // namespace qv::shell
