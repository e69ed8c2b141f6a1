#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qv::platform {

// The service thread of one window: runs posted jobs one at a time, in order, and timed jobs
// at or after their wall-clock instant. Services, transactions and the timer driver run here,
// so the GUI thread never waits on storage or matching.
//
// Timed jobs are checked against the wall clock at least once a second: a steady-clock wait
// alone would fire late by the whole suspend after the computer slept, or miss a clock step.
class ServiceLoop final : public Scheduler
{
public:
    explicit ServiceLoop(std::string name, const Clock& clock);
    ~ServiceLoop() override;
    ServiceLoop(const ServiceLoop&) = delete;
    ServiceLoop& operator=(const ServiceLoop&) = delete;

    // Queues a job; answers false (and drops the job) after stop().
    bool post(std::function<void()> job);
    CancelHandle scheduleAt(std::int64_t instantMs, std::function<void()> action) override;

    // Runs a job on the loop and waits for its answer. Must not be called from the loop itself.
    // Throws std::runtime_error when the loop has stopped (the job cannot run any more).
    template <typename F>
    auto invoke(F&& job) -> decltype(job())
    {
        using R = decltype(job());
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
        auto answer = task->get_future();
        if (!post([task] { (*task)(); }))
            throw std::runtime_error("The service loop has stopped.");
        return answer.get();
    }

    [[nodiscard]] bool isLoopThread() const
    {
        return std::this_thread::get_id() == m_thread.get_id();
    }

    // Finishes the job in progress, drops the rest and joins the thread. Idempotent.
    void stop();

private:
    void run();

    std::string m_name;
    const Clock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> m_timers;
    std::uint64_t m_nextSequence = 0;
    bool m_stopping = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::thread m_thread;
};

} // namespace qv::platform
