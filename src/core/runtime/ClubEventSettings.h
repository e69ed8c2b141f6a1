#pragma once

#include "domain/ClubEventSnapshot.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// The live settings of a club night, as the operator changes them during the night.
struct LiveSettings
{
    std::int64_t playingDurationSeconds = 0;
    std::int64_t changeoverDurationSeconds = 0;
    std::int64_t nextRoundPreparationLeadSeconds = 0;
    std::int64_t upcomingRoundLockLeadSeconds = 0;
    bool autoStartNextRound = false;
    std::vector<std::string> enabledCourtIds;
    std::int64_t defaultFeeMinor = 0;

    friend bool operator==(const LiveSettings&, const LiveSettings&) = default;
};

// The live settings a running night's snapshot holds.
LiveSettings liveSettingsOf(const domain::ClubEventSnapshot& snapshot);

struct UpdateSettingsRequest
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    LiveSettings settings;
    // The settings the form was built from. When given, they stand in for the revision check
    // (the night's clock moves the revision all the time): settings changed since are not
    // overwritten but refused with STALE_REVISION "The Event changed. Reopen and review before
    // saving.".
    std::optional<LiveSettings> basedOn{};
};

struct SettingsResult : CommandOutcome
{
    domain::ClubEventSnapshot snapshot;
    // The settings keys whose value changed, in the order LiveSettings lists them.
    std::vector<std::string> changedFields;
};

// Changes a running club night's settings (OPERATE_EVENT). New timings apply from the next
// round start: the deadlines of the round under way are not rewritten, and a changed automatic
// start does not alter the countdown already running. The new fee applies to later check-ins.
// Courts taken out are disabled, never removed, and are enabled again when they come back.
class ClubEventSettings
{
public:
    explicit ClubEventSettings(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Fails EVENT_NOT_RUNNING "A running Club Event is required.", STALE_REVISION, or
    // INVALID_RUNTIME_STATE, checked in this order: "At least one unique Court must be
    // enabled.", "Lock lead must be non-negative and less than preparation lead.", "Default fee
    // must use non-negative integer minor units.", the timer rules' messages, "Court {courtId}
    // is missing or inactive.". Settings equal to the current ones change nothing.
    Result<SettingsResult> update(const UpdateSettingsRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
};

} // namespace qv::runtime
