#pragma once

#include "matching/engine/EngineEnums.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::matching {

// One rule of the rule set. Under BALANCED_CLUB_PLAY no computation reads the weight:
// candidates are compared component by component, never by a weighted sum. VARIED_CLUB_PLAY
// reads the weights of skill and of the four history rules (see CandidateScore::balance).
struct RuleSetting
{
    bool enabled = true;
    RulePriority priority = RulePriority::NORMAL;
    double weight = 0;
};

struct SkillRule
{
    bool enabled = true;
    RulePriority priority = RulePriority::NORMAL;
    double weight = 0;
    double maxIndividualSpread = 4;
    double maxTeamSkillDifference = 3;
};

// Counts of one allowed gender mix of a match.
struct GenderRatio
{
    std::int64_t male = 0;
    std::int64_t female = 0;
    std::int64_t otherOrUnspecified = 0;

    friend bool operator==(const GenderRatio&, const GenderRatio&) = default;
};

struct GenderRule
{
    bool enabled = true;
    RulePriority priority = RulePriority::NORMAL;
    double weight = 0;
    GenderMode mode = GenderMode::OPTIONAL;
    std::vector<GenderRatio> allowedRatios;
    bool allowImperfectRatio = true;
};

struct RelaxationRule
{
    bool enabled = true;
    // Priorities lifted one after the other when a pass leaves courts empty.
    std::vector<RulePriority> order;
};

struct MatchingRules
{
    RuleSetting fairness;
    SkillRule skill;
    GenderRule gender;
    RelaxationRule relaxation;
    RuleSetting partnerDiversity;
    RuleSetting opponentDiversity;
    RuleSetting groupDiversity;
    RuleSetting recentRepeat;
    RuleSetting relationships;
    RuleSetting courtVariety;
    RuleSetting waitingTime;
    RuleSetting consecutiveGames;
    std::optional<std::int64_t> maxConsecutiveGames;
    MatchingPolicy policy = MatchingPolicy::BALANCED_CLUB_PLAY;
    // How long the history is remembered, when the policy sets it: a game's weight halves after
    // this many seconds. Unset, the engine option historyHalfLifeSeconds applies.
    std::optional<double> historyHalfLifeSeconds;
};

// The rule set of the matching policy BALANCED_CLUB_PLAY, the default of club nights.
MatchingRules balancedClubPlayRules();
// The rule set of VARIED_CLUB_PLAY: the same rules, weighed (see CandidateScore::balance), with
// the history of the whole night remembered.
MatchingRules variedClubPlayRules();
MatchingRules rulesOf(MatchingPolicy policy);

} // namespace qv::matching
