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

MatchingRules variedClubPlayRules()
{
    auto rules = balancedClubPlayRules();
    rules.policy = MatchingPolicy::VARIED_CLUB_PLAY;
    // Partnering someone again three hours later still feels like a repeat: the whole night
    // counts, the last hour most.
    rules.historyHalfLifeSeconds = 3 * 3600;
    // Weighed by these weights, a repeated partnership outweighs about two points of team skill
    // difference, while repeated opponents and groups, which no roster of a few courts avoids for
    // long, only break near ties: weighing them as heavily as partners costs the night its skill
    // balance and gains little.
    rules.skill.weight = 30;
    rules.opponentDiversity.weight = 3;
    rules.groupDiversity.weight = 3;
    rules.recentRepeat.weight = 3;
    return rules;
}

MatchingRules rulesOf(MatchingPolicy policy)
{
    return policy == MatchingPolicy::VARIED_CLUB_PLAY ? variedClubPlayRules()
                                                      : balancedClubPlayRules();
}

} // namespace qv::matching
