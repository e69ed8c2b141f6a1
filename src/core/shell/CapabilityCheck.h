#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv::shell {

// The facilities start-up needs before it touches any data, under the names support knows
// them by. Each name is backed by a real probe of this platform; none touches club data.
struct CapabilityReport
{
    bool supported = true;
    std::vector<std::string> missing;
    bool workerAvailable = false;
    bool opfsAvailable = false;
    bool webLocksAvailable = false;
    bool sharedArrayBufferAvailable = true; // threads share memory natively
};

struct CapabilityProbes
{
    std::function<bool()>
        sqlite; // "WebAssembly": the linked SQLite initialises and is recent enough
    std::function<bool()> threads;        // "Web Workers": a background thread starts and joins
    std::function<bool()> crypto;         // "Web Crypto": random source, SHA-256, PBKDF2
    std::function<bool()> privateStorage; // "Origin Private File System"
    std::function<bool()> channels;       // "BroadcastChannel"
    std::function<bool()> locks;          // "Web Locks": OS file locks work
};

// Probes of this machine: profileDirectory is where the data will live (only checked to be
// resolved); probe files go to the system temporary directory.
CapabilityProbes nativeCapabilityProbes(const std::filesystem::path& profileDirectory);

CapabilityReport checkCapabilities(const CapabilityProbes& probes);

} // namespace qv::shell
