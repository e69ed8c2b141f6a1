/*
 * Edits an engine snapshot in place, either to look past the games now being played in a
 * timer-based event or to narrow it to a round selection.
 */
#include "RoundAheadView.h"

#include <algorithm>

namespace qv::matching {

void applyRoundAheadView(EngineSnapshot& snapshot)
{
    if (snapshot.event.mode != EventMode::TIMER_BASED)
        return;
    for (auto& court : snapshot.event.courts) {
        if (court.status == CourtStatus::PLAYING) {
            court.status = CourtStatus::AVAILABLE;
            // An available court must not go on naming a match.
            court.currentMatchId.reset();
        }
    }
    for (auto& player : snapshot.event.players) {
        if (player.status == PlayerStatus::PLAYING) {
            player.status = PlayerStatus::AVAILABLE;
            // Waiting is counted from now, not from some time before the game.
            player.availableSince = snapshot.now;
        }
    }
}

void applyRoundSelection(EngineSnapshot& snapshot, const RoundSelection& selection)
{
    const auto contains = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // Courts are kept by being listed, players dropped by being listed: an empty selection removes
    // every court but no player.
    std::erase_if(snapshot.event.courts, [&](const EngineCourt& court) {
        return !contains(selection.courtIds, court.id);
    });
    std::erase_if(snapshot.event.players, [&](const EnginePlayer& player) {
        return contains(selection.excludedPlayerIds, player.id);
    });
}

} // namespace qv::matching
