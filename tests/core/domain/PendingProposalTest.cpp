/*
 * Pins how a stored pending proposal, a record with a JSON payload, is read into a typed round or
 * game, and what makes the reader refuse it. Small helpers assemble records and payload text, and
 * a table pairs each broken record with its message. The remaining tests take valid records: one
 * is written back and read again, the other is altered after reading and validated directly. The
 * outer record and the payload repeat some facts, such as the event or court, and the two must
 * agree.
 */
#include "domain/PendingProposal.h"

#include "RuleAssertions.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// One valid doubles assignment on court c-1, used both as a whole GAME payload and as the only
// assignment inside roundPayload(). The policy rows repeat its court and teams, so a change here
// has to be made there too.
const char* const kGame =
    R"({"courtId":"c-1","format":"DOUBLES","teams":[{"playerIds":["a","b"]},{"playerIds":["c","d"]}],"source":"MATCHING_ENGINE"})";

// A sound outer record for a ROUND of event e-1 without a court id, so a refusal must come from
// the payload passed in.
StoredPendingProposal round(const std::string& payload)
{
    return {"e-1:3:next-pick", "e-1", "ROUND", std::nullopt, payload, 5000, "e-1:3:next-pick", 7};
}

// The extra text is pasted in just before the closing brace, so it has to begin with its own
// comma, as in ,"note":"x". Without extra text the payload is valid.
std::string roundPayload(const std::string& extra = "")
{
    return std::string(R"({"eventId":"e-1","assignments":[)") + kGame
           + R"(],"unassignedCourtIds":["c-2"],"createdAt":4000)" + extra + "}";
}

// The court id belongs to the outer record and can be set apart from the payload. Passing "c-2"
// with kGame, which names c-1, produces the court mismatch.
StoredPendingProposal game(const std::string& payload, const char* courtId = "c-1")
{
    return {
        "g-1", "e-2", "GAME", std::string(courtId), payload, 5000, "e-2:0:operator-pick:5000", 0};
}

// One record and the message it must produce. Rows about the outer record spell out all its
// fields, while rows about the payload go through round() or game(). The table is filled when the
// program starts, before any test runs, but the records are read only inside the test.
struct ReadCase
{
    const char* name;
    StoredPendingProposal stored;
    const char* message;
};

// What the pending-proposal reader refuses, each with the message that names the broken part.
const ReadCase kReadCases[] = {
    {"unknown kind",
     {"p", "e-1", "SET", std::nullopt, "{}", 0, "k", 0},
     "unsupported pending proposal kind: SET"},
    {"round with a court",
     {"p", "e-1", "ROUND", std::string("c-1"), roundPayload(), 0, "k", 0},
     "pending ROUND must not contain a Court id"},
    {"game without a court",
     {"p", "e-1", "GAME", std::nullopt, kGame, 0, "k", 0},
     "pending GAME requires a Court id"},
    {"blank key",
     {"p", "e-1", "ROUND", std::nullopt, roundPayload(), 0, " ", 0},
     "pending proposal generationKey must not be blank"},
    {"negative base revision",
     {"p", "e-1", "ROUND", std::nullopt, roundPayload(), 0, "k", -1},
     "pending proposal baseRevision must be a non-negative integer"},
    {"broken JSON", round("{\"eventId\":"), "pending proposal payload is not valid JSON"},
    {"round payload is an array", round("[]"), "ROUND payload must be an object"},
    {"extra round key",
     round(roundPayload(R"(,"note":"x")")),
     "ROUND payload contains an unsupported field: note"},
    {"missing round key",
     round(R"({"eventId":"e-1","assignments":[],"createdAt":1})"),
     "ROUND payload is missing field: unassignedCourtIds"},
    {"textual createdAt",
     round(R"({"eventId":"e-1","assignments":[],"unassignedCourtIds":[],"createdAt":"1"})"),
     "ROUND createdAt must be a number"},
    {"fractional createdAt",
     round(R"({"eventId":"e-1","assignments":[],"unassignedCourtIds":[],"createdAt":1.5})"),
     "timestamp must be a finite, non-negative integer in milliseconds"},
    {"numeric unassigned court",
     round(R"({"eventId":"e-1","assignments":[],"unassignedCourtIds":[2],"createdAt":1})"),
     "unassigned Court id must be a string"},
    {"round of another event",
     round(R"({"eventId":"e-9","assignments":[],"unassignedCourtIds":[],"createdAt":1})"),
     "pending ROUND Event must match its proposal Event"},
    {"one team",
     game(
         R"({"courtId":"c-1","format":"DOUBLES","teams":[{"playerIds":["a","b"]}],"source":"MANUAL"})"),
     "GAME payload must contain exactly two teams"},
    {"unknown format",
     game(R"({"courtId":"c-1","format":"TRIPLES","teams":[],"source":"MANUAL"})"),
     "unsupported proposal format: TRIPLES"},
    {"unknown source",
     game(
         R"({"courtId":"c-1","format":"SINGLES","teams":[{"playerIds":["a"]},{"playerIds":["b"]}],"source":"GUESS"})"),
     "unsupported proposal source: GUESS"},
    {"team with extra key",
     game(
         R"({"courtId":"c-1","format":"SINGLES","teams":[{"playerIds":["a"],"name":"x"},{"playerIds":["b"]}],"source":"MANUAL"})"),
     "GAME team contains an unsupported field: name"},
    {"numeric player",
     game(
         R"({"courtId":"c-1","format":"SINGLES","teams":[{"playerIds":[1]},{"playerIds":["b"]}],"source":"MANUAL"})"),
     "Player id must be a string"},
    {"teams that break the format",
     game(
         R"({"courtId":"c-1","format":"SINGLES","teams":[{"playerIds":["a","c"]},{"playerIds":["b"]}],"source":"MANUAL"})"),
     "teams do not match the event format"},
    {"game on another court",
     game(kGame, "c-2"),
     "pending GAME Court must match its proposal Court"},
    {"policy for a manual assignment",
     round(
         std::string(
             R"({"eventId":"e-1","assignments":[{"courtId":"c-1","format":"SINGLES","teams":[{"playerIds":["a"]},{"playerIds":["b"]}],"source":"MANUAL"}],"unassignedCourtIds":[],"createdAt":1,)")
         + R"("assignmentPolicies":[{"courtId":"c-1","teams":[{"playerIds":["a"]},{"playerIds":["b"]}],"relaxedPriorities":["NORMAL"]}]})"),
     "assignment policy does not match an automatic assignment and its exact teams"},
    {"policy with the teams swapped",
     round(roundPayload(
         R"(,"assignmentPolicies":[{"courtId":"c-1","teams":[{"playerIds":["c","d"]},{"playerIds":["a","b"]}],"relaxedPriorities":[]}])")),
     "assignment policy does not match an automatic assignment and its exact teams"},
    {"absolute relaxation",
     round(roundPayload(
         R"(,"assignmentPolicies":[{"courtId":"c-1","teams":[{"playerIds":["a","b"]},{"playerIds":["c","d"]}],"relaxedPriorities":["ABSOLUTE"]}])")),
     "assignment policy contains an unsupported relaxation priority"},
    {"repeated relaxation",
     round(roundPayload(
         R"(,"assignmentPolicies":[{"courtId":"c-1","teams":[{"playerIds":["a","b"]},{"playerIds":["c","d"]}],"relaxedPriorities":["HIGH","HIGH"]}])")),
     "duplicate relaxation priority"},
    {"policy with one team",
     round(roundPayload(
         R"(,"assignmentPolicies":[{"courtId":"c-1","teams":[{"playerIds":["a","b"]}],"relaxedPriorities":[]}])")),
     "assignment policy requires two teams"},
    {"override of one player",
     round(roundPayload(R"(,"relationshipOverrides":[["a"]])")),
     "relationship override requires two players"},
    {"override of a player with himself",
     round(roundPayload(R"(,"relationshipOverrides":[["a","a"]])")),
     "relationship override players must differ"},
    {"override as an object",
     round(roundPayload(R"(,"relationshipOverrides":[{"a":"b"}])")),
     "relationship override must be an array"},
};

} // namespace

// Some rows also fix which check speaks first. TRIPLES comes with an empty team list, yet the
// format is reported and not the number of teams. A createdAt of 1.5 passes as a number and is
// then refused as a timestamp. Policies are matched by order too: the same two teams in swapped
// places are refused, and so is a policy whose court and teams fit but whose assignment is MANUAL.
TEST(PendingProposal, stored_payloads_are_refused_with_the_message_of_their_fault)
{
    // The trace names the row, since many of the payloads look alike in a failure report.
    for (const auto& row : kReadCases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(failsWith(readPendingProposal(row.stored), row.message));
    }
}

TEST(PendingProposal, a_round_with_policies_and_overrides_reads_back_as_it_was_written)
{
    // The policy is accepted because kGame comes from the matching engine and has the same court
    // and the same teams in the same order. The override names player e, who plays in no
    // assignment, so the pair need not come from the line-up.
    const auto read = readPendingProposal(round(roundPayload(
        R"(,"assignmentPolicies":[{"courtId":"c-1","teams":[{"playerIds":["a","b"]},{"playerIds":["c","d"]}],"relaxedPriorities":["PREFERENCE","HIGH"]}],"relationshipOverrides":[["a","e"]])")));
    ASSERT_TRUE(succeeded(read));
    // round() returns a pointer, so it is checked before the lines below follow it.
    ASSERT_NE(read->round(), nullptr);
    EXPECT_EQ(read->kind(), PendingProposalKind::ROUND);
    // Using at() makes a list that is too short throw, and so fail the test, instead of reading
    // past its end.
    EXPECT_EQ(read->round()->assignments.at(0).teams.at(1).playerIds,
              (std::vector<std::string>{"c", "d"}));
    ASSERT_TRUE(read->assignmentPolicies.has_value());
    // The priorities come back in the order in which they were written.
    EXPECT_EQ(read->assignmentPolicies->at(0).relaxedPriorities,
              (std::vector{RelaxationPriority::PREFERENCE, RelaxationPriority::HIGH}));
    EXPECT_EQ(read->relationshipOverrides, (std::vector<RelationshipOverride>{{"a", "e"}}));

    // Writes the typed proposal back to a record and reads that again. The typed values are
    // compared rather than the JSON text, so a different key order or spacing would not matter.
    const auto again = readPendingProposal(storePendingProposal(*read));
    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(*again, *read);
}

TEST(PendingProposal, a_game_proposal_cannot_carry_the_lists_of_a_round)
{
    // Not const, because the test adds a list to the proposal further down.
    auto read = readPendingProposal(game(kGame));
    ASSERT_TRUE(succeeded(read));
    // Shows that the proposal is valid before the change, so the refusal below can only come from
    // the added list.
    EXPECT_TRUE(succeeded(validatePendingProposal(*read)));
    // The list is empty but present, and its presence alone is refused. An unset optional and an
    // empty list therefore mean different things here.
    read->relationshipOverrides = std::vector<RelationshipOverride>{};
    EXPECT_TRUE(failsWith(validatePendingProposal(*read),
                          "GAME payload contains an unsupported field: relationshipOverrides"));
}
