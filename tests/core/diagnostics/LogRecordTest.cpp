/*
 * Tests how a log record is built from a request and read back from JSON. The rules come in two
 * strengths: a context value that fails costs only its own field, while a bad catalogued event id,
 * category, operation id, timestamp or level costs the whole record. Most tests go through
 * buildRecord, which supplies a valid timestamp so that the input under test decides the outcome.
 * The last test feeds toJson output to fromJson to show that stored records face the same rules
 * again.
 */
#include "diagnostics/LogRecord.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qv::diagnostics;
using qv::Json;

namespace {

constexpr std::string_view kTimestamp = "2024-03-09T19:05:07.042Z";

std::optional<LogRecord> buildRecord(std::string_view event,
                                     std::string_view category,
                                     const Json& context,
                                     const OperationContext& operation = {},
                                     LogLevel level = LogLevel::INFO)
{
    // build takes the category before the event, the reverse of this helper. Both are string
    // views, so a swap would compile and show up only as a missing record.
    return LogRecord::build(kTimestamp, level, category, event, operation, context);
}

} // namespace

TEST(LogRecord, identifier_text_is_one_to_128_printable_ascii_characters_without_blanks)
{
    struct Case
    {
        std::string text;
        bool valid;
    };
    // The lengths 128 and 129 sit on either side of the limit. '!' and '~' are the first and last
    // printable ASCII characters once the blank is excluded, and 0x7f is the code just past them.
    // The last case ends in a two-byte UTF-8 letter, whose bytes lie above ASCII.
    const Case cases[] = {
        {"a", true},
        {"!~", true},
        {std::string(128, 'x'), true},
        {"", false},
        {std::string(129, 'x'), false},
        {"Ann Smith", false},
        {"tab\there", false},
        {"line\n", false},
        {"del\x7f", false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isIdentifierText(c.text), c.valid) << c.text;
}

TEST(LogRecord, context_values_are_kept_or_left_out_by_their_rule)
{
    struct Case
    {
        const char* name;
        Json value;
        // Empty when the value has to be left out.
        std::optional<Json> kept;
    };
    // Numbers may run from 0 to 1'000'000'000 inclusive, so 1'000'000'001 is left out and so is an
    // instant in milliseconds. A list may hold up to 16 entries, none included, and a single entry
    // that is not identifier text costs the whole list, not just itself.
    const Case cases[] = {
        {"identifier text", "ROUND_LOCKED", Json("ROUND_LOCKED")},
        {"text with a blank", "Ann Smith", std::nullopt},
        {"empty text", "", std::nullopt},
        {"zero", 0, Json(0)},
        {"upper bound", 1'000'000'000, Json(1'000'000'000)},
        {"above the bound", 1'000'000'001, std::nullopt},
        {"1.5e9", 1.5e9, std::nullopt},
        {"an instant in ms", 1'700'000'000'000, std::nullopt},
        {"negative", -1, std::nullopt},
        {"fraction", 12.5, Json(12.5)},
        {"whole double written as integer", 250.0, Json(250)},
        {"negative fraction", -0.5, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"true", true, Json(true)},
        {"false", false, Json(false)},
        {"empty list", Json::array(), Json::array()},
        {"list of 16 ids",
         Json(std::vector<std::string>(16, "p")),
         Json(std::vector<std::string>(16, "p"))},
        {"list of 17 ids", Json(std::vector<std::string>(17, "p")), std::nullopt},
        {"list with a blank entry", Json::array({"p1", "p 2"}), std::nullopt},
        {"list with a number", Json::array({"p1", 2}), std::nullopt},
        {"object", Json{{"a", 1}}, std::nullopt},
        {"null", Json(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto kept = sanitizeContextValue(c.value);
        EXPECT_EQ(kept.has_value(), c.kept.has_value()) << c.name;
        // A difference in presence is already reported above; the guard keeps such a case from
        // reading an empty optional.
        if (kept && c.kept) {
            EXPECT_EQ(*kept, *c.kept) << c.name;
            // 250 and 250.0 compare equal as Json numbers, so only the written text shows that the
            // whole double became an integer: "250" against "250.0".
            EXPECT_EQ(kept->dump(), c.kept->dump()) << c.name;
        }
    }
}

TEST(LogRecord, a_failing_field_is_left_out_and_the_record_survives)
{
    // Four fields fail, each for its own reason: below zero, above the upper bound, text with a
    // blank, and a list of 17. The two good ones must come through untouched.
    const auto record = buildRecord("round.started",
                                    "round",
                                    {{"eventId", "event-1"},
                                     {"roundNumber", -1},
                                     {"remainingMs", 1.5e9},
                                     {"kind", "has blank"},
                                     {"playerIds", std::vector<std::string>(17, "p")},
                                     {"gameCount", 3}});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->context(), (Json{{"eventId", "event-1"}, {"gameCount", 3}}));
}

TEST(LogRecord, a_bad_event_id_drops_the_whole_record)
{
    // The event id is held to a stricter rule than other fields. 42 and the list would both be
    // kept as ordinary context values, yet as an event id they drop the record, as do the two bad
    // texts.
    for (const Json& eventId : {Json(""), Json("event 1"), Json(42), Json::array({"e1"})}) {
        EXPECT_FALSE(buildRecord("player.checked_in", "player", {{"eventId", eventId}}))
            << eventId.dump();
    }
    // A null event id is an absent one.
    const auto record =
        buildRecord("player.checked_in", "player", {{"eventId", nullptr}, {"revision", 2}});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->context(), (Json{{"revision", 2}}));
    EXPECT_FALSE(record->eventId());
}

TEST(LogRecord, only_catalogued_fields_are_taken)
{
    // The last three values would all pass as identifier text. They disappear because the entry
    // for player.checked_in does not list their names, so a new field reaches the log only once
    // the catalogue has it.
    const auto record = buildRecord("player.checked_in",
                                    "player",
                                    {{"eventId", "e1"},
                                     {"playerId", "p1"},
                                     {"firstName", "Ann"},
                                     {"pin", "1234"},
                                     {"sql", "DELETE"}});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->context(), (Json{{"eventId", "e1"}, {"playerId", "p1"}}));
    EXPECT_EQ(record->eventId(), "e1");
}

TEST(LogRecord, an_event_id_outside_the_catalogue_entry_is_not_taken_and_not_checked)
{
    // An empty event id drops a player.checked_in record, but build.info does not list eventId, so
    // here the same value has no effect.
    const auto record =
        buildRecord("build.info", "build", {{"eventId", ""}, {"appVersion", "1.5.0"}});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->context(), (Json{{"appVersion", "1.5.0"}}));
}

TEST(LogRecord, only_the_first_24_catalogue_fields_count)
{
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i)
        names.push_back("field" + std::to_string(i));
    // The catalogue's own entries stay within kMaxContextFields, so going past the limit takes a
    // hand-made entry and the build overload that accepts one.
    CatalogueEntry wide{"round.started", "round", {}};
    for (const auto& name : names)
        wide.fields.emplace_back(name);
    Json context = Json::object();
    for (const auto& name : names)
        context[name] = 1;

    const auto record = LogRecord::build(wide, kTimestamp, LogLevel::INFO, "round", {}, context);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->context());
    EXPECT_EQ(record->context()->size(), kMaxContextFields);
    // Counting starts at field0, so field23 is the 24th and last to fit, and field24 is the first
    // to be cut although its value is valid.
    EXPECT_TRUE(record->context()->contains("field23"));
    EXPECT_FALSE(record->context()->contains("field24"));
}

TEST(LogRecord, a_context_with_no_surviving_field_is_left_out)
{
    // The only field is out of range, which leaves nothing to keep. The context is then absent,
    // not an empty object, and its key is missing from the JSON. A null context ends the same way.
    const auto record = buildRecord("round.started", "round", {{"roundNumber", -3}});
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->context());
    EXPECT_FALSE(record->toJson().contains("context"));
    EXPECT_FALSE(buildRecord("app.started", "app", Json())->context());
}

TEST(LogRecord, records_that_break_a_rule_are_dropped)
{
    struct Case
    {
        const char* name;
        std::string_view timestamp;
        std::string_view event;
        std::string_view category;
        OperationContext operation;
        Json context;
    };
    // Each row breaks one rule and keeps the rest valid, so a record that does get built points at
    // the rule that failed. The ui row shows that a known category is not enough, since it must be
    // the one the event belongs to. Operation ids may be absent, but one that is present and
    // empty, blank or too long drops the record instead of being left out like a context field.
    const Case cases[] = {
        {"unknown event", kTimestamp, "player.renamed", "player", {}, Json::object()},
        {"unknown category", kTimestamp, "round.locked", "rounds", {}, Json::object()},
        {"category not the event's", kTimestamp, "round.locked", "timer", {}, Json::object()},
        {"category without events", kTimestamp, "round.locked", "ui", {}, Json::object()},
        {"blank operation id",
         kTimestamp,
         "round.locked",
         "round",
         {"op 1", {}, {}},
         Json::object()},
        {"empty parent id", kTimestamp, "round.locked", "round", {"op-1", "", {}}, Json::object()},
        {"long transaction id",
         kTimestamp,
         "round.locked",
         "round",
         {{}, {}, std::string(129, 't')},
         Json::object()},
        {"context is a list", kTimestamp, "round.locked", "round", {}, Json::array({"eventId"})},
        {"context is text", kTimestamp, "round.locked", "round", {}, Json("eventId")},
        {"timestamp not ISO", "2024-03-09 19:05:07", "round.locked", "round", {}, Json::object()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(LogRecord::build(
            c.timestamp, LogLevel::INFO, c.category, c.event, c.operation, c.context))
            << c.name;
    }
    // A cast can carry a number that matches no level. The null context is accepted elsewhere, so
    // the level alone causes the drop.
    EXPECT_FALSE(LogRecord::build(
        kTimestamp, static_cast<LogLevel>(7), "round", "round.locked", {}, Json()));
}

TEST(LogRecord, writes_ids_only_when_given)
{
    // The ids are given in the order operation, parent, transaction. The parent is absent, so its
    // key must be missing from the JSON, not written as null.
    const auto record = buildRecord("round.locked",
                                    "round",
                                    {{"eventId", "e1"}},
                                    {"op-1", std::nullopt, "tx-9"},
                                    LogLevel::DEBUG);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->toJson(),
              (Json{{"timestamp", kTimestamp},
                    {"level", "DEBUG"},
                    {"category", "round"},
                    {"event", "round.locked"},
                    {"operationId", "op-1"},
                    {"transactionId", "tx-9"},
                    {"context", {{"eventId", "e1"}}}}));
}

TEST(LogRecord, a_stored_record_is_rebuilt_by_the_same_rules)
{
    const auto original = buildRecord(
        "round.locked", "round", {{"eventId", "e1"}, {"revision", 4}}, {"op-1", "op-0", {}});
    ASSERT_TRUE(original);
    EXPECT_EQ(LogRecord::fromJson(original->toJson()), original);

    // Damage inside the context costs only the damaged parts: -4 is out of range and playerName is
    // not a field of round.locked, so the event id alone remains.
    Json tampered = original->toJson();
    tampered["context"]["revision"] = -4;
    tampered["context"]["playerName"] = "Ann";
    const auto rebuilt = LogRecord::fromJson(tampered);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->context(), (Json{{"eventId", "e1"}}));

    // Damage outside the context drops the record. A wrong type, such as the number 17 or the
    // null, must give an empty result and not an exception.
    for (const auto& [key, value] : {std::pair<const char*, Json>{"level", "NOTICE"},
                                     {"timestamp", "yesterday"},
                                     {"operationId", 17},
                                     {"event", nullptr}}) {
        Json broken = original->toJson();
        broken[key] = value;
        EXPECT_FALSE(LogRecord::fromJson(broken)) << key;
    }
    EXPECT_FALSE(LogRecord::fromJson(Json::array()));
}
