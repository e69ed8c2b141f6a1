/*
 * Narrows the players to a bounded pool and lists the matches that can be drawn from it.
 * eligiblePlayers filters by availability, selectPool ranks the result and keeps bound players
 * together, and buildCandidates enumerates matches from the pool's size alone. Three kinds of
 * index are in play and must not be mixed: snapshot indices, rank positions inside selectPool and
 * its helpers, and pool positions in the candidates. selectPool turns rank positions back into
 * snapshot indices before it returns.
 */
#include "CandidatePool.h"

#include "foundation/Assert.h"
#include "foundation/Utf16Compare.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qv::matching {
namespace {

// A NaN differs from every number yet is neither smaller nor greater, which would break the strict
// ordering the sort requires. Infinities count as 0 too.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// An id that is not in the snapshot has no index and so counts as not available.
bool isAvailable(const EngineContext& context, std::string_view id)
{
    const auto index = context.playerIndex(id);
    return index && context.player(*index).status == PlayerStatus::AVAILABLE;
}

// Ranks the eligible players, most owed first; repeated ids are dropped (first kept).
std::vector<std::size_t> rankPlayers(const EngineContext& context,
                                     std::span<const std::size_t> eligible)
{
    std::vector<std::size_t> ranked;
    std::unordered_set<std::string_view> seen;
    for (const auto index : eligible) {
        if (seen.insert(context.player(index).id).second)
            ranked.push_back(index);
    }
    // Each criterion is consulted only when the ones before it tie exactly. A debt of 2 goes
    // before a debt of 1 whatever the waits; at equal debt, 600 seconds go before 300. The id
    // settles what is left, so the ranking does not depend on the input order.
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
        const double debtA = finiteOrZero(context.debt(a));
        const double debtB = finiteOrZero(context.debt(b));
        if (debtA != debtB)
            return debtA > debtB;
        const double waitedA = finiteOrZero(context.waitedSeconds(a));
        const double waitedB = finiteOrZero(context.waitedSeconds(b));
        if (waitedA != waitedB)
            return waitedA > waitedB;
        const auto streakA = context.player(a).session.consecutiveGames;
        const auto streakB = context.player(b).session.consecutiveGames;
        if (streakA != streakB)
            return streakA < streakB;
        return compareUtf16(context.player(a).id, context.player(b).id) < 0;
    });
    return ranked;
}

// Bound groups over rank positions: players joined by a REQUIRED relationship (either way) or
// an active keep-together pair, and everyone reachable through such bonds.
std::vector<std::vector<std::size_t>> boundGroups(const EngineContext& context,
                                                  const std::vector<std::size_t>& ranked)
{
    std::unordered_map<std::string_view, std::size_t> positionOf;
    for (std::size_t position = 0; position < ranked.size(); ++position)
        positionOf.emplace(context.player(ranked[position]).id, position);

    std::vector<std::size_t> parent(ranked.size());
    for (std::size_t position = 0; position < parent.size(); ++position)
        parent[position] = position;
    // Finds the representative of a group in a union-find forest. Each step points the position at
    // its grandparent, which shortens the path for later look-ups.
    const auto root = [&](std::size_t position) {
        while (parent[position] != position)
            position = parent[position] = parent[parent[position]];
        return position;
    };
    // A bond to someone who is not ranked is ignored, so a REQUIRED relationship with an
    // ineligible player leaves the other one unbound.
    const auto bind = [&](std::string_view first, std::string_view second) {
        const auto a = positionOf.find(first);
        const auto b = positionOf.find(second);
        if (a == positionOf.end() || b == positionOf.end() || a->second == b->second)
            return;
        // Linking the roots rather than the two players merges whole groups: binding a to b and
        // then b to c puts all three under one root.
        parent[root(a->second)] = root(b->second);
    };
    for (const auto index : ranked) {
        const auto& player = context.player(index);
        for (const auto& relationship : player.relationships) {
            if (relationship.requirement == RelationshipRequirement::REQUIRED)
                bind(player.id, relationship.playerId);
        }
    }
    for (const auto& [first, second] : context.keepTogetherPairs())
        bind(first, second);

    // Walking the positions upwards keeps each group in rank order. Slots of positions that are
    // not roots stay empty.
    std::vector<std::vector<std::size_t>> members(ranked.size());
    for (std::size_t position = 0; position < ranked.size(); ++position)
        members[root(position)].push_back(position);
    // Each position gets a copy of its whole group, itself included, so a group of size 1 means a
    // player bound to nobody.
    std::vector<std::vector<std::size_t>> groupOf(ranked.size());
    for (const auto& group : members) {
        for (const auto position : group)
            groupOf[position] = group;
    }
    return groupOf;
}

} // namespace

std::vector<std::size_t> eligiblePlayers(const EngineContext& context)
{
    std::vector<std::size_t> eligible;
    for (std::size_t index = 0; index < context.playerCount(); ++index) {
        const auto& player = context.player(index);
        if (player.status != PlayerStatus::AVAILABLE)
            continue;
        bool partnerMissing = false;
        // The player may stand on either side of a pair, so both are tested. One missing partner
        // is enough to keep the player out.
        for (const auto& [first, second] : context.keepTogetherPairs()) {
            if (first == player.id && !isAvailable(context, second))
                partnerMissing = true;
            if (second == player.id && !isAvailable(context, first))
                partnerMissing = true;
        }
        if (!partnerMissing)
            eligible.push_back(index);
    }
    std::stable_sort(eligible.begin(), eligible.end(), [&](std::size_t a, std::size_t b) {
        return compareUtf16(context.player(a).id, context.player(b).id) < 0;
    });
    return eligible;
}

std::vector<std::size_t> selectPool(const EngineContext& context,
                                    std::span<const std::size_t> eligible,
                                    std::size_t maximumPoolSize)
{
    const auto ranked = rankPlayers(context, eligible);
    const auto groupOf = boundGroups(context, ranked);
    std::vector<bool> inPool(ranked.size(), false);
    std::size_t poolSize = 0;

    // A group is considered as soon as its best-ranked member comes up, which lifts lower-ranked
    // partners in with it. Groups enter whole and only unbound players are pushed out, so a bound
    // group is either entirely in the pool or entirely out.
    for (std::size_t position = 0; position < ranked.size(); ++position) {
        const auto& group = groupOf[position];
        std::vector<std::size_t> fresh;
        for (const auto member : group) {
            if (!inPool[member])
                fresh.push_back(member);
        }
        // The group came in with an earlier member, or it could not fit even into an empty pool.
        if (fresh.empty() || group.size() > maximumPoolSize)
            continue;
        if (poolSize + fresh.size() > maximumPoolSize) {
            if (group.size() == 1)
                continue; // the pool is full
            // Make room by pushing out the lowest-ranked players that are bound to nobody.
            const std::size_t overflow = poolSize + fresh.size() - maximumPoolSize;
            std::vector<std::size_t> removable;
            // The decrement happens after the test, so the unsigned counter stops at 0 without
            // wrapping. Counting down lists the lowest-ranked players first.
            for (std::size_t other = ranked.size(); other-- > 0;) {
                if (inPool[other] && groupOf[other].size() == 1)
                    removable.push_back(other);
            }
            // Decided before anyone is removed, so a group that cannot fit leaves the pool as it
            // was.
            if (removable.size() < overflow)
                continue;
            // With a maximum of 8, seven unbound players in the pool and a new group of 2, the
            // overflow is 1: one player leaves and the pool ends at 8. Those pushed out have
            // already had their turn in this walk and are not tried again.
            for (std::size_t count = 0; count < overflow; ++count)
                inPool[removable[count]] = false;
            poolSize -= overflow;
        }
        for (const auto member : fresh)
            inPool[member] = true;
        poolSize += fresh.size();
    }

    // Read back by position, because groups and removals do not fill the pool in rank order.
    std::vector<std::size_t> pool;
    for (std::size_t position = 0; position < ranked.size(); ++position) {
        if (inPool[position])
            pool.push_back(ranked[position]);
    }
    return pool;
}

SearchVector<PoolCandidate> buildCandidates(std::size_t poolSize, MatchFormat format)
{
    const std::size_t size = groupSize(format);
    QV_ASSERT_MSG(size > 0, "size must be a positive integer");
    // The members mask has one bit per pool position, and shifting a 64-bit value by 64 or more is
    // undefined.
    QV_ASSERT(poolSize <= 64);
    auto candidates = searchVector<PoolCandidate>();
    const std::size_t n = poolSize;
    // These are the exact counts, so the vector need not grow: a pool of 8 gives 28 pairs, or 70
    // groups of four and 210 splits. The guards for small pools keep the unsigned subtractions
    // from wrapping.
    candidates.reserve(size == 2 ? n * (n - std::min<std::size_t>(n, 1)) / 2
                                 : (n < 4 ? 0 : 3 * (n * (n - 1) * (n - 2) * (n - 3) / 24)));
    std::uint32_t group = 0;
    const auto bit = [](std::size_t position) { return std::uint64_t{1} << position; };
    const auto place = [](std::size_t position) { return static_cast<std::uint8_t>(position); };

    if (format == MatchFormat::SINGLES) {
        for (std::size_t i = 0; i < poolSize; ++i) {
            for (std::size_t j = i + 1; j < poolSize; ++j) {
                // The two unused places are 0, which is also a real position, so readers must go
                // by the size of 2.
                candidates.push_back({{place(i), place(j), 0, 0}, 2, group++, bit(i) | bit(j)});
            }
        }
        return candidates;
    }

    for (std::size_t i = 0; i < poolSize; ++i) {
        for (std::size_t j = i + 1; j < poolSize; ++j) {
            for (std::size_t k = j + 1; k < poolSize; ++k) {
                for (std::size_t l = k + 1; l < poolSize; ++l) {
                    // The three splits share one mask and one group number because they hold the
                    // same players. As i < j < k < l, each set of four is built once, and the
                    // splits come in the same order as in teamSplits.
                    const auto members = bit(i) | bit(j) | bit(k) | bit(l);
                    const auto a = place(i);
                    const auto b = place(j);
                    const auto c = place(k);
                    const auto d = place(l);
                    candidates.push_back({{a, b, c, d}, 4, group, members});
                    candidates.push_back({{a, c, b, d}, 4, group, members});
                    candidates.push_back({{a, d, b, c}, 4, group, members});
                    ++group;
                }
            }
        }
    }
    return candidates;
}

} // namespace qv::matching
