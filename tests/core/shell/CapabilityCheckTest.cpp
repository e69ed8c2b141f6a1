/*
 * Runs the capability check with this machine's own probes, then with three of them replaced by
 * failing ones, and reads the resulting report.
 */
#include "shell/CapabilityCheck.h"

#include <gtest/gtest.h>

using namespace qv::shell;

TEST(CapabilityCheck, this_machine_has_every_facility)
{
    const auto report = checkCapabilities(nativeCapabilityProbes("/tmp/quorvel-profile"));
    EXPECT_TRUE(report.supported);
    EXPECT_TRUE(report.missing.empty());
    EXPECT_TRUE(report.workerAvailable && report.opfsAvailable && report.webLocksAvailable);
}

TEST(CapabilityCheck, missing_facilities_are_listed_in_their_fixed_order)
{
    auto probes = nativeCapabilityProbes("/tmp/quorvel-profile");
    probes.locks = [] { return false; };
    probes.sqlite = [] { return false; };
    // A probe that throws counts as a missing facility, just like one that returns false; the
    // exception must not escape checkCapabilities.
    probes.crypto = []() -> bool { throw std::runtime_error("no provider"); };
    const auto report = checkCapabilities(probes);
    EXPECT_FALSE(report.supported);
    // The probes were replaced in the order locks, sqlite, crypto, so the order of this list comes
    // from the check itself.
    EXPECT_EQ(report.missing, (std::vector<std::string>{"WebAssembly", "Web Crypto", "Web Locks"}));
    EXPECT_FALSE(report.webLocksAvailable);
}
