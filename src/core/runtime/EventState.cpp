/*
 * Finds a player, court or attendance record in an EventState by scanning its list for the first
 * match. A miss gives null. The pointer leads into the state's own vector, so it must not outlive
 * the state or a change to that list.
 */
#include "EventState.h"

#include <algorithm>

namespace qv::runtime {
namespace {

template <typename Records, typename Key>
auto findBy(const Records& records, Key key)
{
    auto found = std::find_if(records.begin(), records.end(), key);
    return found == records.end() ? nullptr : &*found;
}

} // namespace

const domain::Player* EventState::findPlayer(std::string_view playerId) const
{
    return findBy(players, [&](const domain::Player& player) { return player.id == playerId; });
}

const domain::Court* EventState::findCourt(std::string_view courtId) const
{
    return findBy(courts, [&](const domain::Court& court) { return court.id == courtId; });
}

const domain::Attendance* EventState::findAttendance(std::string_view playerId) const
{
    return findBy(attendance,
                  [&](const domain::Attendance& record) { return record.playerId == playerId; });
}

} // namespace qv::runtime
