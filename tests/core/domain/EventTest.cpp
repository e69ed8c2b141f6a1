/*
 * Pins the rules for creating an event, checking its timer settings and moving it from draft to
 * running, finished or cancelled. The event tests start from one valid request, built by
 * newEvent() and turned into an event by draft(), so a refusal comes from the single thing a row
 * changes. Transitions chain by value: the event returned by startEvent is passed on to
 * finishEvent or cancelEvent. Refusals are matched by message text, so rewording a domain message
 * means changing the rows that quote it.
 */
#include "domain/Event.h"

#include "RuleAssertions.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// A valid setting of round duration 600, next-pick lead 30 and changeover 60. The lead has to stay
// below the round duration, so keep 30 under 600 when changing either number.
TimerConfiguration timer()
{
    return {600, 30, 60, false, false};
}

// The request that the create tests copy and then break. The spaces around the name are
// deliberate, since the create test expects them to be trimmed. The creation instant of 1000 is
// the lower limit that the start and cancel tests probe with 999 and 1000.
NewEvent newEvent()
{
    return {"e-1",
            " Tuesday night ",
            EventMode::TIMER_BASED,
            EventFormat::DOUBLES,
            EventConfiguration::timerBased(timer()),
            std::nullopt,
            1000};
}

Event draft()
{
    // Unwraps the result without checking it, so it depends on newEvent() staying valid. The test
    // below checks that same creation explicitly.
    return createEvent(newEvent()).value();
}

} // namespace

TEST(Event, create_makes_a_draft_at_revision_zero)
{
    auto event = createEvent(newEvent());
    // Has to be an ASSERT, because the lines after it dereference the result and must not run on a
    // refusal.
    ASSERT_TRUE(succeeded(event));
    EXPECT_EQ(event->status, EventStatus::DRAFT);
    // The request held " Tuesday night ": the outer spaces go and the inner one stays.
    EXPECT_EQ(event->name, "Tuesday night");
    EXPECT_EQ(event->revision, 0);
    EXPECT_EQ(event->configuration.mode(), EventMode::TIMER_BASED);
    // The three optional instants are joined with ||, so a value in just one of them fails the
    // check.
    EXPECT_FALSE(event->startedAt || event->finishedAt || event->cancelledAt);
}

TEST(Event, create_refuses_each_broken_rule_with_its_message)
{
    struct Row
    {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so a row can change
        // nothing but the request it is handed.
        void (*breakIt)(NewEvent&);
        const char* message;
    };
    // Each row breaks one rule of an otherwise valid request. For the fee, -1 lies just below the
    // allowed range and kMaxSafeInteger + 1 just above it, and both give the same message.
    const Row rows[] = {
        {"blank id", [](NewEvent& e) { e.id = " "; }, "event id must not be blank"},
        {"blank name", [](NewEvent& e) { e.name = "   "; }, "event name must not be blank"},
        {"mode differs from configuration",
         [](NewEvent& e) { e.configuration = EventConfiguration::gameBased(); },
         "event mode must match configuration mode"},
        {"negative fee",
         [](NewEvent& e) { e.feeMinor = -1; },
         "event fee must be a non-negative integer"},
        {"unsafe fee",
         [](NewEvent& e) { e.feeMinor = kMaxSafeInteger + 1; },
         "event fee must be a non-negative integer"},
        {"bad timer configuration",
         [](NewEvent& e) { e.configuration.timer->roundDurationSeconds = 0; },
         "round duration must be a positive integer"},
        {"negative creation instant",
         [](NewEvent& e) { e.createdAt = -1; },
         "timestamp must be a finite, non-negative integer in milliseconds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh request for each row, so that one row's damage does not carry over into the
        // next.
        NewEvent input = newEvent();
        row.breakIt(input);
        EXPECT_TRUE(failsWith(createEvent(input), row.message));
    }
    // Mode and configuration have to change together, otherwise the mismatch rule from the table
    // would refuse this event. The fee of 0 shows that the lower limit is itself allowed, while
    // newEvent() covers the case of no fee at all.
    NewEvent gameBased = newEvent();
    gameBased.mode = EventMode::GAME_BASED;
    gameBased.configuration = EventConfiguration::gameBased();
    gameBased.feeMinor = 0;
    EXPECT_TRUE(succeeded(createEvent(gameBased)));
}

// Checked in order: round duration, next-pick lead, changeover.
TEST(EventConfiguration, timer_rules_in_order)
{
    struct Row
    {
        TimerConfiguration configuration;
        const char* message; // nullptr: valid
    };
    const char* round = "round duration must be a positive integer";
    const char* lead =
        "next-pick lead time must be a non-negative integer less than round duration";
    const char* changeover = "changeover duration must be a non-negative integer";
    // The rows sit on the limits: a lead of 599 passes with a round of 600, while 600 is refused
    // because it must be strictly less. The row -5/-1/-1 breaks all three rules and still expects
    // the round message, which shows that the round duration is checked first.
    const Row rows[] = {
        {{600, 30, 60, true, true}, nullptr},
        {{1, 0, 0, false, false}, nullptr},
        {{600, 599, 0, false, false}, nullptr},
        {{0, 0, 0, false, false}, round},
        {{-5, -1, -1, false, false}, round},
        {{kMaxSafeInteger + 1, 0, 0, false, false}, round},
        {{600, 600, 60, false, false}, lead},
        {{600, -1, 60, false, false}, lead},
        {{600, 30, -1, false, false}, changeover},
        {{600, 30, kMaxSafeInteger + 1, false, false}, changeover},
    };
    for (const auto& row : rows) {
        // These rows have no name, so the trace prints their numbers instead, for example
        // 600/599/0.
        SCOPED_TRACE(::testing::Message() << row.configuration.roundDurationSeconds << "/"
                                          << row.configuration.nextPickLeadTimeSeconds << "/"
                                          << row.configuration.changeoverDurationSeconds);
        auto result = validateTimerConfiguration(row.configuration);
        if (row.message == nullptr)
            EXPECT_TRUE(succeeded(result));
        else
            EXPECT_TRUE(failsWith(result, row.message));
    }
    // The check of the whole configuration also accepts the game-based kind, which is built
    // without any timer values.
    EXPECT_TRUE(succeeded(validateEventConfiguration(EventConfiguration::gameBased())));
}

TEST(Event, lifecycle_draft_running_finished)
{
    const Event event = draft();
    auto running = startEvent(event, 2000);
    ASSERT_TRUE(succeeded(running));
    EXPECT_EQ(running->status, EventStatus::RUNNING);
    EXPECT_EQ(running->startedAt, 2000);
    EXPECT_EQ(event.status, EventStatus::DRAFT) << "transitions leave their input untouched";

    // Finishing at the very instant of the start is allowed: 2000 is not before 2000. The refusals
    // below use 4999 against a start of 5000 for the other side of that limit.
    auto finished = finishEvent(*running, 2000);
    ASSERT_TRUE(succeeded(finished));
    EXPECT_EQ(finished->status, EventStatus::FINISHED);
    EXPECT_EQ(finished->finishedAt, 2000);
}

TEST(Event, cancel_from_draft_or_running)
{
    // draft() was created at 1000, so cancelling at 1000 tests the earliest allowed instant.
    auto fromDraft = cancelEvent(draft(), 1000);
    ASSERT_TRUE(succeeded(fromDraft));
    EXPECT_EQ(fromDraft->status, EventStatus::CANCELLED);
    EXPECT_EQ(fromDraft->cancelledAt, 1000);
    EXPECT_FALSE(fromDraft->startedAt);

    // Cancelling a running event keeps its start instant, so both times can be read afterwards.
    auto fromRunning = cancelEvent(*startEvent(draft(), 5000), 6000);
    ASSERT_TRUE(succeeded(fromRunning));
    EXPECT_EQ(fromRunning->startedAt, 5000);
    EXPECT_EQ(fromRunning->cancelledAt, 6000);
}

TEST(Event, lifecycle_refusals)
{
    const Event drafted = draft();                    // created at 1000
    const Event running = *startEvent(drafted, 5000); // started at 5000
    const Event finished = *finishEvent(running, 7000);
    const Event cancelled = *cancelEvent(drafted, 1000);
    struct Row
    {
        const char* name;
        // Holds the outcome itself, so the transitions run while the table is being built and the
        // loop only compares messages.
        Result<Event> result;
        const char* message;
    };
    // The instant 9000 is later than all those set above, so the rows using it can fail only on
    // the status. The other rows fail on time: 4000 is after the creation at 1000 but before the
    // start at 5000, so a running event is measured against its start. The instant -1 is also
    // before creation, yet the timestamp message is expected, so the form of the instant is
    // checked first.
    const Row rows[] = {
        {"start running", startEvent(running, 9000), "only a draft event can be started"},
        {"start cancelled", startEvent(cancelled, 9000), "only a draft event can be started"},
        {"start before creation",
         startEvent(drafted, 999),
         "event cannot start before it was created"},
        {"start at negative instant",
         startEvent(drafted, -1),
         "timestamp must be a finite, non-negative integer in milliseconds"},
        {"finish draft", finishEvent(drafted, 9000), "only a running event can be finished"},
        {"finish finished", finishEvent(finished, 9000), "only a running event can be finished"},
        {"finish before start",
         finishEvent(running, 4999),
         "event cannot finish before it started"},
        {"cancel finished",
         cancelEvent(finished, 9000),
         "only a draft or running event can be cancelled"},
        {"cancel cancelled",
         cancelEvent(cancelled, 9000),
         "only a draft or running event can be cancelled"},
        {"cancel running before start",
         cancelEvent(running, 4000),
         "event cannot be cancelled before its current lifecycle"},
        {"cancel draft before creation",
         cancelEvent(drafted, 999),
         "event cannot be cancelled before its current lifecycle"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(failsWith(row.result, row.message));
    }
}
