/*
 * Checks that a game result does not contradict itself, stopping at the first broken rule.
 */
#include "GameResult.h"

#include "domain/DomainRule.h"
#include "foundation/SafeInteger.h"

namespace qv::domain {

Result<GameResult> validateGameResult(const GameResult& result)
{
    if (result.team1Score.has_value() != result.team2Score.has_value())
        return ruleError("both team scores are required when recording a score");
    // The check above lets one score stand for both, so team2Score has a value below.
    if (!result.team1Score)
        return result;
    const std::int64_t team1 = *result.team1Score;
    const std::int64_t team2 = *result.team2Score;
    if (!isSafeNonNegative(team1) || !isSafeNonNegative(team2))
        return ruleError("team scores must be finite non-negative integers");
    if (team1 == team2)
        return ruleError("team scores must not be equal");
    // Equal scores are already refused, so not team 1 means team 2: 15 to 21 needs TEAM_2_WIN.
    const bool team1Won = team1 > team2;
    if (team1Won != (result.outcome == GameOutcome::TEAM_1_WIN))
        return ruleError("game outcome must agree with the team scores");
    return result;
}

} // namespace qv::domain
