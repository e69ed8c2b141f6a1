/*
 * Checks reading Events back from storage: opening one by id, finding the one that is running, and
 * collecting a player's history. Events are written straight through the persistence layer, so
 * each test decides exactly what the reader finds. Having nothing to return is a success with an
 * empty value, while an unknown Event id and more than one running Event are errors.
 */
#include "runtime/EventReader.h"

#include "support/ServiceTestEnvironment.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Takes the event through creation and start in the domain before saving, so the stored state is
// one the domain rules allow. No club night data is added, which is why such an event does not
// open as a club night.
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
    auto saved = env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.events.save(*running, tx);
    });
    ASSERT_TRUE(saved) << saved.error();
}

} // namespace

TEST(EventReader, opens_an_event_and_finds_the_single_running_one)
{
    test::ServiceTestEnvironment env;
    runtime::EventReader reader(env.environment);
    // Two layers: the result says whether the search worked, and the optional inside says whether
    // an event is running.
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

    // With two events running the reader refuses to pick one and returns an error, so a caller
    // cannot end up with an arbitrary night.
    storeRunningEvent(env, "e-2");
    auto ambiguous = reader.findRunningEvent();
    ASSERT_FALSE(ambiguous);
    EXPECT_EQ(ambiguous.error().code, ErrorCode::MULTIPLE_RUNNING_EVENTS);
    EXPECT_EQ(ambiguous.error().message, "Multiple running Events require operator resolution.");
}

TEST(EventReader, a_players_history_holds_every_event_with_an_entry_for_them)
{
    test::ServiceTestEnvironment env;
    for (const char* id : {"e-1", "e-2", "e-3"})
        storeRunningEvent(env, id);
    auto saved = env.persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<void> {
            // Returning the first failed save ends the transaction's work early and carries its
            // error to the assertion below.
            for (const char* player : {"p-1", "p-2"})
                if (auto stored = env.persistence.players.save(
                        {player, "First", "Last", 5, domain::Gender::UNSPECIFIED, true, {}, {}},
                        tx);
                    !stored)
                    return stored;
            // The entry for e-3 is saved before the one for e-1, so the expected order of e-1 then
            // e-3 is not simply the order of saving. e-2 belongs to the other player and must be
            // left out.
            for (const auto& [event, player] :
                 {std::pair{"e-3", "p-1"}, std::pair{"e-1", "p-1"}, std::pair{"e-2", "p-2"}})
                if (auto stored =
                        env.persistence.eventPlayerEntries.save({event, player, std::nullopt}, tx);
                    !stored)
                    return stored;
            return success();
        });
    ASSERT_TRUE(saved) << saved.error();

    auto history = runtime::EventReader(env.environment).openPlayerHistory("p-1");
    ASSERT_TRUE(history) << history.error();
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[0].event.id, "e-1");
    EXPECT_EQ((*history)[1].event.id, "e-3");
    EXPECT_EQ((*history)[1].eventPlayerEntries.size(), 1u);

    auto nobody = runtime::EventReader(env.environment).openPlayerHistory("p-9");
    ASSERT_TRUE(nobody) << nobody.error();
    EXPECT_TRUE(nobody->empty());
}
