#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <cstdint>
#include <map>
#include <utility>

namespace qv::platform {

// A scheduler driven by hand over a FakeClock, for tests and simulations. Nothing runs until
// advanceTo() or runDue() is called; actions then run in order of (instant, arming order), with
// the clock set to each action's instant (never moved backwards) before it runs.
// Single-threaded: call it from the thread that plays the service thread.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(FakeClock& clock)
        : m_clock(clock)
    {}

    CancelHandle scheduleAt(std::int64_t instantMs, std::function<void()> action) override;

    // Runs every action due at or before targetMs (including ones armed while advancing),
    // then leaves the clock at targetMs.
    void advanceTo(std::int64_t targetMs);
    void advanceBy(std::int64_t deltaMs) { advanceTo(m_clock.nowMs() + deltaMs); }
    // Runs the actions already due at the current time.
    void runDue() { advanceTo(m_clock.nowMs()); }

    [[nodiscard]] std::size_t pendingCount() const { return m_actions.size(); }
    // The earliest armed instant, or -1 when nothing is armed.
    [[nodiscard]] std::int64_t nextInstantMs() const;

private:
    FakeClock& m_clock;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> m_actions;
    std::uint64_t m_nextSequence = 0;
};

} // namespace qv::platform
