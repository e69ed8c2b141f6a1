#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qv::platform {

// Cancels a scheduled action. Cancelling twice, or after the action ran, does nothing.
// Dropping the handle does not cancel.
class CancelHandle
{
public:
    CancelHandle() = default;
    explicit CancelHandle(std::function<void()> cancel)
        : m_cancel(std::make_shared<std::function<void()>>(std::move(cancel)))
    {}

    void cancel()
    {
        if (m_cancel && *m_cancel) {
            auto cancel = std::move(*m_cancel);
            *m_cancel = nullptr;
            cancel();
        }
    }

private:
    std::shared_ptr<std::function<void()>> m_cancel;
};

// Runs an action once, at or after a wall-clock instant, on the owner's thread. An instant in
// the past runs as soon as possible; the delay is never negative.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    virtual CancelHandle scheduleAt(std::int64_t instantMs, std::function<void()> action) = 0;
};

} // namespace qv::platform
