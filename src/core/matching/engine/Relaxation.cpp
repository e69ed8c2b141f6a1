/*
 * Works with rule priorities as bit sets: which may be relaxed, which passes a search makes, and
 * why a search found nothing. Duplicates in the input collapse, since inserting a priority twice
 * sets the same bit.
 */
#include "Relaxation.h"

#include <algorithm>

namespace qv::matching {

PrioritySet PrioritySet::of(std::span<const RulePriority> priorities)
{
    PrioritySet set;
    for (const auto priority : priorities)
        set.insert(priority);
    return set;
}

std::vector<RulePriority> PrioritySet::ordered() const
{
    std::vector<RulePriority> result;
    for (const auto priority : {RulePriority::PREFERENCE,
                                RulePriority::NORMAL,
                                RulePriority::HIGH,
                                RulePriority::ABSOLUTE}) {
        if (contains(priority))
            result.push_back(priority);
    }
    return result;
}

PrioritySet relaxableSet(std::span<const RulePriority> priorities)
{
    PrioritySet set;
    for (const auto priority : priorities) {
        if (priority != RulePriority::ABSOLUTE)
            set.insert(priority);
    }
    return set;
}

std::vector<PrioritySet> relaxationPasses(const MatchingRules& rules)
{
    std::vector<PrioritySet> passes{PrioritySet{}};
    if (!rules.relaxation.enabled)
        return passes;
    PrioritySet sofar;
    for (const auto priority : rules.relaxation.order) {
        // A repeated priority would only add a pass equal to the one before it. The order HIGH,
        // ABSOLUTE, HIGH, NORMAL gives three passes: nothing, HIGH, then HIGH with NORMAL.
        if (priority == RulePriority::ABSOLUTE || sofar.contains(priority))
            continue;
        sofar.insert(priority);
        passes.push_back(sofar);
    }
    return passes;
}

NoResultReason failureReason(std::span<const Violation> rejected)
{
    bool anyStanding = false;
    bool allAbsolute = true;
    for (const auto& violation : rejected) {
        if (violation.relaxed)
            continue;
        anyStanding = true;
        if (violation.priority != RulePriority::ABSOLUTE)
            allAbsolute = false;
    }
    // allAbsolute stays true when nothing was rejected or every violation was relaxed, so
    // anyStanding must hold too before the rules are called unsatisfiable.
    return anyStanding && allAbsolute ? NoResultReason::CONSTRAINTS_UNSATISFIABLE
                                      : NoResultReason::NO_VALID_CANDIDATE;
}

} // namespace qv::matching
