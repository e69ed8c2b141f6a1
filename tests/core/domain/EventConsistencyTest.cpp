/*
 * Tests the checks that decide whether already built records agree with themselves: life-cycle
 * instants against status, attendance fields against history, and active pairings against each
 * other. Unlike the validators these return a plain bool, so a caller learns that something is off
 * but not what. Most bad cases are made by writing fields directly, since the normal transitions
 * would not produce them. The life-cycle and attendance checks also take the current instant, so
 * that times in the future can be rejected.
 */
#include "domain/EventConsistency.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv::domain;

namespace {

// Stands for the present. Valid instants in these tests lie below it, and kNow + 1 is the smallest
// future one.
constexpr Instant kNow = 10000;

// Sets the fields without any check, so that contradictory combinations of status and instants can
// be built. Creation is fixed at 1000.
Event eventWith(EventStatus status,
                std::optional<Instant> started,
                std::optional<Instant> finished,
                std::optional<Instant> cancelled)
{
    Event event;
    event.id = "e-1";
    event.name = "Night";
    event.createdAt = 1000;
    event.status = status;
    event.startedAt = started;
    event.finishedAt = finished;
    event.cancelledAt = cancelled;
    return event;
}

EventPlayerPairing
pair(const char* id, const char* first, const char* second, std::optional<Instant> ended = {})
{
    // Creation is fixed at 100. Leaving out the last argument gives an active pairing, and passing
    // an instant gives an ended one.
    return {id, "e-1", first, second, PairingKind::KEEP_TOGETHER, 100, ended};
}

} // namespace

TEST(EventConsistency, lifecycle_instants_must_agree_with_the_status)
{
    using S = EventStatus;
    struct Row
    {
        const char* name;
        Event event;
        bool coherent;
    };
    // The order cases miss by a single millisecond: a start at 999 against creation at 1000, and a
    // finish or cancellation at 1999 against a start at 2000. A cancelled event may have a start
    // or lack one, but it must not have a finish.
    const Row rows[] = {
        {"draft", eventWith(S::DRAFT, {}, {}, {}), true},
        {"running", eventWith(S::RUNNING, 2000, {}, {}), true},
        {"finished", eventWith(S::FINISHED, 2000, 3000, {}), true},
        {"cancelled draft", eventWith(S::CANCELLED, {}, {}, 1500), true},
        {"cancelled running", eventWith(S::CANCELLED, 2000, {}, 2500), true},
        {"draft with start", eventWith(S::DRAFT, 2000, {}, {}), false},
        {"running without start", eventWith(S::RUNNING, {}, {}, {}), false},
        {"start before creation", eventWith(S::RUNNING, 999, {}, {}), false},
        {"start in the future", eventWith(S::RUNNING, kNow + 1, {}, {}), false},
        {"finish before start", eventWith(S::FINISHED, 2000, 1999, {}), false},
        {"finished and cancelled", eventWith(S::FINISHED, 2000, 3000, 3000), false},
        {"cancelled before start", eventWith(S::CANCELLED, 2000, {}, 1999), false},
        {"cancelled with finish", eventWith(S::CANCELLED, 2000, 3000, 3000), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isLifecycleCoherent(row.event, kNow), row.coherent);
    }

    Game game = *createGame({"g-1", "e-1", "c-1", EventFormat::SINGLES, {{{"a"}}, {{"b"}}}, 1000});
    EXPECT_TRUE(isLifecycleCoherent(game, kNow));
    // The status stays as createGame set it, so a finish instant alone makes the game contradict
    // itself.
    game.finishedAt = 2000;
    EXPECT_FALSE(isLifecycleCoherent(game, kNow));
}

TEST(EventConsistency, attendance_history_must_explain_the_record)
{
    const Attendance available = *firstCheckIn("e-1", "p-1", 100);
    const Attendance paused = *pauseAttendance(available, 200);
    const Attendance back = *resumeAttendance(paused, 300);
    EXPECT_TRUE(isAttendanceCoherent(available, kNow));
    EXPECT_TRUE(isAttendanceCoherent(paused, kNow));
    EXPECT_TRUE(isAttendanceCoherent(back, kNow));

    // The last resume was at 300, so an availability start of 100 no longer matches the history.
    Attendance stale = back;
    stale.currentAvailableSince = 100;
    EXPECT_FALSE(isAttendanceCoherent(stale, kNow));
    Attendance pausedButAvailable = paused;
    pausedButAvailable.currentAvailableSince = 200;
    EXPECT_FALSE(isAttendanceCoherent(pausedButAvailable, kNow));
    // The history still ends with PAUSED, so a status of LEFT has no event to explain it.
    Attendance wrongStatus = paused;
    wrongStatus.status = AttendanceStatus::LEFT;
    EXPECT_FALSE(isAttendanceCoherent(wrongStatus, kNow));
    // Event, status and availability start are changed together, so the record agrees with itself
    // and is rejected solely because the pause lies after kNow.
    Attendance future = available;
    future.events.push_back({AttendanceEventType::PAUSED, kNow + 1});
    future.status = AttendanceStatus::PAUSED;
    future.currentAvailableSince.reset();
    EXPECT_FALSE(isAttendanceCoherent(future, kNow));
    // The first history element says 100, so a checkedInAt of 50 cannot be right.
    Attendance movedCheckIn = available;
    movedCheckIn.checkedInAt = 50;
    EXPECT_FALSE(isAttendanceCoherent(movedCheckIn, kNow));
}

TEST(EventConsistency, no_player_in_two_active_pairings)
{
    EXPECT_TRUE(areActivePairingsConsistent(std::vector{pair("1", "a", "b"), pair("2", "c", "d")}));
    // The first pairing ended at 500 and no longer counts, so the same two players may be paired
    // again. Without that end, the case below fails.
    EXPECT_TRUE(
        areActivePairingsConsistent(std::vector{pair("1", "a", "b", 500), pair("2", "a", "b")}));
    EXPECT_FALSE(
        areActivePairingsConsistent(std::vector{pair("1", "a", "b"), pair("2", "a", "b")}));
    // Sharing one player, here b, is enough to conflict; the pairs need not be identical.
    EXPECT_FALSE(
        areActivePairingsConsistent(std::vector{pair("1", "a", "b"), pair("2", "b", "c")}));
}
