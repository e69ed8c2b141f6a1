/*
 * Runs posted jobs and timed actions on one thread that sleeps on a condition variable. Callers
 * add to the job queue or the timer map under the mutex and wake the loop, which picks one entry,
 * releases the mutex and runs it. stop() empties both containers and ends the loop after the entry
 * in progress.
 */
#include "ServiceLoop.h"

#include "platform/Worker.h"

#include <algorithm>
#include <chrono>

namespace qv::platform {
namespace {
// The longest a timed wait trusts the steady clock before re-reading the wall clock.
constexpr std::int64_t kWallClockRecheckMs = 1000;
} // namespace

ServiceLoop::ServiceLoop(std::string name, const Clock& clock)
    : m_name(std::move(name))
    , m_clock(clock)
{
    m_thread = std::thread([this] { run(); });
}

ServiceLoop::~ServiceLoop()
{
    stop();
}

bool ServiceLoop::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

CancelHandle ServiceLoop::scheduleAt(std::int64_t instantMs, std::function<void()> action)
{
    std::pair<std::int64_t, std::uint64_t> key;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return {};
        key = {instantMs, m_nextSequence++};
        m_timers.emplace(key, std::move(action));
    }
    m_wake.notify_one();
    std::weak_ptr<bool> alive = m_alive;
    return CancelHandle([this, key, alive] {
        if (alive.expired())
            return;
        std::lock_guard lock(m_mutex);
        m_timers.erase(key);
    });
}

void ServiceLoop::run()
{
    setCurrentThreadName(m_name);
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Waiting jobs go before due timers, so a timer fires only once the queue is empty.
        if (!m_jobs.empty()) {
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // The mutex is released while the job runs, so the job can itself call post() or
            // scheduleAt() without deadlock.
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        if (!m_timers.empty()) {
            const std::int64_t now = m_clock.nowMs();
            auto first = m_timers.begin();
            if (first->first.first <= now) {
                auto action = std::move(first->second);
                m_timers.erase(first);
                lock.unlock();
                action();
                lock.lock();
                continue;
            }
            // With a timer 5000 ms away this waits 1000 ms at most, then the loop reads the clock
            // again.
            const std::int64_t waitMs = std::min(first->first.first - now, kWallClockRecheckMs);
            m_wake.wait_for(lock, std::chrono::milliseconds(waitMs));
            continue;
        }
        m_wake.wait(lock);
    }
}

void ServiceLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && !m_thread.joinable())
            return;
        m_stopping = true;
        m_jobs.clear();
        m_timers.clear();
    }
    m_wake.notify_all();
    // A thread cannot join itself, so a stop from inside a job leaves the join to a later call
    // from another thread.
    if (m_thread.joinable() && !isLoopThread())
        m_thread.join();
    m_alive.reset();
}

} // namespace qv::platform
