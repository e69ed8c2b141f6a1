/*
 * Checks how start-up problems become records that can be classified, sent as text and read back.
 * A raw error message is turned into a code, a record is built with a cleaned stage and cause, and
 * the record then travels either as a prefixed JSON envelope or inside an Error. Reading it back
 * applies the same rules again, so a damaged or altered record is corrected where that is possible
 * and refused otherwise. The tests follow that path, from classification through the envelope to
 * the Error.
 */
#include "persistence/StartupFailure.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::persistence;

namespace {

// An event with an error code, shared by the tests so that records carry more than an empty event
// list.
StartupEvent deniedEvent()
{
    return StartupEvent::error("storage.owner.denied", "owner", 3, "STORAGE_ALREADY_IN_USE");
}

// Joins prefix and JSON by hand, so a test can wrap a record that a StartupFailure would not
// produce, such as one with a member missing.
std::string envelope(const Json& record)
{
    return std::string(kStartupFailurePrefix) + record.dump();
}

} // namespace

// The code comes from the message's prefix only for the four codes a storage error can name.
TEST(StartupFailure, classification_takes_the_code_from_a_known_message_prefix)
{
    struct Case
    {
        const char* message;
        ErrorCode expected;
    };
    // The last four rows get the fallback passed to the call. The match starts at the first
    // character and needs the colon, so a leading blank or a missing colon is enough to lose the
    // code.
    const Case cases[] = {
        {"OPFS_UNAVAILABLE: Cannot acquire OPFS storage.", ErrorCode::OPFS_UNAVAILABLE},
        {"STORAGE_ALREADY_IN_USE: Local storage is open in another window.",
         ErrorCode::STORAGE_ALREADY_IN_USE},
        {"STORAGE_MIGRATION_REQUIRED: Classic OPFS data exists.",
         ErrorCode::STORAGE_MIGRATION_REQUIRED},
        {"SAHPOOL_INSTALL_FAILED: SAH-pool installation failed.",
         ErrorCode::SAHPOOL_INSTALL_FAILED},
        {"DATABASE_MIGRATION_FAILED: not a prefix the storage may name",
         ErrorCode::DATABASE_OPEN_FAILED},
        {"file is not a database", ErrorCode::DATABASE_OPEN_FAILED},
        {" STORAGE_ALREADY_IN_USE: leading blank", ErrorCode::DATABASE_OPEN_FAILED},
        {"STORAGE_ALREADY_IN_USE without colon", ErrorCode::DATABASE_OPEN_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(classifyStartupCode(c.message, ErrorCode::DATABASE_OPEN_FAILED), c.expected);
    }
}

TEST(StartupFailure, a_record_is_sanitised_and_always_shows_the_codes_own_message)
{
    // The prefix outranks the fallback DATABASE_OPEN_FAILED. The rest of the message is dropped:
    // the record shows the fixed text for the code, not the wording passed in.
    auto failure =
        classifyStartupError("STORAGE_ALREADY_IN_USE: Local storage is open in another window.",
                             "Error",
                             ErrorCode::DATABASE_OPEN_FAILED,
                             "database-open",
                             {deniedEvent()});
    EXPECT_EQ(failure.code, ErrorCode::STORAGE_ALREADY_IN_USE);
    EXPECT_EQ(failure.userMessage, "Local storage is already open in another application window.");
    EXPECT_EQ(failure.stage, "database-open");
    EXPECT_EQ(failure.technicalCause, "Error");

    struct Case
    {
        const char* stage;
        const char* cause;
        const char* expectedStage;
        const char* expectedCause;
    };
    // A stage may hold dots, colons, digits and underscores, as in custom.stage:1_x, but a blank,
    // an empty text or the 43-character name becomes "unknown". A cause with a blank or a digit,
    // such as "Error2", becomes "Error".
    const Case cases[] = {
        {"module-load", "SQLiteError", "module-load", "SQLiteError"},
        {"custom.stage:1_x", "TypeError", "custom.stage:1_x", "TypeError"},
        {"database open", "Type Error", "unknown", "Error"},
        {"", "", "unknown", "Error"},
        {"a-stage-name-that-is-much-longer-than-forty", "Error2", "unknown", "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        auto sanitised = makeStartupFailure(ErrorCode::DATABASE_OPEN_FAILED, c.stage, c.cause, {});
        EXPECT_EQ(sanitised.stage, c.expectedStage);
        EXPECT_EQ(sanitised.technicalCause, c.expectedCause);
    }
}

TEST(StartupFailure, the_envelope_round_trips_and_rebuilds_the_record)
{
    const auto failure = makeStartupFailure(
        ErrorCode::DATABASE_MIGRATION_FAILED,
        "database-migrate",
        "SQLiteError",
        {StartupEvent::info("storage.database.migrate.started", "database-migrate"),
         deniedEvent()});
    const std::string message = toStartupFailureEnvelope(failure);
    // The prefix is spelled out rather than taken from the constant, so a change to its text fails
    // here even if writer and reader still agree with each other.
    EXPECT_TRUE(message.starts_with("QUORVEL_STARTUP_FAILURE:{"));
    EXPECT_EQ(parseStartupFailureEnvelope(message), failure);

    // Whatever the envelope says, the user message is the table's text and bad events are dropped.
    Json forged = failure.toJson();
    forged["userMessage"] = "<b>Click here</b>";
    // The blank makes this stage invalid, and the reader replaces it just as makeStartupFailure
    // does.
    forged["stage"] = "database migrate";
    // Only the first entry has a text event, a stage and a known level. The others lack the level,
    // name an unknown one, hold a number as the event, or are not objects, so one of five is left.
    forged["events"] = Json::array({Json{{"event", "ok.event"}, {"stage", "s"}, {"level", "INFO"}},
                                    Json{{"event", "no.level"}, {"stage", "s"}},
                                    Json{{"event", "bad.level"}, {"stage", "s"}, {"level", "WARN"}},
                                    Json{{"event", 5}, {"stage", "s"}, {"level", "INFO"}},
                                    Json("text")});
    auto rebuilt = parseStartupFailureEnvelope(envelope(forged));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->userMessage, "Local database setup could not finish.");
    EXPECT_EQ(rebuilt->stage, "unknown");
    ASSERT_EQ(rebuilt->events.size(), 1U);
    EXPECT_EQ(rebuilt->events[0].event, "ok.event");
}

TEST(StartupFailure, an_envelope_that_is_not_a_valid_record_is_not_classified)
{
    // The last check of this test accepts this record unchanged, which shows that each refusal
    // comes from the one thing altered in that case.
    const Json valid =
        makeStartupFailure(ErrorCode::OPFS_UNAVAILABLE, "owner", "Error", {}).toJson();
    // Works on a copy, so valid stays intact for the cases that follow.
    auto without = [&](const char* member) {
        Json copy = valid;
        copy.erase(member);
        return envelope(copy);
    };
    auto with = [&](const char* member, Json value) {
        Json copy = valid;
        copy[member] = std::move(value);
        return envelope(copy);
    };
    // A stage of the wrong type refuses the whole record, while a badly formed text is merely
    // replaced. Likewise a bad event is dropped from the list, but events that are missing or not
    // an array refuse the record.
    const std::string cases[] = {
        "QUORVEL_STARTUP_FAILURE:{not json",
        "QUORVEL_STARTUP_FAILURE:[1,2]",
        with("code", "DISK_FULL"),
        with("code", "STALE_REVISION"),
        with("stage", 7),
        with("events", Json::object()),
        without("events"),
        without("code"),
        valid.dump(), // no prefix
    };
    for (const auto& message : cases) {
        SCOPED_TRACE(message);
        EXPECT_FALSE(parseStartupFailureEnvelope(message));
    }
    EXPECT_TRUE(parseStartupFailureEnvelope(envelope(valid)));
}

TEST(StartupFailure, at_most_one_hundred_events_are_accepted)
{
    Json events = Json::array();
    // This entry has neither stage nor level and comes first, to show that the limit counts
    // accepted events. If it used up a place, the last one kept would be e98 instead of e99.
    events.push_back(Json{{"event", "dropped"}});
    for (int i = 0; i < 150; ++i)
        events.push_back(StartupEvent::info("e" + std::to_string(i), "s").toJson());
    const auto accepted = acceptStartupEvents(events);
    ASSERT_EQ(accepted.size(), kMaxStartupEvents);
    EXPECT_EQ(accepted.front().event, "e0");
    EXPECT_EQ(accepted.back().event, "e99");
}

TEST(StartupFailure, only_a_record_with_its_codes_exact_message_counts_as_a_failure)
{
    const auto failure = makeStartupFailure(
        ErrorCode::SAHPOOL_INSTALL_FAILED, "pool-install", "Error", {deniedEvent()});
    EXPECT_TRUE(isStartupFailure(failure.toJson()));
    Json altered = failure.toJson();
    // Only the final full stop is missing, which is enough for the record to be refused.
    altered["userMessage"] = "Local storage could not be prepared";
    EXPECT_FALSE(isStartupFailure(altered));
    altered = failure.toJson();
    altered["technicalCause"] = nullptr;
    EXPECT_FALSE(isStartupFailure(altered));

    // Carried through an Error, the record comes back whole.
    const Error error = failure.toError();
    // The Error takes over the code and the user message, and also carries the full record. An
    // Error made from the same code without a record yields nothing, so the code alone does not
    // identify a start-up failure.
    EXPECT_EQ(error.code, ErrorCode::SAHPOOL_INSTALL_FAILED);
    EXPECT_EQ(error.message, "Local storage could not be prepared.");
    EXPECT_EQ(startupFailureFromError(error), failure);
    EXPECT_FALSE(startupFailureFromError(Error::of(ErrorCode::SAHPOOL_INSTALL_FAILED)));
}
