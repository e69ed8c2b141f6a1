/*
 * Works out how much court time each player is owed and maps that debt to a score between 0 and
 * 100. The availability events give each player's present time, the playing time of all players is
 * shared out in proportion to it, and the debt is the share minus the time played. Only the
 * snapshot is read.
 */
#include "FairnessCalculator.h"

#include "foundation/Assert.h"

#include <algorithm>
#include <cmath>

namespace qv::matching {
namespace {

constexpr double kFairnessScaleSeconds = 600;

bool opensInterval(AvailabilityEventType type)
{
    switch (type) {
    case AvailabilityEventType::ARRIVED:
    case AvailabilityEventType::AVAILABLE:
    case AvailabilityEventType::RESUMED:
        return true;
    case AvailabilityEventType::PAUSED:
    case AvailabilityEventType::LEFT:
        return false;
    }
    return false;
}

} // namespace

double availableSeconds(const EnginePlayer& player, Instant now)
{
    // Sorting pointers leaves the const snapshot untouched. The sort is stable because events at
    // the same instant must keep their stored order: PAUSED then RESUMED leaves the interval open,
    // the reverse closes it.
    std::vector<const AvailabilityEvent*> events;
    events.reserve(player.availability.events.size());
    for (const auto& event : player.availability.events)
        events.push_back(&event);
    std::stable_sort(
        events.begin(), events.end(), [](const auto* a, const auto* b) { return a->at < b->at; });

    double seconds = 0;
    std::optional<Instant> openedAt;
    for (const auto* event : events) {
        if (event->at > now)
            break;
        if (opensInterval(event->type)) {
            // A second opening event keeps the interval that is already open.
            if (!openedAt)
                openedAt = event->at;
        } else if (openedAt) {
            // ARRIVED at 0, PAUSED at 600000 and RESUMED at 900000 with now at 1200000 gives 600 +
            // 300 = 900 seconds.
            seconds += std::max(0.0, static_cast<double>(event->at - *openedAt) / 1000);
            openedAt.reset();
        }
    }
    if (openedAt)
        seconds += static_cast<double>(now - *openedAt) / 1000;
    return seconds;
}

std::vector<double> fairnessDebts(const EngineSnapshot& snapshot)
{
    const auto& players = snapshot.event.players;
    std::vector<double> available;
    available.reserve(players.size());
    double totalPlaying = 0;
    double totalAvailable = 0;
    for (const auto& player : players) {
        available.push_back(availableSeconds(player, snapshot.now));
        totalPlaying += player.session.playingSeconds;
        totalAvailable += available.back();
    }

    std::vector<double> debts;
    debts.reserve(players.size());
    for (std::size_t index = 0; index < players.size(); ++index) {
        // Available 3600 and 1800 seconds, with 900 played by each: the shares of 1800 are 1200
        // and 600, so the debts are 300 and -300. The zero test avoids dividing by zero.
        const double expected =
            totalAvailable == 0 ? 0 : totalPlaying * available[index] / totalAvailable;
        debts.push_back(expected - players[index].session.playingSeconds);
    }
    return debts;
}

double fairnessUtility(double debtSeconds)
{
    static_assert(kFairnessScaleSeconds > 0, "scaleSeconds must be greater than zero");
    // A debt that is not a number (broken input) counts as even rather than poisoning the order.
    if (std::isnan(debtSeconds))
        debtSeconds = 0;
    // A debt of 600 gives about 88, one of -600 about 12.
    return 50 * (std::tanh(debtSeconds / kFairnessScaleSeconds) + 1);
}

} // namespace qv::matching
