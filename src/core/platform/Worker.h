#pragma once

#include "foundation/Error.h"
#include "foundation/Result.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qv::platform {

// Thrown by a job to declare the worker itself broken (the counterpart of a worker that dies):
// the job and every queued and later request fail with the given error.
class WorkerFatal final : public std::exception
{
public:
    explicit WorkerFatal(Error error)
        : m_error(std::move(error))
    {}
    [[nodiscard]] const char* what() const noexcept override { return m_error.message.c_str(); }
    [[nodiscard]] const Error& error() const { return m_error; }

private:
    Error m_error;
};

// A background thread that executes submitted jobs one at a time, strictly in arrival order,
// each to completion. A job answers a Result; an exception it throws becomes that request's
// failure (UNEXPECTED_FAILURE with the exception's text). Once the worker has failed, every
// request in flight and every later one fails at once with the worker's failure.
//
// The thread's state is shared with the thread itself, so a worker whose current job hangs can
// be abandoned (detached) by terminate() without leaving the thread with dangling references.
class Worker
{
public:
    explicit Worker(std::string name);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    template <typename R>
    std::future<Result<R>> submit(std::function<Result<R>()> job)
    {
        auto promise = std::make_shared<std::promise<Result<R>>>();
        auto future = promise->get_future();
        Task task;
        task.run = [promise, job = std::move(job)] {
            try {
                promise->set_value(job());
            } catch (const WorkerFatal&) {
                throw; // the worker loop fails this request and everything after it
            } catch (const std::exception& exception) {
                promise->set_value(Error::of(ErrorCode::UNEXPECTED_FAILURE, exception.what()));
            } catch (...) {
                promise->set_value(Error::of(ErrorCode::UNEXPECTED_FAILURE, "Unknown failure."));
            }
        };
        task.reject = [promise](const Error& error) { promise->set_value(error); };
        enqueue(std::move(task));
        return future;
    }

    // Runs a job and waits for its answer on the calling thread.
    template <typename R>
    Result<R> call(std::function<Result<R>()> job)
    {
        return submit<R>(std::move(job)).get();
    }

    // Marks the worker as failed: queued requests and every later one fail with this error.
    void fail(Error error);
    [[nodiscard]] std::optional<Error> failure() const;

    // Stops the worker: queued requests fail with the given error, the current job may finish.
    // Waits up to `limit` for the thread; a thread still busy after that is abandoned.
    // Returns false when the thread had to be abandoned.
    bool terminate(std::chrono::milliseconds limit = std::chrono::milliseconds(5000),
                   const Error& reason = Error::of(ErrorCode::WORKER_FAILED,
                                                   "The worker was terminated."));

    [[nodiscard]] const std::string& name() const { return m_name; }

private:
    struct Task
    {
        std::function<void()> run;
        std::function<void(const Error&)> reject;
    };
    struct State
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> queue;
        std::atomic<std::size_t> queued{0}; // mirrors queue.size() for the lock-free idle poll
        std::optional<Error> failure;
        bool stopping = false;
        bool finished = false;
        std::condition_variable finishedSignal;
    };

    void enqueue(Task task);
    static void loop(const std::shared_ptr<State>& state, const std::string& name);

    std::string m_name;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Waits for a worker's answer. Answers to short requests usually arrive within microseconds,
// so the caller first polls briefly before it sleeps; sleeping and waking again costs more than
// most statements take.
template <typename Future>
auto awaitAnswer(Future&& answer)
{
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready
           && std::chrono::steady_clock::now() < spinUntil) {
    }
    return answer.get();
}

// Gives the calling thread a name the debugger and process tools show. Linux allows 15 bytes,
// so longer names are cut there.
void setCurrentThreadName(const std::string& name);

} // namespace qv::platform
