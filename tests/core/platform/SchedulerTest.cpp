/*
 * These tests pin down when and where scheduled work runs. The first drives ManualScheduler by
 * hand: actions are armed, the clock is moved with advanceTo, and what fired is compared with the
 * expected list. The others use ServiceLoop, which runs jobs on its own thread, so they need
 * invoke or a future to wait for a result before checking it.
 */
#include "platform/ManualScheduler.h"
#include "platform/ServiceLoop.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

using namespace qv::platform;
using namespace std::chrono_literals;

TEST(ManualScheduler, fires_due_actions_in_instant_then_arming_order_with_the_clock_at_each_instant)
{
    FakeClock clock(1000);
    ManualScheduler scheduler(clock);
    std::vector<std::string> fired;
    // The returned handle is dropped here, yet the action still fires at 3000, so only an explicit
    // cancel disarms it.
    scheduler.scheduleAt(3000, [&] { fired.push_back("b@" + std::to_string(clock.nowMs())); });
    scheduler.scheduleAt(2000, [&] { fired.push_back("a@" + std::to_string(clock.nowMs())); });
    scheduler.scheduleAt(3000, [&] { fired.push_back("c@" + std::to_string(clock.nowMs())); });
    auto cancelled = scheduler.scheduleAt(2500, [&] { fired.push_back("cancelled"); });
    scheduler.scheduleAt(500, [&] { fired.push_back("past@" + std::to_string(clock.nowMs())); });
    cancelled.cancel();
    cancelled.cancel();

    // An instant already past fires first and sees the clock unmoved at 1000, not set back to 500.
    // The clock then stops at 2000 for the next action and ends at 2999, where nothing is due.
    scheduler.advanceTo(2999);
    EXPECT_EQ(fired, (std::vector<std::string>{"past@1000", "a@2000"}));
    EXPECT_EQ(clock.nowMs(), 2999);

    // An action armed while advancing runs in the same advance when it is due.
    scheduler.scheduleAt(3500, [&] {
        scheduler.scheduleAt(3600,
                             [&] { fired.push_back("chained@" + std::to_string(clock.nowMs())); });
    });
    scheduler.advanceTo(4000);
    EXPECT_EQ(
        fired,
        (std::vector<std::string>{"past@1000", "a@2000", "b@3000", "c@3000", "chained@3600"}));
    EXPECT_EQ(scheduler.pendingCount(), 0U);
}

TEST(ServiceLoop, runs_posted_jobs_in_order_on_its_own_thread)
{
    SystemClock clock;
    ServiceLoop loop("quorvel-service", clock);
    std::vector<int> order;
    for (int i = 0; i < 20; ++i)
        loop.post([&order, i] { order.push_back(i); });
    // invoke waits for its answer and queues behind the twenty posts, so they have finished when
    // it returns and the vector can be read here without a lock.
    const bool onLoop = loop.invoke([&] { return loop.isLoopThread(); });
    EXPECT_TRUE(onLoop);
    ASSERT_EQ(order.size(), 20U);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(ServiceLoop, timed_jobs_follow_the_wall_clock_not_the_elapsed_time)
{
    // The wall clock jumps forward (as after a sleep): the job is due at once even though
    // little real time passed.
    FakeClock clock(10'000);
    ServiceLoop loop("quorvel-service", clock);
    std::promise<std::int64_t> firedAt;
    loop.scheduleAt(3'600'000, [&] { firedAt.set_value(clock.nowMs()); });
    auto cancelled = loop.scheduleAt(3'600'000, [] { FAIL() << "cancelled job ran"; });
    cancelled.cancel();
    clock.setNowMs(3'600'001);
    auto answer = firedAt.get_future();
    // The limit turns a job that never fires into a failed test instead of a hang.
    ASSERT_EQ(answer.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(answer.get(), 3'600'001);
}

TEST(ServiceLoop, a_stopped_loop_refuses_work_instead_of_hanging_the_caller)
{
    SystemClock clock;
    ServiceLoop loop("quorvel-service", clock);
    loop.stop();
    EXPECT_FALSE(loop.post([] {}));
    // invoke has to hand back a value, so it reports the refusal by throwing where post can return
    // false.
    EXPECT_THROW(loop.invoke([] { return 1; }), std::runtime_error);
}
