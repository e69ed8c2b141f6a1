/*
 * Feeds tasks through a locked queue to one background thread and settles each with either its run
 * or its reject function. The first failure is stored in the shared state; from then on enqueue()
 * rejects at once. fail(), terminate() and a WorkerFatal all empty the queue by swapping it out
 * under the mutex and reject its tasks after releasing it.
 */
#include "Worker.h"

#include <pthread.h>

namespace qv::platform {

void setCurrentThreadName(const std::string& name)
{
    // Linux refuses a name that is too long instead of shortening it, so without the cut the
    // thread would keep its old name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

Worker::Worker(std::string name)
    : m_name(std::move(name))
    , m_state(std::make_shared<State>())
{
    // Captures the shared state and a copy of the name, not the Worker, so a detached thread can
    // outlive the object.
    m_thread = std::thread([state = m_state, name = m_name] { loop(state, name); });
}

Worker::~Worker()
{
    terminate();
}

void Worker::enqueue(Task task)
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->failure) {
        Error failure = *m_state->failure;
        lock.unlock();
        task.reject(failure);
        return;
    }
    m_state->queue.push_back(std::move(task));
    m_state->queued.store(m_state->queue.size());
    lock.unlock();
    m_state->wake.notify_one();
}

void Worker::loop(const std::shared_ptr<State>& state, const std::string& name)
{
    setCurrentThreadName(name);
    for (;;) {
        // Requests often come in quick succession (a transaction is several): poll briefly
        // before sleeping, so the next one is picked up without a wake-up.
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        while (state->queued.load() == 0 && std::chrono::steady_clock::now() < spinUntil) {
        }
        Task task;
        {
            std::unique_lock lock(state->mutex);
            // The predicate also covers a task queued or a stop requested before the wait began,
            // so neither wake-up is lost.
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->queue.empty())
                break;
            task = std::move(state->queue.front());
            state->queue.pop_front();
            state->queued.store(state->queue.size());
        }
        try {
            task.run();
        } catch (const WorkerFatal& fatal) {
            std::deque<Task> rejected;
            {
                std::lock_guard lock(state->mutex);
                if (!state->failure)
                    state->failure = fatal.error();
                rejected.swap(state->queue);
                state->queued.store(0);
            }
            // The running task has already left the queue, so it is rejected separately from the
            // queued ones.
            task.reject(fatal.error());
            for (auto& queued : rejected)
                queued.reject(fatal.error());
        }
    }
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->finishedSignal.notify_all();
}

void Worker::fail(Error error)
{
    std::deque<Task> rejected;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->failure)
            m_state->failure = std::move(error);
        rejected.swap(m_state->queue);
        m_state->queued.store(0);
    }
    // Reads the stored failure back, because an earlier one is kept and is then what these tasks
    // receive.
    for (auto& task : rejected)
        task.reject(*failure());
}

std::optional<Error> Worker::failure() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->failure;
}

bool Worker::terminate(std::chrono::milliseconds limit, const Error& reason)
{
    if (!m_thread.joinable())
        return true;
    std::deque<Task> rejected;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->stopping = true;
        // Storing a failure also makes enqueue() turn away later tasks, which no thread would run.
        if (!m_state->failure)
            m_state->failure = reason;
        rejected.swap(m_state->queue);
        m_state->queued.store(0);
    }
    m_state->wake.notify_all();
    for (auto& task : rejected)
        task.reject(reason);

    std::unique_lock lock(m_state->mutex);
    bool finished =
        m_state->finishedSignal.wait_for(lock, limit, [&] { return m_state->finished; });
    lock.unlock();
    if (finished)
        m_thread.join();
    else
        m_thread.detach(); // a native thread cannot be killed; it keeps its own state alive
    return finished;
}

} // namespace qv::platform
