#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace qv::cli {

// A clock that runs `speed` times faster than the wall clock: at the wall instant `wallOrigin`
// it shows `origin`, and every wall millisecond after that adds `speed` milliseconds. Anchored to
// the wall clock rather than to the process, so a night reopened after a crash finds the time
// that passed while nothing ran, multiplied like the rest. Serves as wall and monotonic clock.
class ScaledClock final : public platform::Clock, public platform::MonotonicClock
{
public:
    ScaledClock(std::int64_t origin, std::int64_t wallOrigin, std::int64_t speed)
        : m_origin(origin)
        , m_wallOrigin(wallOrigin)
        , m_speed(speed)
    {}

    [[nodiscard]] std::int64_t nowMs() const override;
    [[nodiscard]] std::int64_t speed() const { return m_speed; }
    // Sleeps on the wall clock until this clock shows `instant` (at once when it already has).
    void sleepUntil(std::int64_t instant) const;

private:
    std::int64_t m_origin;
    std::int64_t m_wallOrigin;
    std::int64_t m_speed;
};

// Runs actions once the scaled clock has reached their instant, in order of (instant, arming
// order), when runDue() is called. Single-threaded: the caller plays the service loop and sleeps
// between calls (ScaledClock::sleepUntil the next instant).
class ScaledScheduler final : public platform::Scheduler
{
public:
    explicit ScaledScheduler(const ScaledClock& clock)
        : m_clock(clock)
    {}

    platform::CancelHandle scheduleAt(std::int64_t instantMs,
                                      std::function<void()> action) override;
    // Runs every action due now, including ones armed by an action that are due as well.
    void runDue();
    // The earliest armed instant, or -1 when nothing is armed.
    [[nodiscard]] std::int64_t nextInstantMs() const;

private:
    const ScaledClock& m_clock;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> m_actions;
    std::uint64_t m_nextSequence = 0;
};

} // namespace qv::cli
