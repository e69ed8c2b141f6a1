/*
 * Turns the pairings that have not ended into one canonical, ordered list of pairs and wraps it as
 * engine constraints, so the same set of active pairs gives the same output whatever order they
 * were stored in.
 */
#include "PairingProjector.h"

#include "foundation/Utf16Compare.h"

#include <algorithm>

namespace qv::runtime {

std::vector<matching::KeepTogetherPair>
keepTogetherPairs(const std::vector<matching::SnapshotPairing>& pairings)
{
    std::vector<matching::KeepTogetherPair> pairs;
    for (const auto& pairing : pairings) {
        if (pairing.endedAt)
            continue;
        matching::KeepTogetherPair pair{pairing.player1Id, pairing.player2Id};
        // A pairing stored as (b, a) becomes (a, b), so the sort below compares like with like.
        if (utf16Less(pair.player2Id, pair.player1Id))
            std::swap(pair.player1Id, pair.player2Id);
        pairs.push_back(std::move(pair));
    }
    // Two active pairings of the same players stay as two equal entries; nothing here removes
    // repeats.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        const int byFirst = compareUtf16(a.player1Id, b.player1Id);
        return byFirst != 0 ? byFirst < 0 : utf16Less(a.player2Id, b.player2Id);
    });
    return pairs;
}

std::optional<matching::EngineConstraints>
engineConstraints(const std::vector<matching::SnapshotPairing>& pairings)
{
    auto pairs = keepTogetherPairs(pairings);
    if (pairs.empty())
        return std::nullopt;
    return matching::EngineConstraints{std::move(pairs)};
}

} // namespace qv::runtime
