#pragma once

#include "domain/Attendance.h"
#include "domain/EventParticipation.h"

#include <optional>

namespace qv::domain {

enum class BoardPlayerStatus
{
    WAITING,
    PLAYING,
    LEAVING,
    AWAY,
    LEFT
};

template <>
struct EnumNames<BoardPlayerStatus>
{
    static constexpr std::array values{
        std::pair{BoardPlayerStatus::WAITING, std::string_view{"WAITING"}},
        std::pair{BoardPlayerStatus::PLAYING, std::string_view{"PLAYING"}},
        std::pair{BoardPlayerStatus::LEAVING, std::string_view{"LEAVING"}},
        std::pair{BoardPlayerStatus::AWAY, std::string_view{"AWAY"}},
        std::pair{BoardPlayerStatus::LEFT, std::string_view{"LEFT"}},
    };
};

// The Club Board's view of one checked-in player; derived, never stored.
struct BoardPlayerState
{
    BoardPlayerStatus state = BoardPlayerStatus::WAITING;
    bool matchingEligible = false;

    friend bool operator==(const BoardPlayerState&, const BoardPlayerState&) = default;
};

// From the attendance, whether the player is in a PLAYING game, and the future disposition
// (none counts as RETURN_TO_WAITING). Only a waiting player who will return to waiting is
// offered to matching.
BoardPlayerState boardPlayerState(const Attendance& attendance,
                                  bool inPlayingGame,
                                  std::optional<FutureDisposition> disposition);

} // namespace qv::domain
