/*
 * Works through a fixed ladder of cases in which the first match decides the status.
 */
#include "BoardPlayerState.h"

namespace qv::domain {

BoardPlayerState boardPlayerState(const Attendance& attendance,
                                  bool inPlayingGame,
                                  std::optional<FutureDisposition> disposition)
{
    const FutureDisposition future = disposition.value_or(FutureDisposition::RETURN_TO_WAITING);
    if (attendance.status == AttendanceStatus::LEFT)
        return {BoardPlayerStatus::LEFT, false};
    // Has to stand before the plain playing case. Outside a game, LEAVE_EVENT changes no status by
    // itself: an unpaused player falls through to WAITING with matchingEligible false.
    if (inPlayingGame && future == FutureDisposition::LEAVE_EVENT)
        return {BoardPlayerStatus::LEAVING, false};
    if (inPlayingGame)
        return {BoardPlayerStatus::PLAYING, false};
    if (attendance.status == AttendanceStatus::PAUSED)
        return {BoardPlayerStatus::AWAY, false};
    return {BoardPlayerStatus::WAITING, future == FutureDisposition::RETURN_TO_WAITING};
}

} // namespace qv::domain
