#pragma once

#include "matching/engine/EngineResults.h"
#include "matching/engine/MatchingRules.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qv::matching {

// A set of rule priorities, as bits.
class PrioritySet
{
public:
    PrioritySet() = default;

    static PrioritySet of(std::span<const RulePriority> priorities);

    [[nodiscard]] bool contains(RulePriority priority) const
    {
        return (m_bits & bit(priority)) != 0;
    }
    void insert(RulePriority priority) { m_bits |= bit(priority); }
    void insert(PrioritySet other) { m_bits |= other.m_bits; }
    [[nodiscard]] bool empty() const { return m_bits == 0; }
    // True when every priority of this set is in `other`.
    [[nodiscard]] bool within(PrioritySet other) const { return (m_bits & ~other.m_bits) == 0; }

    // The members in the order PREFERENCE, NORMAL, HIGH, ABSOLUTE.
    [[nodiscard]] std::vector<RulePriority> ordered() const;

    friend bool operator==(PrioritySet, PrioritySet) = default;

private:
    static std::uint8_t bit(RulePriority priority)
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(priority));
    }
    std::uint8_t m_bits = 0;
};

// Of the priorities asked to be relaxed only PREFERENCE, NORMAL and HIGH count: ABSOLUTE rules
// are never relaxed.
PrioritySet relaxableSet(std::span<const RulePriority> priorities);

// The relaxation passes of a rule set: the first relaxes nothing; while relaxation is enabled,
// each further priority of its order (never ABSOLUTE, each once) adds a pass relaxing
// everything so far plus that priority.
std::vector<PrioritySet> relaxationPasses(const MatchingRules& rules);

// Why nothing valid was found: when the rejected violations that were not relaxed are all
// ABSOLUTE (and there is at least one), only hard rules stand in the way.
NoResultReason failureReason(std::span<const Violation> rejected);

} // namespace qv::matching
