/*
 * Keeps armed actions in a map sorted by instant and then sequence number, and runs them on the
 * caller's thread as the clock moves forward.
 */
#include "ManualScheduler.h"

#include <algorithm>

namespace qv::platform {

CancelHandle ManualScheduler::scheduleAt(std::int64_t instantMs, std::function<void()> action)
{
    auto key = std::make_pair(instantMs, m_nextSequence++);
    m_actions.emplace(key, std::move(action));
    return CancelHandle([this, key] { m_actions.erase(key); });
}

void ManualScheduler::advanceTo(std::int64_t targetMs)
{
    while (!m_actions.empty() && m_actions.begin()->first.first <= targetMs) {
        // Taken out of the map before it runs, so the action may arm or cancel entries while it
        // executes.
        auto node = m_actions.extract(m_actions.begin());
        m_clock.setNowMs(std::max(m_clock.nowMs(), node.key().first));
        node.mapped()();
    }
    m_clock.setNowMs(std::max(m_clock.nowMs(), targetMs));
}

std::int64_t ManualScheduler::nextInstantMs() const
{
    return m_actions.empty() ? -1 : m_actions.begin()->first.first;
}

} // namespace qv::platform
