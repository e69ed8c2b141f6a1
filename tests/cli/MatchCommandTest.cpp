// quorvel-cli match: every check of a matching request with its code and message, in the order
// they are made; unreadable requests; and answers that do not depend on anything but the night.
#include "Command.h"
#include "core/runtime/NightRecords.h"
#include "matching/MatchingSnapshotJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

using namespace qv;
using namespace qv::test;
using matching::EventMode;
using matching::MatchFormat;

namespace {

// A status of -1 marks an answer that no run has filled in. The raw text is kept beside the parsed
// JSON, because the last test compares bytes.
struct Answer
{
    int status = -1;
    std::string text;
    Json json;
};

// Refusals are read from standard output too, since `match` answers them as JSON. What goes to the
// error stream is dropped.
Answer runMatch(const std::string& input)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    cli::Console console{in, out, err};
    Answer answer;
    answer.status = cli::runCli({"match"}, console);
    answer.text = out.str();
    // With exceptions off, text that is not JSON gives a discarded value instead of a throw.
    // is_object() is then false, and the tests check that before they look inside.
    answer.json = Json::parse(answer.text, nullptr, false);
    return answer;
}

Json request(const std::string& operation, Json arguments)
{
    return {{"operation", operation}, {"arguments", std::move(arguments)}};
}

// Eight players checked in on two courts of a running night, one game played.
NightRecords night(EventMode mode = EventMode::TIMER_BASED)
{
    // Both modes get the same records, so a row that differs in mode differs in nothing else.
    NightRecords records(MatchFormat::DOUBLES, mode);
    // Levels go to the players in order: p01 has 9, p02 has 8, and so on down to p05 with 5, p06
    // with 4, p07 with 3 and p08 with 2.
    records.courts(2).players({9, 8, 7, 6, 5, 4, 3, 2});
    // p01 to p04 have played on c1. That leaves p05 to p08, the players of kGame, without a game
    // so far.
    records.game("c1", {"p01", "p02"}, {"p03", "p04"}, kEvening, kEvening + 15 * kMinute);
    return records;
}

Json snapshotOf(const NightRecords& records)
{
    return matching::toJson(records.build());
}

// A proposal for the court without a played game. Its teams add up to 5 + 4 = 9 and 3 + 2 = 5, a
// gap that answers_each_operation relies on.
const Json kGame = {{"courtId", "c2"},
                    {"format", "DOUBLES"},
                    {"teams", {{{"playerIds", {"p05", "p06"}}}, {{"playerIds", {"p07", "p08"}}}}},
                    {"source", "MANUAL"}};

// Takes the base by value, so kGame stays as it is. A merge patch goes key by key through objects
// but replaces an array whole: a patch with `teams` swaps out both teams, and one with `format`
// leaves them alone.
Json patched(Json base, const Json& patch)
{
    base.merge_patch(patch);
    return base;
}

using Edit = std::function<void(Json&)>;

// The rest of the snapshot stays valid, so a finished night is refused for its status alone.
const Edit kFinished = [](Json& s) { s["event"]["status"] = "FINISHED"; };
// Also put into rows that expect another code. There it is a second fault, which shows that the
// expected check is made before the snapshot is examined.
const Edit kNowNotWhole = [](Json& s) { s["now"] = 1.5; };
// One above the top of the scale from 1 to 10. It is a number, so the request can be read and the
// refusal comes later, from matching, with status 1.
const Edit kSkillEleven = [](Json& s) { s["players"][2]["skillLevel"] = 11; };

} // namespace

// Some rows carry two faults at once, and the code in the answer tells which check came first. A
// round asked of a game-based night whose `now` is 1.5 must answer EVENT_MODE_MISMATCH, while the
// same `now` on a timer-based night gives INVALID_SNAPSHOT.
TEST(MatchCommand, refuses_requests_in_the_order_of_its_checks)
{
    struct Row
    {
        const char* situation;
        const char* operation;
        EventMode mode;
        Edit snapshot;
        // Arguments beside the snapshot. `{}` makes a null value here, which the loop turns into
        // an empty object.
        Json extra;
        const char* code;
        const char* message;
    };
    // For rows whose fault lies in the other arguments, so that the snapshot stays sound.
    const auto none = [](Json&) {};
    const Json game = {{"game", kGame}};
    // The rows are grouped by operation. Beyond the shared checks, getNextMatch looks for its
    // court before it examines the snapshot, and validateProposedGame does the same with its
    // policy: court c9 and the priority ABSOLUTE are both reported although `now` is 1.5 as well.
    // A bad skill level gives MATCHING_REQUEST_FAILED for a round but ENGINE_ADAPTATION_FAILED for
    // a validation or an explanation.
    const Row rows[] = {
        {"round of a finished night",
         "generateRound",
         EventMode::TIMER_BASED,
         kFinished,
         {},
         "EVENT_NOT_RUNNING",
         "Round generation requires a running Event."},
        {"round of a game-based night",
         "generateRound",
         EventMode::GAME_BASED,
         kNowNotWhole,
         {},
         "EVENT_MODE_MISMATCH",
         "Round generation requires a Timer-Based Event."},
        {"now of 1.5",
         "generateRound",
         EventMode::TIMER_BASED,
         kNowNotWhole,
         {},
         "INVALID_SNAPSHOT",
         "Snapshot now must be a non-negative integer timestamp."},
        {"now of -1",
         "generateRound",
         EventMode::TIMER_BASED,
         [](Json& s) { s["now"] = -1; },
         {},
         "INVALID_SNAPSHOT",
         "Snapshot now must be a non-negative integer timestamp."},
        {"attendance after now",
         "generateRound",
         EventMode::TIMER_BASED,
         [](Json& s) {
             // The added pause lies one unit after `now`. The status is changed to match it and
             // the availability removed, so the time is what is left to refuse.
             auto& record = s["attendance"][1];
             record["events"].push_back(
                 {{"type", "PAUSED"}, {"at", s["now"].get<std::int64_t>() + 1}});
             record["status"] = "PAUSED";
             record.erase("currentAvailableSince");
         },
         {},
         "INVALID_SNAPSHOT",
         "Attendance timestamps must be chronological and not in the future."},
        {"away, but last back",
         "generateRound",
         EventMode::TIMER_BASED,
         [](Json& s) {
             // The reverse of the row before: here the time is acceptable, but the last event says
             // RESUMED while the status says PAUSED.
             auto& record = s["attendance"][1];
             record["events"].push_back({{"type", "RESUMED"}, {"at", kEvening + kMinute}});
             record["status"] = "PAUSED";
             record.erase("currentAvailableSince");
         },
         {},
         "INVALID_SNAPSHOT",
         "Unavailable attendance has incoherent current availability."},
        {"two pairings sharing a player",
         "generateRound",
         EventMode::TIMER_BASED,
         [](Json& s) {
             // p01 is the first player of one pairing and the second of the other, so comparing
             // like places alone would miss the clash.
             s["pairings"] = {{{"id", "a"},
                               {"eventId", "night"},
                               {"player1Id", "p01"},
                               {"player2Id", "p02"},
                               {"createdAt", kEvening}},
                              {{"id", "b"},
                               {"eventId", "night"},
                               {"player1Id", "p03"},
                               {"player2Id", "p01"},
                               {"createdAt", kEvening}}};
         },
         {},
         "INVALID_SNAPSHOT",
         "A player cannot belong to more than one active pairing."},
        {"a court selected twice",
         "generateRound",
         EventMode::TIMER_BASED,
         none,
         {{"selection", {{"courtIds", {"c1", "c1"}}, {"excludedPlayerIds", Json::array()}}}},
         "INVALID_SNAPSHOT",
         "Round selection options contain duplicate or unknown Courts or players."},
        {"an unknown player excluded",
         "generateRound",
         EventMode::TIMER_BASED,
         none,
         {{"selection", {{"courtIds", {"c1"}}, {"excludedPlayerIds", {"p99"}}}}},
         "INVALID_SNAPSHOT",
         "Round selection options contain duplicate or unknown Courts or players."},
        {"round with a skill level of 11",
         "generateRound",
         EventMode::TIMER_BASED,
         kSkillEleven,
         {},
         "MATCHING_REQUEST_FAILED",
         "skill level must be an integer from 1 to 10"},

        {"game of a finished night",
         "getNextMatch",
         EventMode::GAME_BASED,
         kFinished,
         {{"courtId", "c1"}},
         "EVENT_NOT_RUNNING",
         "Match generation requires a running Event."},
        {"game of a timed night, before the snapshot is checked",
         "getNextMatch",
         EventMode::TIMER_BASED,
         kNowNotWhole,
         {{"courtId", "c1"}},
         "EVENT_MODE_MISMATCH",
         "Match generation requires a Game-Based Event."},
        {"game for a court of another night",
         "getNextMatch",
         EventMode::GAME_BASED,
         kNowNotWhole,
         {{"courtId", "c9"}},
         "COURT_NOT_ASSIGNED_TO_EVENT",
         "Requested Court is not assigned to this Event."},
        {"game with now of 1.5",
         "getNextMatch",
         EventMode::GAME_BASED,
         kNowNotWhole,
         {{"courtId", "c1"}},
         "INVALID_SNAPSHOT",
         "Snapshot now must be a non-negative integer timestamp."},

        {"validation on a finished night",
         "validateProposedGame",
         EventMode::TIMER_BASED,
         kFinished,
         game,
         "EVENT_NOT_RUNNING",
         "Proposal validation requires a running Event."},
        {"validation relaxing ABSOLUTE",
         "validateProposedGame",
         EventMode::TIMER_BASED,
         kNowNotWhole,
         {{"game", kGame}, {"policy", {{"relaxedPriorities", {"ABSOLUTE"}}}}},
         "INVALID_VALIDATION_POLICY",
         "Validation policy contains a disallowed relaxation priority."},
        {"validation relaxing HIGH twice",
         "validateProposedGame",
         EventMode::TIMER_BASED,
         none,
         {{"game", kGame}, {"policy", {{"relaxedPriorities", {"HIGH", "NORMAL", "HIGH"}}}}},
         "INVALID_VALIDATION_POLICY",
         "Validation policy contains a disallowed relaxation priority."},
        {"validation with now of 1.5",
         "validateProposedGame",
         EventMode::TIMER_BASED,
         kNowNotWhole,
         game,
         "INVALID_SNAPSHOT",
         "Snapshot now must be a non-negative integer timestamp."},
        {"validation of three teams",
         "validateProposedGame",
         EventMode::TIMER_BASED,
         none,
         {{"game",
           patched(kGame,
                   {{"teams",
                     {{{"playerIds", {"p05"}}},
                      {{"playerIds", {"p06"}}},
                      {{"playerIds", {"p07"}}}}}})}},
         "ENGINE_ADAPTATION_FAILED",
         "Board proposal could not be adapted."},
        {"validation with a skill level of 11",
         "validateProposedGame",
         EventMode::TIMER_BASED,
         kSkillEleven,
         game,
         "ENGINE_ADAPTATION_FAILED",
         "skill level must be an integer from 1 to 10"},

        {"explanation on a finished night",
         "explainProposedGame",
         EventMode::GAME_BASED,
         kFinished,
         game,
         "EVENT_NOT_RUNNING",
         "Proposal explanation requires a running Event."},
        {"explanation with now of 1.5",
         "explainProposedGame",
         EventMode::GAME_BASED,
         kNowNotWhole,
         game,
         "INVALID_SNAPSHOT",
         "Snapshot now must be a non-negative integer timestamp."},
        {"explanation of one team",
         "explainProposedGame",
         EventMode::GAME_BASED,
         none,
         {{"game", patched(kGame, {{"teams", {{{"playerIds", {"p05", "p06"}}}}}})}},
         "ENGINE_ADAPTATION_FAILED",
         "Board proposal could not be explained."},
        {"explanation with a skill level of 11",
         "explainProposedGame",
         EventMode::GAME_BASED,
         kSkillEleven,
         game,
         "ENGINE_ADAPTATION_FAILED",
         "skill level must be an integer from 1 to 10"},
    };
    for (const auto& row : rows) {
        // A new night for each row, so the edit of one row cannot reach the next.
        Json snapshot = snapshotOf(night(row.mode));
        row.snapshot(snapshot);
        Json arguments = row.extra.is_object() ? row.extra : Json::object();
        // Set after the edit, because the assignment copies the snapshot. A change made to it
        // later would not reach the request.
        arguments["snapshot"] = snapshot;
        const auto answer = runMatch(request(row.operation, arguments).dump());
        // Status 1 says that the request was readable and matching refused it. Unreadable requests
        // give 2 in the next test.
        EXPECT_EQ(answer.status, 1) << row.situation;
        // Stops the test here, as looking up `error` in something other than an object would
        // throw.
        ASSERT_TRUE(answer.json.is_object()) << row.situation << ": " << answer.text;
        EXPECT_EQ(answer.json["ok"], false) << row.situation;
        EXPECT_EQ(answer.json["error"]["code"], row.code) << row.situation;
        EXPECT_EQ(answer.json["error"]["message"], row.message) << row.situation;
    }
}

// These requests fail while being read, so they share the code INVALID_ARGUMENT and status 2. What
// differs is the message, which for a misplaced value names the full path to it, such as
// `request.arguments.snapshot.players[0].skillLevel`.
TEST(MatchCommand, refuses_unreadable_requests_without_asking_matching)
{
    // Text where a number belongs is a reading error, in contrast to the number 11 above, which
    // reads well and is refused by matching.
    Json wrongType = request("generateRound", {{"snapshot", snapshotOf(night())}});
    wrongType["arguments"]["snapshot"]["players"][0]["skillLevel"] = "high";
    Json unknownFormat = request(
        "validateProposedGame",
        {{"snapshot", snapshotOf(night())}, {"game", patched(kGame, {{"format", "TRIPLES"}})}});
    // LOW is not a known priority, so reading fails with status 2. ABSOLUTE is known, and in the
    // test above the policy check refuses it with status 1.
    Json unknownPriority = request("validateProposedGame",
                                   {{"snapshot", snapshotOf(night())},
                                    {"game", kGame},
                                    {"policy", {{"relaxedPriorities", {"LOW"}}}}});
    // The night is game-based, as getNextMatch requires, which leaves the missing courtId as the
    // single fault.
    Json noCourt =
        request("getNextMatch", {{"snapshot", snapshotOf(night(EventMode::GAME_BASED))}});
    Json oneTeam = request("generateRound", {{"snapshot", snapshotOf(night())}});
    // night() holds one played game, so games[0] exists. A stored game must have two teams to be
    // read at all, whereas a proposed game with one team can be read and is refused later with
    // ENGINE_ADAPTATION_FAILED.
    oneTeam["arguments"]["snapshot"]["games"][0]["teams"].erase(1);

    struct Row
    {
        const char* situation;
        // A string rather than Json, because some of the inputs are not valid JSON.
        std::string input;
        const char* message;
    };
    // The hundred nested brackets are balanced and would be valid JSON, so it is the limit of 64
    // levels that refuses them.
    const Row rows[] = {
        {"not JSON", "{\"operation\": ", "The input is not valid JSON."},
        {"nothing at all", "", "The input is not valid JSON."},
        {"nested too deep",
         std::string(100, '[') + std::string(100, ']'),
         "The input nests deeper than 64 levels."},
        {"not an object", "[1, 2]", "request must be an object"},
        {"unknown operation",
         request("dance", {{"snapshot", snapshotOf(night())}}).dump(),
         "request.operation must be one of generateRound, getNextMatch, validateProposedGame, "
         "explainProposedGame"},
        {"no arguments",
         Json{{"operation", "generateRound"}}.dump(),
         "request.arguments is required"},
        {"no snapshot",
         request("generateRound", Json::object()).dump(),
         "request.arguments.snapshot is required"},
        {"a skill level as text",
         wrongType.dump(),
         "request.arguments.snapshot.players[0].skillLevel must be a number"},
        {"a game of three a side",
         unknownFormat.dump(),
         "request.arguments.game.format must be one of SINGLES, DOUBLES"},
        {"an unknown priority",
         unknownPriority.dump(),
         "request.arguments.policy.relaxedPriorities[0] must be one of ABSOLUTE, HIGH, NORMAL, "
         "PREFERENCE"},
        {"no court for a game", noCourt.dump(), "request.arguments.courtId is required"},
        {"a stored game with one team",
         oneTeam.dump(),
         "request.arguments.snapshot.games[0].teams must hold two teams"},
    };
    for (const auto& row : rows) {
        const auto answer = runMatch(row.input);
        EXPECT_EQ(answer.status, 2) << row.situation;
        ASSERT_TRUE(answer.json.is_object()) << row.situation;
        EXPECT_EQ(answer.json["error"]["code"], "INVALID_ARGUMENT") << row.situation;
        EXPECT_EQ(answer.json["error"]["message"], row.message) << row.situation;
    }
}

TEST(MatchCommand, answers_each_operation)
{
    const auto generated = runMatch(
        request("generateRound", {{"snapshot", snapshotOf(night())}, {"captureTrace", true}})
            .dump());
    ASSERT_EQ(generated.status, 0) << generated.text;
    const auto& value = generated.json["value"];
    EXPECT_EQ(value["type"], "ROUND");
    EXPECT_EQ(value["proposal"]["eventId"], "night");
    // Doubles takes four players a court, so the eight players fill both courts: 2 x 4 = 8.
    EXPECT_EQ(value["proposal"]["assignments"].size(), 2u);
    EXPECT_EQ(value["proposal"]["assignments"][0]["source"], "MATCHING_ENGINE");
    // The metadata has one entry for each assignment of the proposal, so the two lists are equally
    // long.
    EXPECT_EQ(value["metadata"]["assignments"].size(), 2u);
    EXPECT_TRUE(value["metadata"]["assignments"][0]["metadata"]["score"].contains("fairness"));
    EXPECT_EQ(value["diagnosticSummary"]["compatibleCourtCount"], 2);

    const auto game = runMatch(
        request("getNextMatch",
                {{"snapshot", snapshotOf(night(EventMode::GAME_BASED))}, {"courtId", "c2"}})
            .dump());
    ASSERT_EQ(game.status, 0) << game.text;
    EXPECT_EQ(game.json["value"]["type"], "MATCH");
    EXPECT_EQ(game.json["value"]["proposal"]["courtId"], "c2");
    // This request leaves captureTrace out, unlike the round above, and the answer has no
    // diagnosticSummary.
    EXPECT_FALSE(game.json["value"].contains("diagnosticSummary"));

    // A game that breaks a rule is still a successful answer with status 0. The verdict is in
    // `valid` and `violations`, so a caller cannot go by the exit status.
    const auto validated = runMatch(
        request("validateProposedGame", {{"snapshot", snapshotOf(night())}, {"game", kGame}})
            .dump());
    ASSERT_EQ(validated.status, 0) << validated.text;
    // Levels 5 and 4 against 3 and 2: the team totals differ by more than 3.
    EXPECT_EQ(validated.json["value"]["valid"], false);
    // The totals are 9 and 5, a difference of 4 and so just over the limit.
    EXPECT_EQ(validated.json["value"]["violations"][0]["code"], "TEAM_SKILL_DIFFERENCE");
    // Explains the very game that validation has just found invalid: it still gets a score, and
    // its list of reasons is empty.
    const auto explained = runMatch(
        request("explainProposedGame", {{"snapshot", snapshotOf(night())}, {"game", kGame}})
            .dump());
    ASSERT_EQ(explained.status, 0) << explained.text;
    EXPECT_TRUE(explained.json["value"].contains("score"));
    EXPECT_TRUE(explained.json["value"]["reasons"].empty());
}

// The answer depends on the night only: asking twice, or with the records listed in another
// order, gives the same bytes.
TEST(MatchCommand, answers_the_same_night_with_the_same_bytes)
{
    // A night with ties and gaps, where the order of the records could easily show through: 18
    // players with repeated levels, 17 of them available for the 16 places on four courts, two
    // pairings and one player who paused.
    NightRecords records;
    records.courts(4).players({9, 8, 7, 6, 5, 4, 3, 2, 1, 5, 6, 7, 8, 9, 2, 3, 4, 5});
    records.pairing("p03", "p07").pairing("p10", "p11", kEvening + kMinute);
    records.pause("p12", kEvening + 20 * kMinute);
    for (int round = 0; round < 3; ++round) {
        // Rounds start 0, 15 and 30 minutes after kEvening and last 14, so p12, paused at minute
        // 20, can have played in the first round alone.
        const matching::Instant start = kEvening + round * 15 * kMinute;
        // Moves the line-up on by three players a round, so the groups of four change. Round 0 has
        // p01 to p04 on the first court, round 1 has p04 to p07 and round 2 has p07 to p10.
        const std::size_t shift = static_cast<std::size_t>(round) * 3;
        for (std::size_t court = 0; court < 3; ++court) {
            std::vector<std::string> ids;
            for (std::size_t place = 0; place < 4; ++place)
                ids.push_back(playerId(1 + (shift + court * 4 + place) % 18));
            // Drops the games p12 would have been in after the first round: p12 to p15 in round 1
            // and p11 to p14 in round 2. Seven of the nine games remain.
            if (std::count(ids.begin(), ids.end(), "p12") > 0 && round > 0)
                continue;
            records.game(courtId(court + 1),
                         {ids[0], ids[1]},
                         {ids[2], ids[3]},
                         start,
                         start + 14 * kMinute);
        }
    }
    const Json snapshot = snapshotOf(records);
    // Asks for the trace as well, so the diagnostics have to be repeatable along with the
    // proposal.
    const auto ask = [](const Json& s) {
        return runMatch(request("generateRound", {{"snapshot", s}, {"captureTrace", true}}).dump());
    };
    const auto first = ask(snapshot);
    ASSERT_EQ(first.status, 0) << first.text;
    EXPECT_EQ(first.json["value"]["type"], "ROUND");
    // Compares the text and not the parsed JSON, so a change in key order or number format would
    // fail too.
    EXPECT_EQ(ask(snapshot).text, first.text);

    Json permuted = snapshot;
    // Each of these lists carries its records by id, so their order should not matter to matching.
    for (const char* list :
         {"players", "courts", "eventCourts", "attendance", "games", "pairings"}) {
        auto& items = permuted[list];
        std::reverse(items.begin(), items.end());
        // Turns [a, b, c] into [c, b, a] and then [b, a, c], so the result is not a plain
        // reversal. With two items, such as the pairings, the rotation would bring back the
        // original order, hence the size check.
        if (items.size() > 2)
            std::rotate(items.begin(), items.begin() + 1, items.end());
    }
    EXPECT_EQ(ask(permuted).text, first.text);

    Json validation = request("validateProposedGame", {{"snapshot", snapshot}, {"game", kGame}});
    const auto validated = runMatch(validation.dump()).text;
    // Replaces the snapshot alone. The proposed game stays the same, so a difference in the answer
    // could come only from the order of the records.
    validation["arguments"]["snapshot"] = permuted;
    EXPECT_EQ(runMatch(validation.dump()).text, validated);
}
