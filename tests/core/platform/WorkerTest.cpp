/*
 * These tests check that one Worker thread runs submitted requests in sequence and that each kind
 * of failure reaches the right futures. submit returns a future at once, while call waits and
 * returns the result itself. An ordinary exception fails just its own request, WorkerFatal ends
 * the worker for all requests, and terminate gives up on a job that does not finish in time.
 */
#include "platform/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qv;
using namespace qv::platform;
using namespace std::chrono_literals;

TEST(Worker, runs_requests_one_at_a_time_in_arrival_order)
{
    Worker worker("quorvel-test");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    std::vector<std::future<Result<int>>> answers;
    for (int i = 0; i < 50; ++i) {
        answers.push_back(worker.submit<int>([&, i]() -> Result<int> {
            // fetch_add returns the value before the addition, so anything but 0 means another
            // request was still inside.
            if (running.fetch_add(1) != 0)
                overlap.fetch_add(1);
            // The vector has no lock: it relies on the requests never overlapping, and the test
            // reads it only after the futures have been answered.
            order.push_back(i);
            running.fetch_sub(1);
            return i * 2;
        }));
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(*answers[static_cast<std::size_t>(i)].get(), i * 2);
    EXPECT_EQ(overlap.load(), 0);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(Worker, a_throwing_request_fails_alone)
{
    Worker worker("quorvel-test");
    auto failing =
        worker.call<int>([]() -> Result<int> { throw std::runtime_error("disk I/O error"); });
    ASSERT_FALSE(failing);
    // The exception text becomes the error message, and the next call still gets its 7, so the
    // thread survived.
    EXPECT_EQ(failing.error().code, ErrorCode::UNEXPECTED_FAILURE);
    EXPECT_EQ(failing.error().message, "disk I/O error");
    EXPECT_EQ(*worker.call<int>([]() -> Result<int> { return 7; }), 7);
}

TEST(Worker, a_dead_worker_fails_every_request_in_flight_and_after)
{
    Worker worker("quorvel-test");
    std::promise<void> release;
    // The gate holds the first request until the second is queued. Without it the worker could die
    // before the second submit, and the in-flight case would not be tested.
    auto gate = release.get_future().share();
    auto dying = worker.submit<int>([gate]() -> Result<int> {
        gate.wait();
        throw WorkerFatal(Error::of(ErrorCode::WORKER_FAILED, "SQLite worker failed."));
    });
    auto queued = worker.submit<int>([]() -> Result<int> { return 1; });
    release.set_value();

    for (auto* answer : {&dying, &queued}) {
        auto result = answer->get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "SQLite worker failed.");
    }
    auto later = worker.call<int>([]() -> Result<int> { return 2; });
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().code, ErrorCode::WORKER_FAILED);
}

TEST(Worker, terminate_abandons_a_hung_job_after_the_limit)
{
    auto worker = std::make_unique<Worker>("quorvel-test");
    // The job holds shared copies of both objects, so they stay valid however long it runs on
    // after the worker object is gone.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::promise<void>>();
    auto hung = worker->submit<int>([stop, started]() -> Result<int> {
        started->set_value();
        while (!stop->load())
            std::this_thread::sleep_for(1ms);
        return 0;
    });
    auto queued = worker->submit<int>([]() -> Result<int> { return 1; });
    // terminate must meet a job that is already running, so the test waits for the start signal
    // first.
    started->get_future().wait();
    // False means the job was still running after 50 ms. The queued request is then failed without
    // having run.
    EXPECT_FALSE(worker->terminate(50ms));
    EXPECT_FALSE(queued.get());
    worker.reset(); // the abandoned thread keeps its own state alive
    stop->store(true);
    // This tests that the result is a success, not its value, which is 0. The abandoned job still
    // answers its future once it is let go.
    EXPECT_TRUE(hung.get());
}
