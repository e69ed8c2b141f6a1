/*
 * Checks club night templates and their timing, stopping at the first broken rule and returning it
 * as an error. validateClubEventProfile works on its own copy of the profile, delegates timing and
 * courts to separate checks, and hands the copy back with only the name changed.
 * validateClubEventTiming can also be called alone, for timing that is not part of a template.
 */
#include "ClubEventProfile.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"

#include <set>

namespace qv::domain {

Result<void> validateClubEventTiming(const ClubEventTiming& timing)
{
    if (timing.playingDurationSeconds <= 0 || !isSafeInteger(timing.playingDurationSeconds))
        return ruleError("playing duration must be a positive integer");
    if (!isSafeNonNegative(timing.changeoverDurationSeconds))
        return ruleError("changeover duration must be a non-negative integer");
    if (!isSafeNonNegative(timing.upcomingRoundLockLeadSeconds))
        return ruleError("lock lead must be a non-negative integer");
    if (!isSafeNonNegative(timing.nextRoundPreparationLeadSeconds))
        return ruleError("preparation lead must be a non-negative integer");
    // Both leads count back from the end of play, so the larger one falls first: with the defaults
    // 720, 120 and 30, preparation is due at second 600 and the lock at 690. Equal leads are
    // refused.
    if (timing.upcomingRoundLockLeadSeconds >= timing.nextRoundPreparationLeadSeconds)
        return ruleError("lock lead must be less than preparation lead");
    // Equality is refused here too, since a lead as long as the round would put preparation at the
    // very start of play.
    if (timing.nextRoundPreparationLeadSeconds >= timing.playingDurationSeconds)
        return ruleError("preparation lead must be less than playing duration");
    return success();
}

namespace {

Result<void> checkCourts(const std::vector<std::string>& courtIds)
{
    if (courtIds.empty())
        return ruleError("club event profile requires at least one default Court");
    for (const auto& courtId : courtIds) {
        if (isBlank(courtId))
            return ruleError("club event profile default Courts must be valid");
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& courtId : courtIds) {
        // insert yields false in second when the id is already there. Ids are compared as exact
        // text, so two that differ only in case count as different courts.
        if (!seen.insert(courtId).second)
            return ruleError("club event profile default Courts must be unique");
    }
    return success();
}

} // namespace

Result<MatchingPolicy> parseMatchingPolicy(std::string_view text)
{
    const auto policy = enumFromName<MatchingPolicy>(text);
    if (!policy)
        return ruleError("unsupported club matching policy");
    return *policy;
}

Result<ClubEventProfile> validateClubEventProfile(ClubEventProfile profile)
{
    if (auto id = requireId(IdentifierKind::ClubEventProfile, profile.id); !id)
        return id.error();
    auto name = requireName(profile.name, "club event profile name must not be blank");
    if (!name)
        return name.error();
    if (profile.eventType != EventMode::TIMER_BASED)
        return ruleError("club event profile must be Timer-Based");
    if (auto timing = validateClubEventTiming(profile.timing); !timing)
        return timing.error();
    if (auto courts = checkCourts(profile.defaultCourtIds); !courts)
        return courts.error();
    if (!isSafeNonNegative(profile.defaultFeeMinor))
        return ruleError(
            "club event profile default fee must use non-negative integer minor units");
    // Only the combination is refused; an inactive template that is not the default remains valid.
    if (profile.isDefault && !profile.active)
        return ruleError("inactive club event profile cannot be the default");
    profile.name = std::move(name).value();
    return profile;
}

} // namespace qv::domain
