#pragma once

#include "domain/Attendance.h"
#include "domain/Game.h"

#include <vector>

namespace qv::runtime {

// The order the Club Board lists its waiting players in, longest waiting first. A player has
// been waiting since the latest of their check-in, their return from a break and the end of
// their last finished game; ties go to the player with fewer finished games, then the earlier
// check-in, then the smaller id. Matching does not use this order.
std::vector<domain::Attendance> waitingOrder(std::vector<domain::Attendance> waiting,
                                             const std::vector<domain::Game>& games);

} // namespace qv::runtime
