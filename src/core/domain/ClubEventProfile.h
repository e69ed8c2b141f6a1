#pragma once

#include "domain/DomainRule.h"
#include "domain/EventConfiguration.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::domain {

enum class MatchingPolicy
{
    BALANCED_CLUB_PLAY
};

template <>
struct EnumNames<MatchingPolicy>
{
    static constexpr std::array values{
        std::pair{MatchingPolicy::BALANCED_CLUB_PLAY, std::string_view{"BALANCED_CLUB_PLAY"}},
    };
};

// Reads a stored or requested policy; anything else is "unsupported club matching policy".
Result<MatchingPolicy> parseMatchingPolicy(std::string_view text);

// Timing of a club night, in whole seconds. The next round is generated `preparation lead`
// before the end of play and fixed `lock lead` before it.
struct ClubEventTiming
{
    std::int64_t playingDurationSeconds = 720;
    std::int64_t changeoverDurationSeconds = 120;
    std::int64_t nextRoundPreparationLeadSeconds = 120;
    std::int64_t upcomingRoundLockLeadSeconds = 30;
    bool autoStartNextRound = true;

    friend bool operator==(const ClubEventTiming&, const ClubEventTiming&) = default;
};

// Durations that are safe integers (playing time positive, the others at least 0) in the order
// lock lead < preparation lead < playing duration.
Result<void> validateClubEventTiming(const ClubEventTiming& timing);

// An event template: the defaults a club night starts from.
struct ClubEventProfile
{
    std::string id;
    std::string organisationId;
    std::string name;
    bool active = true;
    bool isDefault = false;
    // Club nights are always played in timed rounds.
    EventMode eventType = EventMode::TIMER_BASED;
    ClubEventTiming timing;
    std::vector<std::string> defaultCourtIds;
    std::int64_t defaultFeeMinor = 0;
    MatchingPolicy matchingPolicy = MatchingPolicy::BALANCED_CLUB_PLAY;

    friend bool operator==(const ClubEventProfile&, const ClubEventProfile&) = default;
};

// The template with its name trimmed, or the first broken rule: id, name, event type, the
// timing values and their order (lock lead < preparation lead < playing duration), the
// default courts (at least one, none blank, none twice), the fee, and that a default template
// is active. The same rules apply when a template is merged with a night's overrides.
Result<ClubEventProfile> validateClubEventProfile(ClubEventProfile profile);

} // namespace qv::domain
