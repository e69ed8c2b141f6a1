/*
 * Checks how a player's board status and eligibility for matching follow from the attendance
 * record, whether the player is on court, and an optional disposition. A single table covers both
 * the precedence between these inputs and the plain cases.
 */
#include "domain/BoardPlayerState.h"

#include <gtest/gtest.h>

using namespace qv::domain;

// The first matching condition wins: left, leaving, playing, away, waiting.
TEST(BoardPlayerState, derives_state_and_matching_eligibility)
{
    const Attendance available = *firstCheckIn("e-1", "p-1", 100);
    const Attendance paused = *pauseAttendance(available, 200);
    const Attendance left = *leaveAttendance(available, 200);
    using D = FutureDisposition;
    using S = BoardPlayerStatus;
    struct Row
    {
        const char* name;
        // Refers to a record instead of copying it, so the three attendance locals must outlive
        // the table.
        const Attendance& attendance;
        bool playing;
        std::optional<D> disposition;
        BoardPlayerState expected;
    };
    // Status and eligibility can differ: a pending GO_AWAY leaves the waiting player WAITING but
    // makes the player ineligible, while RETURN_TO_WAITING changes neither.
    const Row rows[] = {
        {"left, even on court", left, true, D::LEAVE_EVENT, {S::LEFT, false}},
        {"on court, leaving after the round", available, true, D::LEAVE_EVENT, {S::LEAVING, false}},
        {"on court, break after the round", available, true, D::GO_AWAY, {S::PLAYING, false}},
        {"on court", available, true, std::nullopt, {S::PLAYING, false}},
        {"away", paused, false, std::nullopt, {S::AWAY, false}},
        {"waiting", available, false, std::nullopt, {S::WAITING, true}},
        {"waiting, will return", available, false, D::RETURN_TO_WAITING, {S::WAITING, true}},
        {"waiting with a pending break", available, false, D::GO_AWAY, {S::WAITING, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(boardPlayerState(row.attendance, row.playing, row.disposition), row.expected);
    }
}
