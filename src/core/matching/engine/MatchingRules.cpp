#include "MatchingRules.h"

namespace qv::matching {

MatchingRules balancedClubPlayRules()
{
    MatchingRules rules;
    rules.fairness = {true, RulePriority::HIGH, 4};
    rules.skill = {true, RulePriority::NORMAL, 3, 4, 3};
    rules.gender = {true, RulePriority::NORMAL, 40, GenderMode::OPTIONAL, {}, true};
    rules.relaxation = {true, {RulePriority::PREFERENCE, RulePriority::NORMAL, RulePriority::HIGH}};
    rules.partnerDiversity = {true, RulePriority::NORMAL, 70};
    rules.opponentDiversity = {true, RulePriority::NORMAL, 60};
    rules.groupDiversity = {true, RulePriority::NORMAL, 70};
    rules.recentRepeat = {true, RulePriority::HIGH, 90};
    rules.relationships = {true, RulePriority::HIGH, 100};
    rules.courtVariety = {true, RulePriority::PREFERENCE, 20};
    rules.waitingTime = {true, RulePriority::HIGH, 50};
    rules.consecutiveGames = {true, RulePriority::HIGH, 50};
    rules.maxConsecutiveGames = 2;
    return rules;
}

} // namespace qv::matching
