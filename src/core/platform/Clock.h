#pragma once

#include <atomic>
#include <cstdint>

namespace qv::platform {

// Wall-clock time in integer milliseconds since the Unix epoch. Every stored instant and
// deadline comes from here, so tests replace it with FakeClock.
class Clock
{
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::int64_t nowMs() const = 0;
};

// A clock for measuring durations: never goes backwards, unaffected by wall-clock changes.
class MonotonicClock
{
public:
    virtual ~MonotonicClock() = default;
    [[nodiscard]] virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock
{
public:
    [[nodiscard]] std::int64_t nowMs() const override;
};

class SteadyClock final : public MonotonicClock
{
public:
    [[nodiscard]] std::int64_t nowMs() const override;
};

// A clock the test (or a simulation) sets by hand. Thread-safe, so a worker thread may read it
// while the test thread advances it. It serves as both wall and monotonic clock.
class FakeClock final : public Clock, public MonotonicClock
{
public:
    explicit FakeClock(std::int64_t startMs = 1'700'000'000'000)
        : m_nowMs(startMs)
    {}

    [[nodiscard]] std::int64_t nowMs() const override { return m_nowMs.load(); }
    void setNowMs(std::int64_t nowMs) { m_nowMs.store(nowMs); }
    void advanceMs(std::int64_t deltaMs) { m_nowMs.fetch_add(deltaMs); }

private:
    std::atomic<std::int64_t> m_nowMs;
};

} // namespace qv::platform
