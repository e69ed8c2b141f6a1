/*
 * Exercises the attendance life cycle of one player at one event: first check-in, pause, resume,
 * leave, re-entry, and rebuilding a record by replay. Each transition takes an existing record
 * plus an instant and returns a Result with a new record, so the tests feed the value of one step
 * into the next. They then compare status, availability instant and event list. Refusals are
 * matched by message, so rewording one in the domain code means updating it here as well.
 */
#include "domain/Attendance.h"

#include "RuleAssertions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

namespace {

using Type = AttendanceEventType;

// Unwraps the Result without looking at it first, so pass only instants that the check-in accepts.
// The default of 100 leaves room for later steps at 200 and 300.
Attendance checkedIn(Instant at = 100)
{
    return firstCheckIn("e-1", "p-1", at).value();
}

// Drops the instants so that a test can compare just the kinds of event and their order.
std::vector<Type> typesOf(const Attendance& attendance)
{
    std::vector<Type> types;
    for (const auto& element : attendance.events)
        types.push_back(element.type);
    return types;
}

} // namespace

TEST(Attendance, first_check_in_is_available_with_one_history_element)
{
    auto attendance = firstCheckIn("e-1", "p-1", 100);
    // ASSERT ends the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(succeeded(attendance));
    EXPECT_EQ(attendance->status, AttendanceStatus::AVAILABLE);
    EXPECT_EQ(attendance->checkedInAt, 100);
    EXPECT_EQ(attendance->currentAvailableSince, 100);
    EXPECT_EQ(attendance->events, (std::vector<AttendanceEvent>{{Type::CHECKED_IN, 100}}));

    const char* incomplete = "initial check-in requires event, player, and timestamp";
    EXPECT_TRUE(failsWith(firstCheckIn(" ", "p-1", 100), incomplete));
    EXPECT_TRUE(failsWith(firstCheckIn("e-1", "", 100), incomplete));
    EXPECT_TRUE(failsWith(firstCheckIn("e-1", "p-1", std::nullopt), incomplete));
    // A missing instant counts as incomplete input, while -1 is present but out of range and
    // therefore gets the timestamp message instead.
    EXPECT_TRUE(failsWith(firstCheckIn("e-1", "p-1", -1),
                          "timestamp must be a finite, non-negative integer in milliseconds"));
}

// Away, back, leave and re-enter: every step appends one element and keeps the first check-in.
TEST(Attendance, a_whole_night_of_transitions_keeps_its_history)
{
    const Attendance start = checkedIn(100);
    auto away = pauseAttendance(start, 200);
    ASSERT_TRUE(succeeded(away));
    EXPECT_EQ(away->status, AttendanceStatus::PAUSED);
    // A player who is away has no availability start. Resuming sets it to the resume instant, 300
    // below, and does not bring back the earlier 100.
    EXPECT_FALSE(away->currentAvailableSince);

    auto back = resumeAttendance(*away, 300);
    ASSERT_TRUE(succeeded(back));
    EXPECT_EQ(back->status, AttendanceStatus::AVAILABLE);
    EXPECT_EQ(back->currentAvailableSince, 300);

    auto gone = leaveAttendance(*back, 400);
    ASSERT_TRUE(succeeded(gone));
    EXPECT_EQ(gone->status, AttendanceStatus::LEFT);
    EXPECT_FALSE(gone->currentAvailableSince);

    // Re-entry is recorded as a second CHECKED_IN element, not as a type of its own. The
    // availability start moves to 500 while checkedInAt stays at the first check-in, 100.
    auto again = checkInAgain(*gone, 500);
    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(again->status, AttendanceStatus::AVAILABLE);
    EXPECT_EQ(again->checkedInAt, 100);
    EXPECT_EQ(again->currentAvailableSince, 500);
    EXPECT_EQ(typesOf(*again),
              (std::vector<Type>{
                  Type::CHECKED_IN, Type::PAUSED, Type::RESUMED, Type::LEFT, Type::CHECKED_IN}));
    EXPECT_EQ(start.events.size(), 1u) << "transitions leave their input untouched";

    // The entry describes the last element of the record: its type and its instant 500. The final
    // 5 matches the five elements collected so far, while the id "h-5" comes from the caller.
    const auto entry = latestHistoryEntry(*again, "h-5");
    EXPECT_EQ(entry, (AttendanceHistoryEntry{"h-5", "e-1", "p-1", Type::CHECKED_IN, 500, 5}));
}

TEST(Attendance, a_paused_player_may_leave_directly)
{
    // Leaving needs no resume in between: the record goes from PAUSED at 200 straight to LEFT at
    // 300, and no RESUMED element is inserted.
    auto gone = leaveAttendance(*pauseAttendance(checkedIn(), 200), 300);
    ASSERT_TRUE(succeeded(gone));
    EXPECT_EQ(typesOf(*gone), (std::vector<Type>{Type::CHECKED_IN, Type::PAUSED, Type::LEFT}));
}

TEST(Attendance, transitions_refused_from_the_wrong_status)
{
    const Attendance available = checkedIn(100);
    // Both records branch from the same available one, which works because a transition does not
    // change its input. Each ends at 200, so a step at 300 is in time order and the status is the
    // sole reason for refusal.
    const Attendance paused = *pauseAttendance(available, 200);
    const Attendance left = *leaveAttendance(available, 200);
    const char* reentry = "only attendance with LEFT status can check in again";
    struct Row
    {
        const char* name;
        Result<Attendance> result;
        const char* message;
    };
    // The transitions run while this table is built; the loop only compares the outcomes. Re-entry
    // at 150 lies after the check-in at 100 but before the departure at 200, which shows that a
    // new instant is measured against the last element, not the first.
    const Row rows[] = {
        {"re-check-in available", checkInAgain(available, 300), reentry},
        {"re-check-in paused", checkInAgain(paused, 300), reentry},
        {"re-check-in without instant",
         checkInAgain(left, std::nullopt),
         "attendance re-entry requires a timestamp"},
        {"pause paused", pauseAttendance(paused, 300), "only available attendance can be paused"},
        {"pause left", pauseAttendance(left, 300), "only available attendance can be paused"},
        {"resume available",
         resumeAttendance(available, 300),
         "only paused attendance can be resumed"},
        {"resume left", resumeAttendance(left, 300), "only paused attendance can be resumed"},
        {"leave left", leaveAttendance(left, 300), "only available or paused attendance can leave"},
        {"pause back in time",
         pauseAttendance(available, 99),
         "attendance events must remain in timestamp order"},
        {"re-enter back in time",
         checkInAgain(left, 150),
         "attendance events must remain in timestamp order"},
    };
    for (const auto& row : rows) {
        // Adds the row name to a failure report, since the rows share the same assertion line.
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(failsWith(row.result, row.message));
    }
    // The same instant as the last element keeps the order.
    EXPECT_TRUE(succeeded(pauseAttendance(available, 100)));
}

TEST(Attendance, replay_rebuilds_the_record_from_its_history)
{
    const std::vector<AttendanceEvent> history{
        {Type::CHECKED_IN, 100}, {Type::PAUSED, 200}, {Type::RESUMED, 300}};
    // Replaying 100, 200 and 300 ends in AVAILABLE with the availability start taken from the
    // RESUMED element. The rebuilt event list must equal the input exactly.
    auto rebuilt = replayAttendance("e-1", "p-1", history);
    ASSERT_TRUE(succeeded(rebuilt));
    EXPECT_EQ(rebuilt->status, AttendanceStatus::AVAILABLE);
    EXPECT_EQ(rebuilt->currentAvailableSince, 300);
    EXPECT_EQ(rebuilt->events, history);

    EXPECT_TRUE(
        failsWith(replayAttendance("e-1", "p-1", std::vector<AttendanceEvent>{{Type::PAUSED, 100}}),
                  "attendance history must begin with a check-in"));
    // An empty history gets the same refusal as one that starts with another event type.
    EXPECT_TRUE(failsWith(replayAttendance("e-1", "p-1", std::vector<AttendanceEvent>{}),
                          "attendance history must begin with a check-in"));
    // Replay keeps the status rules of the single steps: a resume directly after check-in fails
    // with the same message that resumeAttendance gives for an available player.
    const std::vector<AttendanceEvent> impossible{{Type::CHECKED_IN, 100}, {Type::RESUMED, 200}};
    EXPECT_TRUE(failsWith(replayAttendance("e-1", "p-1", impossible),
                          "only paused attendance can be resumed"));
}
