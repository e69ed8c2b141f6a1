/*
 * Computes the scaled time from the wall clock and keeps armed actions in a map ordered by
 * instant, then sequence number, so the first entry is the next one due.
 */
#include "commands/ScaledClock.h"

#include <chrono>
#include <thread>

namespace qv::cli {

std::int64_t ScaledClock::nowMs() const
{
    return m_origin + (platform::SystemClock().nowMs() - m_wallOrigin) * m_speed;
}

void ScaledClock::sleepUntil(std::int64_t instant) const
{
    const std::int64_t ahead = instant - nowMs();
    if (ahead <= 0)
        return;
    // Rounded up, so the clock has reached the instant when the sleep ends.
    std::this_thread::sleep_for(std::chrono::milliseconds((ahead + m_speed - 1) / m_speed));
}

platform::CancelHandle ScaledScheduler::scheduleAt(std::int64_t instantMs,
                                                   std::function<void()> action)
{
    auto key = std::make_pair(instantMs, m_nextSequence++);
    m_actions.emplace(key, std::move(action));
    return platform::CancelHandle([this, key] { m_actions.erase(key); });
}

void ScaledScheduler::runDue()
{
    while (!m_actions.empty() && m_actions.begin()->first.first <= m_clock.nowMs()) {
        // Taken out of the map before it runs, so the action can arm or cancel others, or cancel
        // itself, without disturbing the entry being executed.
        auto node = m_actions.extract(m_actions.begin());
        node.mapped()();
    }
}

std::int64_t ScaledScheduler::nextInstantMs() const
{
    return m_actions.empty() ? -1 : m_actions.begin()->first.first;
}

} // namespace qv::cli
