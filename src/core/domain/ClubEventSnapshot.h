#pragma once

#include "domain/ClubEventProfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::domain {

// The live settings of one club night, copied from its template when the night starts and
// changed only by the night's own settings. An event with a snapshot is a club night; an event
// without one is administered directly.
struct ClubEventSnapshot
{
    std::string eventId;
    std::optional<std::string> sourceProfileId;
    std::int64_t playingDurationSeconds = 0;
    std::int64_t changeoverDurationSeconds = 0;
    std::int64_t nextRoundPreparationLeadSeconds = 0;
    std::int64_t upcomingRoundLockLeadSeconds = 0;
    bool autoStartNextRound = false;
    std::vector<std::string> enabledCourtIds;
    std::int64_t defaultFeeMinor = 0;
    MatchingPolicy matchingPolicy = MatchingPolicy::BALANCED_CLUB_PLAY;

    friend bool operator==(const ClubEventSnapshot&, const ClubEventSnapshot&) = default;
};

// The settings a night started from `profile` begins with (overrides already merged into it).
ClubEventSnapshot snapshotFromProfile(std::string eventId, const ClubEventProfile& profile);

} // namespace qv::domain
