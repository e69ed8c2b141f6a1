#pragma once

#include "matching/engine/EngineEnums.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::matching {

// One rule of the rule set. The weight travels with the rule but no computation reads it:
// candidates are compared component by component, never by a weighted sum.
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
};

// The rule set of the matching policy BALANCED_CLUB_PLAY, the only one club nights use.
MatchingRules balancedClubPlayRules();

} // namespace qv::matching
