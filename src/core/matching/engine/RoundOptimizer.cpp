#include "RoundOptimizer.h"

#include "foundation/Assert.h"
#include "foundation/Utf16Compare.h"
#include "matching/engine/CandidateComparison.h"
#include "matching/engine/CandidateKey.h"
#include "matching/engine/EngineOptions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <optional>
#include <string>

namespace qv::matching {
namespace {

constexpr std::size_t kComponentCount = 11;
// A round places each pool player at most once, so it holds at most this many matches.
constexpr std::size_t kMaximumMatches = kMaximumSupportedPoolSize / 2;

std::array<double, kComponentCount> componentsOf(const CandidateScore& score, double courtVariety)
{
    return {score.relationships,
            score.balance,
            score.skill,
            score.partnerDiversity,
            score.opponentDiversity,
            score.groupDiversity,
            score.recentRepeat,
            score.gender,
            score.waitingTime,
            score.consecutiveGames,
            courtVariety};
}

// A partial round: the matches placed so far (in court order), the players they use and the
// figures the round comparison reads, accumulated court by court. Held by value without any
// allocation: a layer holds thousands of them.
struct BeamState
{
    // Only the first `count` matches are set: a layer adds thousands of states, and clearing
    // the rest of each would cost more than the search does with it.
    BeamState() {} // not `= default`, which would clear `matches` on emplace_back()

    struct Match
    {
        std::uint32_t court;
        std::uint32_t entry;
    };
    std::array<Match, kMaximumMatches> matches;
    std::uint32_t count = 0;
    std::uint64_t used = 0;
    double fairnessMinimum = 0;
    double fairnessTop = 0; // highest match minimum + match spread
    double weightedAverage = 0;
    double playerCount = 0;
    double average = 0;
    double spread = 0;
    std::array<double, kComponentCount> sums{};
};

class Beam
{
public:
    Beam(std::span<const CourtCandidates> courts, const CandidateSet& candidates)
        : m_courts(courts)
        , m_candidates(candidates)
    {
        std::vector<std::string_view> ids;
        for (const auto& court : courts)
            ids.push_back(court.courtId);
        m_packedRoundKeys = candidates.hasPackedKeys() && uniformIds(ids);
    }

    void
    extend(const BeamState& state, std::size_t court, std::size_t entryIndex, BeamState& next) const
    {
        const auto& entry = m_courts[court].entries[entryIndex];
        const auto& candidate = m_candidates.candidate(entry.candidate);
        const auto& score = m_candidates.knownBaseScore(entry.candidate);
        const auto& fairness = score.fairness;
        const double players = candidate.size;

        std::copy_n(state.matches.begin(), state.count, next.matches.begin());
        next.matches[state.count] = {static_cast<std::uint32_t>(court),
                                     static_cast<std::uint32_t>(entryIndex)};
        next.count = state.count + 1;
        next.used = state.used | candidate.members;
        const double top = fairness.minimum + fairness.spread;
        if (state.count == 0) {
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
        const auto components = componentsOf(score, entry.courtVariety);
        for (std::size_t index = 0; index < kComponentCount; ++index)
            next.sums[index] = state.sums[index] + components[index];
    }

    // Court id, "=", candidate key for each match; sorted by code units and concatenated.
    [[nodiscard]] std::string roundKey(const BeamState& state) const
    {
        std::vector<std::string> pieces;
        std::size_t length = 0;
        for (std::size_t index = 0; index < state.count; ++index) {
            const auto& match = state.matches[index];
            const auto& court = m_courts[match.court];
            std::string piece(court.courtId);
            piece.push_back('=');
            piece.append(m_candidates.knownKey(court.entries[match.entry].candidate));
            length += piece.size();
            pieces.push_back(std::move(piece));
        }
        std::sort(pieces.begin(), pieces.end(), Utf16Less{});
        std::string key;
        key.reserve(length);
        for (const auto& piece : pieces)
            key.append(piece);
        return key;
    }

    // Whether round keys are compared without building them (see compareRoundKeys); when
    // not, the search builds each state's key once and hands it to compare().
    [[nodiscard]] bool packedRoundKeys() const { return m_packedRoundKeys; }

    // Positive when the first round is better: more matches; then the combined fairness
    // (higher minimum, higher average, smaller spread); then each component's sum; then the
    // smaller round key. `firstKey` and `secondKey` are the states' round keys, read only when
    // the keys are not packed.
    [[nodiscard]] int compare(const BeamState& first,
                              const BeamState& second,
                              std::string_view firstKey,
                              std::string_view secondKey) const
    {
        if (first.count != second.count)
            return first.count > second.count ? 1 : -1;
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
        if (!m_packedRoundKeys)
            return compareUtf16(secondKey, firstKey);
        return comparePackedRoundKeys(second, first);
    }

private:
    // Round keys of rounds with equally many matches, when packed. With uniform court ids and
    // packed candidate keys, every piece of a round key has the same length and the pieces sort by
    // court, so round keys order like their matches taken court by court; the text is only
    // built otherwise.
    [[nodiscard]] int comparePackedRoundKeys(const BeamState& first, const BeamState& second) const
    {
        for (std::size_t index = 0; index < first.count; ++index) {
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
    const CandidateSet& m_candidates;
    bool m_packedRoundKeys = false;
};

// Whether the sets of `size` players among `players` are few against a list of `listSize`.
bool fewSets(std::uint64_t players, int size, std::size_t listSize)
{
    const auto n = static_cast<std::uint64_t>(std::popcount(players));
    const std::uint64_t sets = size == 2 ? n * (n - 1) / 2 : n * (n - 1) * (n - 2) * (n - 3) / 24;
    return sets * 4 < listSize;
}

// Calls `visit` with the rank (CandidateSet::memberRank) of every set of `size` (2 or 4) of the
// given players, built up member by member.
template <typename Visit>
void forEachSetRank(std::uint64_t players, int size, Visit&& visit)
{
    std::array<std::array<std::size_t, 5>, 64> shares; // only the rows of the players are set
    std::size_t count = 0;
    for (; players != 0; players &= players - 1, ++count) {
        const auto position = static_cast<std::size_t>(std::countr_zero(players));
        for (std::size_t place = 1; place <= static_cast<std::size_t>(size); ++place)
            shares[count][place] = CandidateSet::rankShare(position, place);
    }
    const auto share = [&](std::size_t member, std::size_t place) { return shares[member][place]; };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t first = share(i, 1);
        for (std::size_t j = i + 1; j < count; ++j) {
            const std::size_t second = first + share(j, 2);
            if (size == 2) {
                visit(second);
                continue;
            }
            for (std::size_t k = j + 1; k < count; ++k) {
                const std::size_t third = second + share(k, 3);
                for (std::size_t l = k + 1; l < count; ++l)
                    visit(third + share(l, 4));
            }
        }
    }
}

} // namespace

std::vector<PlacedMatch> searchRound(std::span<CourtCandidates> courts,
                                     const CandidateSet& candidates,
                                     int candidatesPerCourt,
                                     int beamWidth,
                                     const std::function<void(std::size_t court)>& fill)
{
    QV_ASSERT_MSG(beamWidth > 0, "beamWidth must be a positive integer");
    QV_ASSERT_MSG(candidatesPerCourt > 0, "candidatesPerCourt must be a positive integer");
    QV_ASSERT(candidates.pool().size() <= kMaximumSupportedPoolSize);
    const Beam beam(courts, candidates);
    const auto groupSize = static_cast<int>(matching::groupSize(candidates.format()));
    const std::uint64_t everyone = candidates.pool().size() == 64
                                       ? ~std::uint64_t{0}
                                       : (std::uint64_t{1} << candidates.pool().size()) - 1;
    const auto perState = static_cast<std::size_t>(candidatesPerCourt);
    const auto width = static_cast<std::size_t>(beamWidth);

    auto states = searchVector<BeamState>();
    states.emplace_back();
    auto layer = searchVector<BeamState>();
    auto order = searchVector<std::uint32_t>();
    auto positions = searchVector<std::uint32_t>();
    std::vector<std::string> keys; // each layer state's round key, when not packed
    for (std::size_t court = 0; court < courts.size(); ++court) {
        // A court no partial round can use leaves every state as it is.
        const bool anyRoom = courts[court].size != 0
                             && std::any_of(states.begin(), states.end(), [&](const auto& s) {
                                    return std::popcount(everyone & ~s.used) >= groupSize;
                                });
        if (!anyRoom)
            continue;
        fill(court);
        const auto& members = courts[court].members;
        QV_ASSERT(members.size() == courts[court].size);

        layer.clear();
        layer.reserve(states.size() * (perState + 1));
        for (const auto& state : states) {
            layer.push_back(state); // the court stays empty
            if (std::popcount(everyone & ~state.used) < groupSize)
                continue;
            const std::uint64_t remaining = everyone & ~state.used;
            if (fewSets(remaining, groupSize, members.size())) {
                // Few players left: look up the candidates they can form rather than walk the
                // whole list for them. Taken in list order, these are the ones the walk finds.
                positions.clear();
                forEachSetRank(remaining, groupSize, [&](std::size_t rank) {
                    const auto position =
                        courts[court].positionOfGroup[candidates.groupOfRank(rank)];
                    if (position >= 0)
                        positions.push_back(static_cast<std::uint32_t>(position));
                });
                const auto count = std::min(positions.size(), perState);
                std::partial_sort(positions.begin(),
                                  positions.begin() + static_cast<std::ptrdiff_t>(count),
                                  positions.end());
                for (std::size_t index = 0; index < count; ++index) {
                    layer.emplace_back();
                    beam.extend(state, court, positions[index], layer.back());
                }
                continue;
            }
            std::size_t added = 0;
            for (std::size_t entry = 0; entry < members.size() && added < perState; ++entry) {
                if ((members[entry] & state.used) != 0)
                    continue;
                layer.emplace_back();
                beam.extend(state, court, entry, layer.back());
                ++added;
            }
        }

        // Only the best `width` states survive, so only they are put in order. Two states of a
        // layer never compare equal (the comparison ends in the round key, and every state of
        // a layer is a different round), so this is the order a full stable sort would give.
        // Without packed keys, each state's round key is built once here: building it inside
        // the comparison would rebuild and re-sort it for every comparison of the sort.
        keys.clear();
        if (!beam.packedRoundKeys()) {
            keys.reserve(layer.size());
            for (const auto& state : layer)
                keys.push_back(beam.roundKey(state));
        }
        const auto keyOf = [&](std::uint32_t index) {
            return keys.empty() ? std::string_view{} : std::string_view{keys[index]};
        };
        order.resize(layer.size());
        std::iota(order.begin(), order.end(), 0u);
        const auto better = [&](std::uint32_t a, std::uint32_t b) {
            const int c = beam.compare(layer[a], layer[b], keyOf(a), keyOf(b));
            return c != 0 ? c > 0 : a < b;
        };
        const auto kept = std::min(order.size(), width);
        std::partial_sort(
            order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(), better);
        order.resize(kept);
        // Equal rounds compare equal only when their round keys are equal; keep the first.
        states.clear();
        std::uint32_t last = 0;
        for (const auto index : order) {
            if (states.size() == width)
                break;
            if (!states.empty()
                && beam.compare(layer[last], layer[index], keyOf(last), keyOf(index)) == 0)
                continue;
            states.push_back(layer[index]);
            last = index;
        }
    }
    const auto& best = states.front();
    std::vector<PlacedMatch> placed;
    for (std::size_t index = 0; index < best.count; ++index)
        placed.push_back({best.matches[index].court, best.matches[index].entry});
    return placed;
}

} // namespace qv::matching
