/*
 * Checks the rules for stored runtime records in three table-driven tests. Two tables feed JSON
 * text through a parser, and accepted rows are also written back and compared with their input.
 * The third table starts from a valid checkpoint of a playing round, applies one change per row
 * and runs the stored-record check on the outcome. In all tables a null message means the row must
 * be accepted, and otherwise the exact message is expected.
 */
#include "RuleAssertions.h"
#include "domain/RuntimeCheckpoint.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

// One row of a parsing table. The text must be well-formed JSON even in refused rows, because
// Json::parse runs before the parser under test.
struct JsonCase
{
    const char* name;
    const char* json;
    const char* message; // nullptr: accepted
};

// Every stored completeness form, and each way a stored one can be wrong. A verified outcome
// names its revision; a block replaces the outcome; an approval needs a full, verified round.
const JsonCase kCompletenessCases[] = {
    {"verified outcome",
     R"({"generationKey":"e:1:next-pick","checkedRevision":4,"outcome":"COMPLETED"})",
     nullptr},
    {"partial with reason",
     R"({"generationKey":"k","checkedRevision":0,"outcome":"PARTIAL","partialReason":"NO_ADDITIONAL_MATCH_FOUND"})",
     nullptr},
    {"blocked", R"({"generationKey":"k","blockedReason":"Court 2 is disabled."})", nullptr},
    {"approved full round",
     R"({"generationKey":"k","checkedRevision":3,"outcome":"ALREADY_FULL","approvedProposalId":"p-1"})",
     nullptr},
    {"not an object", R"(["k"])", "Invalid round completeness state."},
    {"unknown field",
     R"({"generationKey":"k","checkedRevision":1,"outcome":"COMPLETED","extra":1})",
     "Unknown round completeness field."},
    {"blank key",
     R"({"generationKey":"  ","blockedReason":"x"})",
     "Invalid completeness generation key."},
    {"missing key", R"({"blockedReason":"x"})", "Invalid completeness generation key."},
    {"negative revision",
     R"({"generationKey":"k","checkedRevision":-1,"outcome":"COMPLETED"})",
     "Invalid completeness revision."},
    {"fractional revision",
     R"({"generationKey":"k","checkedRevision":1.5,"outcome":"COMPLETED"})",
     "Invalid completeness revision."},
    {"unsafe revision",
     R"({"generationKey":"k","checkedRevision":9007199254740992,"outcome":"COMPLETED"})",
     "Invalid completeness revision."},
    {"unknown outcome",
     R"({"generationKey":"k","checkedRevision":1,"outcome":"FULL"})",
     "Invalid completeness outcome."},
    {"reason without PARTIAL",
     R"({"generationKey":"k","checkedRevision":1,"outcome":"COMPLETED","partialReason":"NO_ADDITIONAL_MATCH_FOUND"})",
     "Invalid partial completeness reason."},
    {"unknown partial reason",
     R"({"generationKey":"k","checkedRevision":1,"outcome":"PARTIAL","partialReason":"TIRED"})",
     "Invalid partial completeness reason."},
    {"blank block reason",
     R"({"generationKey":"k","blockedReason":""})",
     "Invalid completeness block reason."},
    {"outcome without revision",
     R"({"generationKey":"k","outcome":"COMPLETED"})",
     "Inconsistent round completeness state."},
    {"revision without outcome",
     R"({"generationKey":"k","checkedRevision":2})",
     "Inconsistent round completeness state."},
    {"block with outcome",
     R"({"generationKey":"k","checkedRevision":2,"outcome":"COMPLETED","blockedReason":"x"})",
     "Inconsistent round completeness state."},
    {"key alone", R"({"generationKey":"k"})", "Empty round completeness state."},
    {"approval of a completed round",
     R"({"generationKey":"k","checkedRevision":2,"outcome":"COMPLETED","approvedProposalId":"p"})",
     "Invalid approved proposal completeness state."},
    {"blank approval",
     R"({"generationKey":"k","checkedRevision":2,"outcome":"ALREADY_FULL","approvedProposalId":" "})",
     "Invalid approved proposal completeness state."},
};

// Most refused rows differ from the accepted "editing" row in a single field, so the message names
// that field. An entry time of 0 is accepted while -1 and the string "5" are not. startOnApproval
// is either stored as true or left out: an explicit false is refused, so a writer must omit the
// field instead of storing false.
const JsonCase kEditingCases[] = {
    {"editing",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"DRAG","enteredAt":5,"status":"EDITING"})",
     nullptr},
    {"start on approval",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"FINISH_ROUND","enteredAt":0,"status":"AWAITING_START_CHOICE","startOnApproval":true})",
     nullptr},
    {"not an object", R"("s")", "Invalid proposal editing state."},
    {"unknown field",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"DRAG","enteredAt":5,"status":"EDITING","x":1})",
     "Unknown proposal editing field."},
    {"blank session",
     R"({"sessionId":" ","generationKey":"k","actorUserId":"u","entrySource":"DRAG","enteredAt":5,"status":"EDITING"})",
     "Invalid proposal editing sessionId."},
    {"missing key",
     R"({"sessionId":"s","actorUserId":"u","entrySource":"DRAG","enteredAt":5,"status":"EDITING"})",
     "Invalid proposal editing generationKey."},
    {"numeric actor",
     R"({"sessionId":"s","generationKey":"k","actorUserId":7,"entrySource":"DRAG","enteredAt":5,"status":"EDITING"})",
     "Invalid proposal editing actorUserId."},
    {"unknown source",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"MOUSE","enteredAt":5,"status":"EDITING"})",
     "Invalid proposal editing entry source."},
    {"negative entry time",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"DRAG","enteredAt":-1,"status":"EDITING"})",
     "Invalid proposal editing entry timestamp."},
    {"textual entry time",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"DRAG","enteredAt":"5","status":"EDITING"})",
     "Invalid proposal editing entry timestamp."},
    {"unknown status",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"DRAG","enteredAt":5,"status":"DONE"})",
     "Invalid proposal editing status."},
    {"stored false",
     R"({"sessionId":"s","generationKey":"k","actorUserId":"u","entrySource":"DRAG","enteredAt":5,"status":"EDITING","startOnApproval":false})",
     "Invalid proposal editing start-on-approval flag."},
};

} // namespace

// Runs the completeness table. The revision limits it pins are 0, which is accepted, and
// 9007199254740992, which is refused: that is 2^53, the first integer beyond the range in which a
// double holds every whole number exactly. A row with several oddities shows precedence too: a
// lone blockedReason is refused for its missing key, not for anything about the block.
TEST(RoundCompleteness, stored_forms_are_read_or_refused_with_their_message)
{
    for (const auto& row : kCompletenessCases) {
        SCOPED_TRACE(row.name);
        const auto parsed = parseRoundCompleteness(Json::parse(row.json));
        if (row.message == nullptr) {
            // A fatal assertion is needed because the next check dereferences the result. It
            // leaves the whole test, so later rows do not run after such a failure.
            ASSERT_TRUE(succeeded(parsed));
            // What is read is written back unchanged.
            EXPECT_EQ(roundCompletenessToJson(*parsed), Json::parse(row.json));
        } else {
            // A non-fatal check, so one wrong message does not hide the remaining rows.
            EXPECT_TRUE(failsWith(parsed, row.message));
        }
    }
}

// Works like the completeness test, but on the editing table. The round trip also shows that a
// true startOnApproval is written out and that an absent one is not added.
TEST(ProposalEditingState, stored_forms_are_read_or_refused_with_their_message)
{
    for (const auto& row : kEditingCases) {
        SCOPED_TRACE(row.name);
        const auto parsed = parseProposalEditingState(Json::parse(row.json));
        if (row.message == nullptr) {
            ASSERT_TRUE(succeeded(parsed));
            // Comparing parsed JSON values instead of text keeps spacing and key order from
            // mattering.
            EXPECT_EQ(proposalEditingStateToJson(*parsed), Json::parse(row.json));
        } else {
            EXPECT_TRUE(failsWith(parsed, row.message));
        }
    }
}

namespace {

// Builds the valid checkpoint that the rows below modify. Its instants rise in this order: start
// 1'000, pick 601'000, lock 661'000, end of play 721'000, next round 781'000. Rows rely on these
// numbers, so changing one here can alter which rule a row breaks.
RuntimeCheckpoint playing()
{
    RuntimeCheckpoint runtime;
    runtime.eventId = "e-1";
    runtime.phase = RuntimePhase::ROUND_PLAYING;
    runtime.roundNumber = 2;
    runtime.roundStartedAt = 1000;
    runtime.nextPickAt = 601'000;
    runtime.playingEndsAt = 721'000;
    runtime.nextRoundStartsAt = 781'000;
    runtime.nextRoundLockAt = 661'000;
    // The key carries the event id and round number set above. A completeness record has to match
    // it, which is why the row using "e-1:1:next-pick" is refused.
    runtime.nextPickGenerationKey = "e-1:2:next-pick";
    // Upper limit for a completeness record's checkedRevision: 3 would fit below 9, while the row
    // using 10 is refused as ahead of the runtime.
    runtime.revision = 9;
    runtime.updatedAt = 1000;
    return runtime;
}

// Builds a completeness record for the checkpoint rows. Outcome and revision are set together or
// not at all, since one without the other is inconsistent. Passing nullopt therefore leaves the
// key alone, which is the record the "completeness itself broken" row needs.
RoundCompleteness verified(const char* key, std::optional<std::int64_t> revision)
{
    RoundCompleteness completeness;
    completeness.generationKey = key;
    completeness.checkedRevision = revision;
    if (revision)
        completeness.outcome = CompletenessOutcome::COMPLETED;
    return completeness;
}

// One row of the checkpoint table: a change applied to a fresh playing() value, and the expected
// message or null.
struct RuntimeCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; a lambda with
    // captures would not convert to it.
    void (*change)(RuntimeCheckpoint&);
    const char* message;
};

// The rules of each phase, checked in their order: pause fields belong to PAUSED alone, READY
// has no schedule, a playing round has its whole schedule in order, a changeover knows when the
// next round is due, and a hold says why.
const RuntimeCase kRuntimeCases[] = {
    {"a playing round", [](RuntimeCheckpoint&) {}, nullptr},
    {"ready",
     [](RuntimeCheckpoint& r) {
         // Starts again from a default record because playing() carries a round and a schedule.
         // Changing only the phase to READY is the refused "ready with a round" row.
         r = RuntimeCheckpoint();
         r.eventId = "e-1";
     },
     nullptr},
    {"paused with a hold reason",
     [](RuntimeCheckpoint& r) {
         // The pause instant and source phase are both filled in, so the hold reason is the only
         // thing left to refuse.
         r.phase = RuntimePhase::PAUSED;
         r.pausedAt = 2000;
         r.pausedFromPhase = RuntimePhase::ROUND_PLAYING;
         r.holdReason = HoldReason::STALE_PROPOSAL;
     },
     "Invalid persisted PAUSED Runtime checkpoint."},
    {"paused without an instant",
     [](RuntimeCheckpoint& r) {
         // pausedAt stays unset here, since playing() does not fill it.
         r.phase = RuntimePhase::PAUSED;
         r.pausedFromPhase = RuntimePhase::ROUND_PLAYING;
     },
     "Invalid persisted PAUSED Runtime checkpoint."},
    {"paused from a hold",
     [](RuntimeCheckpoint& r) {
         // The pause fields are complete and no hold reason is set, so the refusal concerns HOLD
         // as the phase paused from, and it has its own message.
         r.phase = RuntimePhase::PAUSED;
         r.pausedAt = 2000;
         r.pausedFromPhase = RuntimePhase::HOLD;
     },
     "Invalid persisted paused_from_phase."},
    {"pause instant while playing",
     [](RuntimeCheckpoint& r) { r.pausedAt = 2000; },
     "Invalid persisted Runtime pause metadata."},
    {"ready with a round",
     [](RuntimeCheckpoint& r) { r.phase = RuntimePhase::READY; },
     "Invalid persisted READY Runtime checkpoint."},
    {"playing without a key",
     [](RuntimeCheckpoint& r) { r.nextPickGenerationKey = " "; },
     "Invalid persisted ROUND_PLAYING Runtime checkpoint."},
    {"pick after the end of play",
     [](RuntimeCheckpoint& r) { r.nextPickAt = 722'000; },
     "Invalid persisted ROUND_PLAYING Runtime checkpoint."},
    {"playing in round 0",
     [](RuntimeCheckpoint& r) { r.roundNumber = 0; },
     "Invalid persisted ROUND_PLAYING Runtime checkpoint."},
    {"changeover without a due start",
     [](RuntimeCheckpoint& r) {
         // The rest of the schedule stays in place, so only the missing start of the next round
         // breaks the rule.
         r.phase = RuntimePhase::CHANGEOVER;
         r.nextRoundStartsAt.reset();
     },
     "Invalid persisted CHANGEOVER Runtime checkpoint."},
    {"hold without a reason",
     [](RuntimeCheckpoint& r) { r.phase = RuntimePhase::HOLD; },
     "Invalid persisted HOLD Runtime checkpoint."},
    {"hold keeps its schedule",
     [](RuntimeCheckpoint& r) {
         // The schedule from playing() is left untouched on purpose: a hold with a reason may keep
         // it.
         r.phase = RuntimePhase::HOLD;
         r.holdReason = HoldReason::MISSED_ROUND_END;
     },
     nullptr},
    {"completeness of another round",
     [](RuntimeCheckpoint& r) { r.completeness = verified("e-1:1:next-pick", 3); },
     "Invalid persisted round completeness generation or revision."},
    {"completeness ahead of the runtime",
     [](RuntimeCheckpoint& r) { r.completeness = verified("e-1:2:next-pick", 10); },
     "Invalid persisted round completeness generation or revision."},
    {"completeness itself broken",
     [](RuntimeCheckpoint& r) { r.completeness = verified("e-1:2:next-pick", std::nullopt); },
     "Empty round completeness state."},
    {"an unsafe deadline",
     [](RuntimeCheckpoint& r) { r.nextRoundStartsAt = 9'007'199'254'740'992; },
     "timestamp must be a finite, non-negative integer in milliseconds"},
};

} // namespace

// Applies each row's change to a new checkpoint and checks the record directly, without JSON. For
// example, moving the pick to 722'000 puts it past the end of play at 721'000, so the order of the
// schedule is broken. A bad completeness record inside the checkpoint is reported with its own
// message, "Empty round completeness state.", the same one the parser gives for a key alone.
TEST(RuntimeCheckpoint, stored_records_obey_the_rules_of_their_phase)
{
    for (const auto& row : kRuntimeCases) {
        SCOPED_TRACE(row.name);
        // Built inside the loop so that one row's change cannot carry over into the next.
        RuntimeCheckpoint runtime = playing();
        row.change(runtime);
        const auto checked = checkStoredRuntimeCheckpoint(runtime);
        if (row.message == nullptr)
            EXPECT_TRUE(succeeded(checked));
        else
            EXPECT_TRUE(failsWith(checked, row.message));
    }
}
