/*
 * Takes a player out of an event and then ends the active pairings that include them. The
 * departure comes first and stands even if a pairing cannot be read or ended; such failures become
 * warnings on the successful result. The revision in that result moves forward with each pairing
 * that is ended.
 */
#include "PlayerDeparture.h"

#include "runtime/EventPlayerPairings.h"

namespace qv::runtime {
namespace {

// Serves the warning texts only, so a failed lookup is treated like a missing player and gives the
// id.
std::string nameOf(const services::ServiceEnvironment& environment, const std::string& playerId)
{
    auto player = environment.persistence.players.findById(playerId);
    if (!player || !player->has_value())
        return playerId;
    return (*player)->displayName();
}

} // namespace

Result<AttendanceResult> PlayerDeparture::leaveEvent(const AttendanceRequest& request) const
{
    auto left = AttendanceService(m_environment).leavePlayer(request);
    if (!left)
        return left;
    EventPlayerPairings pairings(m_environment);
    auto active = pairings.listActive(request.eventId);
    if (!active) {
        left->warnings.push_back(
            {WarningCode::PAIRING_NOT_ENDED,
             "The player left, but their pairing could not be checked: " + active.error().message,
             Json{{"reasonCode", std::string(active.error().codeName())},
                  {"playerIds", Json::array({request.playerId})}}});
        return left;
    }
    for (const domain::EventPlayerPairing& pairing : *active) {
        if (!pairing.contains(request.playerId))
            continue;
        // Each call must expect the revision left by the previous step. If leaving returned 7 and
        // the first ending returns 8, the next ending is sent 8; after a failed ending the
        // revision stays as it was and the loop goes on.
        auto ended = pairings.endKeepTogether(
            {request.actorUserId, request.eventId, pairing.id, left->revision});
        if (ended) {
            left->revision = ended->revision;
            continue;
        }
        left->warnings.push_back(
            {WarningCode::PAIRING_NOT_ENDED,
             "The player left, but the pairing of " + nameOf(m_environment, pairing.player1Id)
                 + " and " + nameOf(m_environment, pairing.player2Id)
                 + " could not be ended: " + ended.error().message,
             Json{{"reasonCode", std::string(ended.error().codeName())},
                  {"pairingId", pairing.id},
                  {"playerIds", Json::array({pairing.player1Id, pairing.player2Id})}}});
    }
    return left;
}

} // namespace qv::runtime
