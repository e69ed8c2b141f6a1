/*
 * Runs the event service through creating, listing, opening and updating events, and pins down
 * which requests it refuses, with which code and message. Calls act as "admin" or "operator" on
 * the shared fixture, and results are checked both on the returned value and in the repository.
 * Statuses past draft are reached through moveTo, which bypasses the service and leaves the stored
 * revision at 0. Updates must name the stored revision, and a successful one raises it by one.
 */
#include "AdministrationFixture.h"
#include "foundation/SafeInteger.h"

#include <functional>

using namespace qv;
using test::failsWith;

namespace {

// Adds one helper that puts an event into a given status and one that turns an event back into an
// input, so that a test can change a single field and keep the rest equal to what is stored.
class EventAdministration : public test::AdministrationTest
{
protected:
    // Stores the event moved on to `status` straight through the repository.
    domain::Event moveTo(domain::Event event, domain::EventStatus status)
    {
        // One timestamp serves both transitions, so a finished event starts and ends in the same
        // millisecond.
        const auto now = env.clock.nowMs();
        auto moved = domain::startEvent(event, now);
        // FINISHED and CANCELLED are both reached by way of a started event. A failed step skips
        // the next one, so its error is still there for the check below.
        if (moved && status == domain::EventStatus::FINISHED)
            moved = domain::finishEvent(*moved, now);
        if (moved && status == domain::EventStatus::CANCELLED)
            moved = domain::cancelEvent(*moved, now);
        // The streamed error is evaluated only when the check fails, so error() is not called on a
        // successful result.
        EXPECT_TRUE(moved.ok()) << moved.error();
        QV_EXPECT_OK(
            env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
                return env.persistence.events.save(*moved, tx);
            }));
        return *moved;
    }

    services::EventInput inputFor(const domain::Event& event)
    {
        // The braces fill the input by position, so this order must follow the order of the
        // members in EventInput.
        return {event.name, event.mode, event.format, event.configuration, event.feeMinor};
    }
};

TEST_F(EventAdministration, creates_draft_events_at_revision_zero)
{
    // The draft input brings the timer configuration with it. Only name and fee are set here, so
    // the 600, 30 and 60 seconds checked below come from those defaults.
    auto input = services::newEventInputDraft();
    input.name = "  Saturday Ladder ";
    input.feeMinor = 500;
    auto timed = events.createEvent("admin", input);
    QV_ASSERT_OK(timed);
    EXPECT_EQ(timed->name, "Saturday Ladder");
    EXPECT_EQ(timed->status, domain::EventStatus::DRAFT);
    EXPECT_EQ(timed->createdAt, env.clock.nowMs());
    EXPECT_EQ(timed->configuration.timer->roundDurationSeconds, 600);
    EXPECT_EQ(timed->configuration.timer->nextPickLeadTimeSeconds, 30);
    EXPECT_EQ(timed->configuration.timer->changeoverDurationSeconds, 60);
    EXPECT_FALSE(timed->configuration.timer->autoPick);
    EXPECT_EQ(env.persistence.events.getRevision(timed->id).value(), 0);

    // Without this step both events would carry the same creation time, and the newest-first order
    // checked below would not follow from it.
    env.clock.advanceMs(1000);
    auto games = events.createEvent("admin",
                                    {"Friday Games",
                                     domain::EventMode::GAME_BASED,
                                     domain::EventFormat::SINGLES,
                                     domain::EventConfiguration::gameBased(),
                                     std::nullopt});
    QV_ASSERT_OK(games);
    EXPECT_EQ(games->configuration, domain::EventConfiguration::gameBased());

    auto listed = events.listEvents("admin");
    QV_ASSERT_OK(listed);
    ASSERT_EQ(listed->size(), 2U);
    EXPECT_EQ((*listed)[0].id, games->id); // newest first
    // Comparing whole events shows that what was stored reads back equal to what createEvent
    // returned.
    EXPECT_EQ((*listed)[1], *timed);

    auto opened = events.openEvent("admin", timed->id);
    QV_ASSERT_OK(opened);
    EXPECT_EQ(opened->event, *timed);
    EXPECT_EQ(opened->revision, 0);
    EXPECT_TRUE(failsWith(
        events.openEvent("admin", "missing"), ErrorCode::NOT_FOUND, "The Event was not found."));
    // Reading the events list is an Admin's right, checked with the read.
    for (const auto& refused :
         {events.listEvents("operator").error(), events.openEvent("operator", timed->id).error()})
        EXPECT_EQ(refused.code, ErrorCode::UNAUTHORIZED);
}

TEST_F(EventAdministration, refuses_inputs_that_break_the_event_rules)
{
    using Edit = std::function<void(services::EventInput&)>;
    // Each row breaks one rule of an otherwise valid input, so the message can come from that rule
    // alone. The limits are tested at their edge: a lead time of 600 fails because it must be less
    // than the round duration, which is also 600 by default, and the upper bounds are passed by
    // exactly one.
    const struct
    {
        const char* message;
        Edit edit;
    } rows[] = {
        {"event name must not be blank", [](auto& in) { in.name = " "; }},
        {"round duration must be a positive integer",
         [](auto& in) { in.configuration.timer->roundDurationSeconds = 0; }},
        {"round duration must be a positive integer",
         [](auto& in) { in.configuration.timer->roundDurationSeconds = kMaxSafeInteger + 1; }},
        {"next-pick lead time must be a non-negative integer less than round duration",
         [](auto& in) { in.configuration.timer->nextPickLeadTimeSeconds = 600; }},
        {"changeover duration must be a non-negative integer",
         [](auto& in) { in.configuration.timer->changeoverDurationSeconds = kMaxSafeInteger + 1; }},
        {"event fee must be a non-negative integer", [](auto& in) { in.feeMinor = -1; }},
        {"event fee must be a non-negative integer",
         [](auto& in) { in.feeMinor = kMaxSafeInteger + 1; }},
        {"event mode must match configuration mode",
         [](auto& in) { in.mode = domain::EventMode::GAME_BASED; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // A fresh input for each row keeps one row's damage out of the next. The name is set
        // before the edit so that the blank-name row can overwrite it.
        auto input = services::newEventInputDraft();
        input.name = "Night";
        row.edit(input);
        EXPECT_TRUE(failsWith(
            events.createEvent("admin", input), ErrorCode::INVALID_RUNTIME_STATE, row.message));
    }
    EXPECT_TRUE(failsWith(events.createEvent("operator", services::newEventInputDraft()),
                          ErrorCode::UNAUTHORIZED,
                          "The User is not authorized to perform this operation."));
    // A refused creation must leave nothing behind, so the list is still empty after all the rows.
    EXPECT_TRUE(events.listEvents("admin").value().empty());
}

TEST_F(EventAdministration, a_draft_takes_the_whole_input)
{
    const auto draft = addEvent("Draft night");
    // Differs from the draft in its name, mode and fee, and has blanks around the name to show
    // that updates trim it as creation does.
    services::EventInput input{" Games night ",
                               domain::EventMode::GAME_BASED,
                               domain::EventFormat::SINGLES,
                               domain::EventConfiguration::gameBased(),
                               800};
    // The third value is the revision the caller believes is stored. A new draft is at 0, so this
    // update is accepted and moves it to 1.
    auto updated = events.updateEvent({"admin", draft.id, 0, input});
    QV_ASSERT_OK(updated);
    EXPECT_EQ(updated->revision, 1);
    EXPECT_EQ(updated->event.name, "Games night");
    EXPECT_EQ(updated->event.mode, domain::EventMode::GAME_BASED);
    EXPECT_EQ(updated->event.feeMinor, 800);
    EXPECT_EQ(updated->event.status, domain::EventStatus::DRAFT);
    // The creation time is not part of the input, so replacing the whole input must leave it
    // alone.
    EXPECT_EQ(updated->event.createdAt, draft.createdAt);
    // Reads past the service, so the check covers what was saved and not only what updateEvent
    // returned.
    auto stored = env.persistence.events.findById(draft.id).value();
    EXPECT_EQ(stored->configuration, domain::EventConfiguration::gameBased());
    EXPECT_EQ(env.persistence.events.getRevision(draft.id).value(), 1);
}

TEST_F(EventAdministration, a_running_event_may_only_be_renamed)
{
    const auto running = moveTo(addEvent("Club night"), domain::EventStatus::RUNNING);
    // Starting from the stored values makes the name the only difference, which is the one change
    // a running event accepts.
    auto input = inputFor(running);
    input.name = "Club night (late)";
    auto renamed = events.updateEvent({"admin", running.id, 0, input});
    QV_ASSERT_OK(renamed);
    EXPECT_EQ(renamed->event.name, "Club night (late)");
    EXPECT_EQ(renamed->event.status, domain::EventStatus::RUNNING);
    EXPECT_EQ(renamed->revision, 1);

    using Edit = std::function<void(services::EventInput&)>;
    // Each entry changes one locked field. A fee change is refused with the same message as a
    // change of format or configuration.
    const Edit changes[] = {
        [](auto& in) { in.feeMinor = 1000; },
        [](auto& in) { in.format = domain::EventFormat::SINGLES; },
        [](auto& in) { in.configuration.timer->autoStart = true; },
    };
    for (const auto& change : changes) {
        auto changed = inputFor(running);
        change(changed);
        // The rename above moved the revision to 1, so these requests must pass 1. With 0 they
        // would be refused as stale instead of for the change itself.
        EXPECT_TRUE(failsWith(events.updateEvent({"admin", running.id, 1, changed}),
                              ErrorCode::INVALID_RUNTIME_STATE,
                              "Running Event mode, format, and configuration cannot be changed."));
    }
    EXPECT_EQ(env.persistence.events.getRevision(running.id).value(), 1);
}

TEST_F(EventAdministration, update_refusals_come_in_order)
{
    const auto draft = addEvent("Draft night");
    const auto finished = moveTo(addEvent("Last week"), domain::EventStatus::FINISHED);
    const auto cancelled = moveTo(addEvent("Rained off"), domain::EventStatus::CANCELLED);
    // The blank name travels along in the first four rows as a second fault that must not be
    // reported too early.
    auto blank = inputFor(draft);
    blank.name = "";

    // The first four rows carry more than one fault, so the code returned shows which check runs
    // first: authorization, then existence, then revision, then the input rules, then the status.
    // The blank name on a finished event, for example, is reported as a blank name and not as a
    // finished event. The last two rows have valid input and reach the status check.
    const struct
    {
        const char* label;
        services::EventUpdate request;
        ErrorCode code;
        const char* message;
    } rows[] = {
        {"operator",
         {"operator", "missing", 0, blank},
         ErrorCode::UNAUTHORIZED,
         "The User is not authorized to perform this operation."},
        {"unknown event",
         {"admin", "missing", 5, blank},
         ErrorCode::NOT_FOUND,
         "The Event was not found."},
        {"stale before rules",
         {"admin", draft.id, 3, blank},
         ErrorCode::STALE_REVISION,
         "The Event revision has changed."},
        {"rules before status",
         {"admin", finished.id, 0, blank},
         ErrorCode::INVALID_RUNTIME_STATE,
         "event name must not be blank"},
        {"finished",
         {"admin", finished.id, 0, inputFor(finished)},
         ErrorCode::INVALID_RUNTIME_STATE,
         "Finished or cancelled Events cannot be edited."},
        {"cancelled",
         {"admin", cancelled.id, 0, inputFor(cancelled)},
         ErrorCode::INVALID_RUNTIME_STATE,
         "Finished or cancelled Events cannot be edited."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto result = events.updateEvent(row.request);
        EXPECT_TRUE(failsWith(result, row.code, row.message));
        // The error details must let a caller see both sides: 3 is the revision the request named,
        // 0 the one stored.
        if (row.code == ErrorCode::STALE_REVISION) {
            EXPECT_EQ(result.error().details["expectedRevision"], 3);
            EXPECT_EQ(result.error().details["actualRevision"], 0);
        }
    }
    // None of the refused requests may have written anything, neither a name nor a new revision.
    EXPECT_EQ(env.persistence.events.findById(draft.id).value()->name, "Draft night");
    EXPECT_EQ(env.persistence.events.getRevision(finished.id).value(), 0);
}

} // namespace
