/*
 * Sorts waiting players by how long they have waited, using their attendance and the finished
 * games. finishedGamesByPlayer first condenses the games into a last finish time and a count per
 * player; waitingOrder turns these into one sort key per attendance, sorts, and then strips the
 * keys. The input list is taken by value and its records are moved through, so each comes out
 * once.
 */
#include "WaitingOrder.h"

#include "foundation/Utf16Compare.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace qv::runtime {
namespace {

struct FinishedGames
{
    domain::Instant lastFinish = 0;
    std::int64_t count = 0;
};

std::unordered_map<std::string, FinishedGames>
finishedGamesByPlayer(const std::vector<domain::Game>& games)
{
    std::unordered_map<std::string, FinishedGames> byPlayer;
    for (const auto& game : games) {
        if (game.status != domain::GameStatus::FINISHED)
            continue;
        // Without a finish time the start stands in for it, and without a start the creation time.
        const auto finish = game.finishedAt.value_or(game.startedAt.value_or(game.createdAt));
        auto players = domain::playersOf(game.teams);
        // Sorting first lets unique drop repeats, so a player listed twice in one game has it
        // counted once.
        std::sort(players.begin(), players.end());
        players.erase(std::unique(players.begin(), players.end()), players.end());
        for (const auto& playerId : players) {
            auto& entry = byPlayer[playerId];
            entry.lastFinish = entry.count == 0 ? finish : std::max(entry.lastFinish, finish);
            ++entry.count;
        }
    }
    return byPlayer;
}

} // namespace

std::vector<domain::Attendance> waitingOrder(std::vector<domain::Attendance> waiting,
                                             const std::vector<domain::Game>& games)
{
    const auto finished = finishedGamesByPlayer(games);
    struct Keyed
    {
        domain::Instant waitingSince;
        std::int64_t finishedCount;
        domain::Attendance attendance;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(waiting.size());
    for (auto& attendance : waiting) {
        const auto found = finished.find(attendance.playerId);
        const FinishedGames played = found == finished.end() ? FinishedGames{} : found->second;
        // Checked in at 100, back from a break at 250, last game finished at 200: waiting since
        // 250. With no finished game, lastFinish is 0 and the check-in or return decides.
        const auto since =
            std::max({attendance.checkedInAt,
                      attendance.currentAvailableSince.value_or(attendance.checkedInAt),
                      played.lastFinish});
        keyed.push_back({since, played.count, std::move(attendance)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.waitingSince != b.waitingSince)
            return a.waitingSince < b.waitingSince;
        if (a.finishedCount != b.finishedCount)
            return a.finishedCount < b.finishedCount;
        if (a.attendance.checkedInAt != b.attendance.checkedInAt)
            return a.attendance.checkedInAt < b.attendance.checkedInAt;
        // The id settles the remaining ties, which std::sort would otherwise leave in no defined
        // order.
        return compareUtf16(a.attendance.playerId, b.attendance.playerId) < 0;
    });
    std::vector<domain::Attendance> ordered;
    ordered.reserve(keyed.size());
    for (auto& entry : keyed)
        ordered.push_back(std::move(entry.attendance));
    return ordered;
}

} // namespace qv::runtime
