#pragma once

#include "foundation/Json.h"
#include "runtime/EventState.h"
#include "simulation/SimulatedNight.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::simulation {

// How long a kind of call took, sample by sample: its p50, p95 and maximum in the report.
class Timings
{
public:
    template <typename F>
    auto measure(F&& call)
    {
        const auto started = std::chrono::steady_clock::now();
        auto result = call();
        m_samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        return result;
    }

    void add(double sample) { m_samples.push_back(sample); }
    [[nodiscard]] double last() const { return m_samples.empty() ? 0.0 : m_samples.back(); }

    [[nodiscard]] Json summary() const
    {
        if (m_samples.empty())
            return Json{{"count", 0}};
        auto sorted = m_samples;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double share) {
            const auto index =
                static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
            return std::round(sorted[index] * 100.0) / 100.0;
        };
        return Json{
            {"count", sorted.size()}, {"p50Ms", at(0.5)}, {"p95Ms", at(0.95)}, {"maxMs", at(1.0)}};
    }

private:
    std::vector<double> m_samples;
};

// The figures of a played night, from its stored games: games per player, repeated partners
// and opponents and, for those present all night, the spread of games (and of sit-outs in a
// timed night).
Json fairness(const runtime::EventState& night,
              const std::vector<std::string>& allNight,
              std::int64_t rounds,
              NightMode mode);

} // namespace qv::simulation
