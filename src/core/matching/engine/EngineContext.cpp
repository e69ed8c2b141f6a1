/*
 * Prepares the lookups that validation and scoring read again and again for one snapshot. The
 * constructor fills the per-player vectors, which share the snapshot's player positions as index,
 * then the keep-together pairs, the id ranks and two empty penalty tables. Those tables are the
 * only state that changes later: pairPenalty in the header reads a cell, and computePairPenalty
 * fills it when it is still NaN.
 */
#include "EngineContext.h"

#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateKey.h"
#include "matching/engine/FairnessCalculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::matching {

// A half-life set in the event's own rules wins over the argument, which is only the fallback.
EngineContext::EngineContext(const EngineSnapshot& snapshot, double historyHalfLifeSeconds)
    : m_snapshot(snapshot)
    , m_halfLifeSeconds(
          snapshot.event.rules.historyHalfLifeSeconds.value_or(historyHalfLifeSeconds))
{
    const auto& players = snapshot.event.players;
    m_playerIndex.reserve(players.size());
    m_waited.reserve(players.size());
    for (std::size_t index = 0; index < players.size(); ++index) {
        // try_emplace leaves an existing entry alone, so a repeated id keeps its first position.
        // The keys are views into the snapshot's strings.
        m_playerIndex.try_emplace(players[index].id, index);
        const auto& since = players[index].availableSince;
        m_waited.push_back(since ? std::max(0.0, static_cast<double>(snapshot.now - *since) / 1000)
                                 : 0.0);
    }

    m_debts = fairnessDebts(snapshot);
    m_utilities.reserve(m_debts.size());
    for (const double debt : m_debts)
        m_utilities.push_back(fairnessUtility(debt));

    if (snapshot.event.constraints) {
        for (const auto& pair : snapshot.event.constraints->keepTogetherPairs) {
            std::string_view first = pair.player1Id;
            std::string_view second = pair.player2Id;
            // Puts the smaller id first, so that (b, a) and (a, b) become the same entry and count
            // as duplicates below.
            if (compareUtf16(second, first) < 0)
                std::swap(first, second);
            m_keepTogether.emplace_back(first, second);
        }
        std::sort(m_keepTogether.begin(), m_keepTogether.end(), [](const auto& a, const auto& b) {
            const int byFirst = compareUtf16(a.first, b.first);
            return byFirst != 0 ? byFirst < 0 : compareUtf16(a.second, b.second) < 0;
        });
        // unique removes only neighbouring duplicates, so it relies on the sort just before.
        m_keepTogether.erase(std::unique(m_keepTogether.begin(), m_keepTogether.end()),
                             m_keepTogether.end());
    }

    // A repeated id adds no map entry, so the map is smaller than the player list exactly when
    // some id occurs twice.
    m_distinctIds = m_playerIndex.size() == players.size();
    std::vector<std::string_view> ids;
    for (const auto& player : players)
        ids.emplace_back(player.id);
    m_uniformIds = matching::uniformIds(ids);
    if (m_uniformIds) {
        std::vector<std::size_t> order(ids.size());
        for (std::size_t index = 0; index < order.size(); ++index)
            order[index] = index;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ids[a] < ids[b];
        });
        // Inverts the sorted order into ranks: ids c, a, b sort as positions 1, 2, 0, which gives
        // the ranks 2, 0, 1. Without uniform ids this vector stays empty, so idRank may only be
        // called when uniformIds() is true.
        m_idRanks.resize(ids.size());
        for (std::size_t position = 0; position < order.size(); ++position)
            m_idRanks[order[position]] = position;
    }

    const auto cells = players.size() * players.size();
    // NaN marks a cell as not computed yet, so a penalty of 0 can be kept like any other value.
    m_partnerPenalties.assign(cells, std::numeric_limits<double>::quiet_NaN());
    m_opponentPenalties.assign(cells, std::numeric_limits<double>::quiet_NaN());
}

std::optional<std::size_t> EngineContext::playerIndex(std::string_view id) const
{
    const auto found = m_playerIndex.find(id);
    if (found == m_playerIndex.end())
        return std::nullopt;
    return found->second;
}

const EngineCourt* EngineContext::findCourt(std::string_view id) const
{
    for (const auto& court : m_snapshot.event.courts) {
        if (court.id == id)
            return &court;
    }
    return nullptr;
}

double
EngineContext::computePairPenalty(PairKind kind, const Place& first, const Place& second) const
{
    const auto sessionOf = [this](const Place& place) -> const PlayerSession* {
        return place.index ? &player(*place.index).session : nullptr;
    };
    const auto compute = [&] {
        return matching::pairPenalty(kind,
                                     first.id,
                                     sessionOf(first),
                                     second.id,
                                     sessionOf(second),
                                     now(),
                                     m_halfLifeSeconds);
    };
    // A player outside the snapshot has no position and so no cell; the penalty is computed anew
    // on each call, with a null session for the unknown side.
    if (!first.index || !second.index)
        return compute();

    auto& cache = kind == PairKind::Partners ? m_partnerPenalties : m_opponentPenalties;
    const std::size_t low = std::min(*first.index, *second.index);
    const std::size_t high = std::max(*first.index, *second.index);
    // Both orders of a pair share one cell: with 10 players, positions 5 and 2 give 2 * 10 + 5 =
    // 25. The index formula must match the one in pairPenalty, or that lookup would read the wrong
    // cell.
    double& cell = cache[low * playerCount() + high];
    if (std::isnan(cell))
        cell = compute();
    return cell;
}

} // namespace qv::matching
