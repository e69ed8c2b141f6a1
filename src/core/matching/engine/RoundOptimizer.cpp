#include "RoundOptimizer.h"

#include "foundation/Assert.h"
#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateComparison.h"
#include "matching/engine/CandidateKey.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace qv::matching {
namespace {

constexpr std::size_t kComponentCount = 10;

std::array<double, kComponentCount> componentsOf(const CandidateScore& score)
{
    return {score.relationships,
            score.skill,
            score.partnerDiversity,
            score.opponentDiversity,
            score.groupDiversity,
            score.recentRepeat,
            score.gender,
            score.waitingTime,
            score.consecutiveGames,
            score.courtVariety};
}

// A partial round: the matches placed so far (in court order), the players they use and the
// figures the round comparison reads, accumulated court by court.
struct BeamState
{
    std::vector<PlacedMatch> matches;
    std::uint64_t used = 0;
    double fairnessMinimum = 0;
    double fairnessTop = 0; // highest match minimum + match spread
    double weightedAverage = 0;
    double playerCount = 0;
    double average = 0;
    double spread = 0;
    std::array<double, kComponentCount> sums{};
    mutable std::optional<std::string> roundKey;
};

class Beam
{
public:
    Beam(std::span<const CourtCandidates> courts, CandidateSet& candidates)
        : m_courts(courts)
        , m_candidates(candidates)
    {
        std::vector<std::string_view> ids;
        for (const auto& court : courts)
            ids.push_back(court.courtId);
        m_packedRoundKeys = candidates.hasPackedKeys() && uniformIds(ids);
    }

    BeamState extend(const BeamState& state, std::size_t court, std::size_t entryIndex) const
    {
        const auto& entry = m_courts[court].entries[entryIndex];
        const auto& candidate = m_candidates.candidate(entry.candidate);
        const auto& fairness = entry.score.fairness;
        const double players = candidate.size;

        BeamState next;
        next.matches.reserve(state.matches.size() + 1);
        next.matches = state.matches;
        next.matches.push_back({court, entryIndex});
        next.used = state.used;
        next.used |= candidate.members;
        const double top = fairness.minimum + fairness.spread;
        if (state.matches.empty()) {
            next.fairnessMinimum = fairness.minimum;
            next.fairnessTop = top;
        } else {
            next.fairnessMinimum = std::min(state.fairnessMinimum, fairness.minimum);
            next.fairnessTop = std::max(state.fairnessTop, top);
        }
        next.weightedAverage = state.weightedAverage + fairness.average * players;
        next.playerCount = state.playerCount + players;
        next.average = next.weightedAverage / next.playerCount;
        next.spread = next.fairnessTop - next.fairnessMinimum;
        const auto components = componentsOf(entry.score);
        for (std::size_t index = 0; index < kComponentCount; ++index)
            next.sums[index] = state.sums[index] + components[index];
        return next;
    }

    // Court id, "=", candidate key for each match; sorted by code units and concatenated.
    const std::string& roundKey(const BeamState& state) const
    {
        if (!state.roundKey) {
            std::vector<std::string> pieces;
            std::size_t length = 0;
            for (const auto& match : state.matches) {
                const auto& court = m_courts[match.court];
                const auto candidate = court.entries[match.entry].candidate;
                std::string piece(court.courtId);
                piece.push_back('=');
                piece.append(m_candidates.key(candidate));
                length += piece.size();
                pieces.push_back(std::move(piece));
            }
            std::sort(pieces.begin(), pieces.end(), Utf16Less{});
            std::string key;
            key.reserve(length);
            for (const auto& piece : pieces)
                key.append(piece);
            state.roundKey = std::move(key);
        }
        return *state.roundKey;
    }

    // Positive when the first round is better: more matches; then the combined fairness
    // (higher minimum, higher average, smaller spread); then each component's sum; then the
    // smaller round key.
    int compare(const BeamState& first, const BeamState& second) const
    {
        if (first.matches.size() != second.matches.size())
            return first.matches.size() > second.matches.size() ? 1 : -1;
        if (int c = compareHigherBetter(first.fairnessMinimum, second.fairnessMinimum))
            return c;
        if (int c = compareHigherBetter(first.average, second.average))
            return c;
        if (int c = compareHigherBetter(second.spread, first.spread))
            return c;
        for (std::size_t index = 0; index < kComponentCount; ++index) {
            if (int c = compareHigherBetter(first.sums[index], second.sums[index]))
                return c;
        }
        return compareRoundKeys(second, first);
    }

private:
    // Round keys of rounds with equally many matches. With uniform court ids and packed
    // candidate keys, every piece of a round key has the same length and the pieces sort by
    // court, so round keys order like their matches taken court by court.
    int compareRoundKeys(const BeamState& first, const BeamState& second) const
    {
        if (!m_packedRoundKeys)
            return compareUtf16(roundKey(first), roundKey(second));
        for (std::size_t index = 0; index < first.matches.size(); ++index) {
            const auto& a = first.matches[index];
            const auto& b = second.matches[index];
            if (a.court != b.court)
                return a.court < b.court ? -1 : 1;
            const auto keyA = m_candidates.packedKey(m_courts[a.court].entries[a.entry].candidate);
            const auto keyB = m_candidates.packedKey(m_courts[b.court].entries[b.entry].candidate);
            if (keyA != keyB)
                return keyA < keyB ? -1 : 1;
        }
        return 0;
    }

    std::span<const CourtCandidates> m_courts;
    CandidateSet& m_candidates;
    bool m_packedRoundKeys = false;
};

} // namespace

std::vector<PlacedMatch> searchRound(std::span<const CourtCandidates> courts,
                                     CandidateSet& candidates,
                                     int candidatesPerCourt,
                                     int beamWidth)
{
    QV_ASSERT_MSG(beamWidth > 0, "beamWidth must be a positive integer");
    QV_ASSERT_MSG(candidatesPerCourt > 0, "candidatesPerCourt must be a positive integer");
    const Beam beam(courts, candidates);
    std::vector<BeamState> states(1);

    for (std::size_t court = 0; court < courts.size(); ++court) {
        const auto& entries = courts[court].entries;
        std::vector<BeamState> layer;
        for (const auto& state : states) {
            layer.push_back(state); // the court stays empty
            int added = 0;
            for (std::size_t entry = 0; entry < entries.size() && added < candidatesPerCourt;
                 ++entry) {
                const auto members = candidates.candidate(entries[entry].candidate).members;
                if ((members & state.used) != 0)
                    continue;
                layer.push_back(beam.extend(state, court, entry));
                ++added;
            }
        }

        std::stable_sort(layer.begin(), layer.end(), [&](const auto& a, const auto& b) {
            return beam.compare(a, b) > 0;
        });
        // Equal rounds compare equal only when their round keys are equal; keep the first.
        states.clear();
        for (auto& state : layer) {
            if (states.size() == static_cast<std::size_t>(beamWidth))
                break;
            if (!states.empty() && beam.compare(states.back(), state) == 0)
                continue;
            states.push_back(std::move(state));
        }
    }
    return states.front().matches;
}

} // namespace qv::matching
