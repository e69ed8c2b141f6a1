#include "runtime/EventReader.h"

#include "support/ServiceTestEnvironment.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

void storeRunningEvent(test::ServiceTestEnvironment& env, const std::string& id)
{
    domain::NewEvent input;
    input.id = id;
    input.name = "Night " + id;
    input.mode = domain::EventMode::GAME_BASED;
    input.createdAt = env.clock.nowMs();
    auto event = domain::createEvent(input);
    ASSERT_TRUE(event) << event.error();
    auto running = domain::startEvent(*event, env.clock.nowMs());
    ASSERT_TRUE(running) << running.error();
    auto saved = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) { return env.persistence.events.save(*running, tx); });
    ASSERT_TRUE(saved) << saved.error();
}

} // namespace

TEST(EventReader, opens_an_event_and_finds_the_single_running_one)
{
    test::ServiceTestEnvironment env;
    runtime::EventReader reader(env.environment);
    auto none = reader.findRunningEvent();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    storeRunningEvent(env, "e-1");
    auto state = reader.openEvent("e-1");
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(state->event.id, "e-1");
    EXPECT_EQ(state->revision, 0);
    EXPECT_FALSE(state->isClubNight());
    EXPECT_EQ((*reader.findRunningEvent())->id, "e-1");

    auto missing = reader.openEvent("e-9");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::NOT_FOUND);
    EXPECT_EQ(missing.error().message, "The Event was not found.");

    storeRunningEvent(env, "e-2");
    auto ambiguous = reader.findRunningEvent();
    ASSERT_FALSE(ambiguous);
    EXPECT_EQ(ambiguous.error().code, ErrorCode::MULTIPLE_RUNNING_EVENTS);
    EXPECT_EQ(ambiguous.error().message, "Multiple running Events require operator resolution.");
}
