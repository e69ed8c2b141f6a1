#pragma once

#include "matching/engine/CandidateView.h"
#include "matching/engine/EngineResults.h"
#include "matching/engine/EngineSnapshot.h"
#include "matching/engine/HistoryAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::matching {

// What one request needs to know about its snapshot, worked out once: players by id, their
// fairness, waiting time, the active keep-together pairs, and the pair histories (computed on
// first use and kept). Lives for one request on one thread; the snapshot must outlive it.
class EngineContext
{
public:
    EngineContext(const EngineSnapshot& snapshot, double historyHalfLifeSeconds);

    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    [[nodiscard]] const EngineSnapshot& snapshot() const { return m_snapshot; }
    [[nodiscard]] const EngineEvent& event() const { return m_snapshot.event; }
    [[nodiscard]] const MatchingRules& rules() const { return m_snapshot.event.rules; }
    [[nodiscard]] Instant now() const { return m_snapshot.now; }
    [[nodiscard]] double historyHalfLifeSeconds() const { return m_halfLifeSeconds; }

    [[nodiscard]] std::size_t playerCount() const { return m_snapshot.event.players.size(); }
    [[nodiscard]] const EnginePlayer& player(std::size_t index) const
    {
        return m_snapshot.event.players[index];
    }
    // The first player of the snapshot with this id.
    [[nodiscard]] std::optional<std::size_t> playerIndex(std::string_view id) const;
    [[nodiscard]] Place place(std::string_view id) const { return {id, playerIndex(id)}; }
    // The first court of the snapshot with this id, or null.
    [[nodiscard]] const EngineCourt* findCourt(std::string_view id) const;

    [[nodiscard]] double debt(std::size_t index) const { return m_debts[index]; }
    [[nodiscard]] double utility(std::size_t index) const { return m_utilities[index]; }
    // (now − availableSince) ÷ 1000, at least 0; 0 without availableSince.
    [[nodiscard]] double waitedSeconds(std::size_t index) const { return m_waited[index]; }

    // Active keep-together pairs, each oriented by code units, duplicates removed, sorted by
    // first then second id.
    [[nodiscard]] const std::vector<std::pair<std::string_view, std::string_view>>&
    keepTogetherPairs() const
    {
        return m_keepTogether;
    }

    // Worked out once per pair of known players and kept; scoring asks for every pair of every
    // candidate, so a kept value is read without a call.
    [[nodiscard]] double pairPenalty(PairKind kind, const Place& first, const Place& second) const
    {
        if (first.index && second.index) {
            const auto& cache =
                kind == PairKind::Partners ? m_partnerPenalties : m_opponentPenalties;
            const double cell = cache[std::min(*first.index, *second.index) * playerCount()
                                      + std::max(*first.index, *second.index)];
            if (!std::isnan(cell))
                return cell;
        }
        return computePairPenalty(kind, first, second);
    }

    // When every player id is uniform (see uniformIds), the players' ranks in code-unit order
    // order the strings built from their ids too.
    [[nodiscard]] bool uniformIds() const { return m_uniformIds; }
    // Whether two places name the same player: by position when both are known and no id
    // occurs twice in the snapshot, else by id.
    [[nodiscard]] bool samePlayer(const Place& first, const Place& second) const
    {
        if (first.index && second.index && m_distinctIds)
            return *first.index == *second.index;
        return first.id == second.id;
    }
    [[nodiscard]] std::size_t idRank(std::size_t index) const { return m_idRanks[index]; }

private:
    // The pair's penalty, kept when both players are known.
    double computePairPenalty(PairKind kind, const Place& first, const Place& second) const;

    const EngineSnapshot& m_snapshot;
    double m_halfLifeSeconds;
    std::unordered_map<std::string_view, std::size_t> m_playerIndex;
    std::vector<double> m_debts;
    std::vector<double> m_utilities;
    std::vector<double> m_waited;
    std::vector<std::pair<std::string_view, std::string_view>> m_keepTogether;
    bool m_uniformIds = false;
    bool m_distinctIds = false;
    std::vector<std::size_t> m_idRanks;
    mutable std::vector<double> m_partnerPenalties;  // n × n, NaN until computed
    mutable std::vector<double> m_opponentPenalties; // n × n, NaN until computed
};

} // namespace qv::matching
