#include "simulation/NightRun.h"

#include <algorithm>

// When the players of a simulated night arrive and leave.
namespace qv::simulation {

// Arrivals (all at the start, or a quarter of the roster during the first 60% of the night)
// and departures (during the second half).
void NightRun::planArrivalsAndDepartures()
{
    const Instant end = kNightStart + m_options.minutes * kMinute;
    std::vector<std::string> order = m_playerIds;
    std::shuffle(order.begin(), order.end(), m_draws);
    const std::size_t late = m_options.arrivals == Arrivals::SPREAD ? order.size() / 4 : 0;
    std::uniform_int_distribution<Instant> arrival(
        kNightStart + kMinute, kNightStart + m_options.minutes * kMinute * 6 / 10);
    for (std::size_t n = 0; n < order.size(); ++n) {
        if (n < order.size() - late)
            m_atStart.push_back(order[n]);
        else
            m_plan.push_back({arrival(m_draws), Happening::Kind::ARRIVE, order[n]});
    }
    std::uniform_int_distribution<Instant> departure(kNightStart + m_options.minutes * kMinute / 2,
                                                     end - 5 * kMinute);
    const int leavers = std::min<int>(m_options.leavers, static_cast<int>(m_atStart.size()));
    for (int n = 0; n < leavers; ++n) {
        m_plan.push_back(
            {departure(m_draws), Happening::Kind::LEAVE, m_atStart[static_cast<std::size_t>(n)]});
        m_leaving.insert(m_atStart[static_cast<std::size_t>(n)]);
    }
    sortPlan();
}

void NightRun::sortPlan()
{
    std::stable_sort(m_plan.begin(), m_plan.end(), [](const Happening& a, const Happening& b) {
        return a.at < b.at;
    });
}

} // namespace qv::simulation
