#pragma once

#include "diagnostics/OperationContext.h"
#include "domain/ClubEventProfile.h"
#include "domain/ClubEventSnapshot.h"
#include "domain/Event.h"
#include "foundation/Result.h"
#include "runtime/CommandOutcome.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::runtime {

// Values that replace the template's for one night only; the template itself is unchanged.
struct ClubEventOverrides
{
    std::optional<std::int64_t> playingDurationSeconds;
    std::optional<std::int64_t> changeoverDurationSeconds;
    std::optional<std::int64_t> nextRoundPreparationLeadSeconds;
    std::optional<std::int64_t> upcomingRoundLockLeadSeconds;
    std::optional<bool> autoStartNextRound;
    // Replaces the template's default courts, in this order.
    std::optional<std::vector<std::string>> enabledCourtIds;
    std::optional<std::int64_t> defaultFeeMinor;
    std::optional<domain::MatchingPolicy> matchingPolicy;
};

struct StartClubEventRequest
{
    std::string actorUserId;
    std::string profileId;
    ClubEventOverrides overrides;
    // The operation this start belongs to, when the caller traces one.
    std::optional<diagnostics::OperationContext> diagnostics;
    // The template as the start dialog showed it next to tonight's values. When the stored one
    // differs, it changed meanwhile and must be reviewed again: INVALID_RUNTIME_STATE "The event
    // template changed. Reopen and review before starting."
    std::optional<domain::ClubEventProfile> reviewedProfile{};
};

struct StartedClubEvent : CommandOutcome
{
    // RUNNING, at revision 1.
    domain::Event event;
    domain::ClubEventSnapshot snapshot;
};

// Starts a club night from an event template: a RUNNING timed doubles event with one enabled
// court per court of the template (or of the overrides), a READY clock and the template's
// settings copied as the night's own, all at revision 1. Only one club night runs at a time.
class StartClubEvent
{
public:
    explicit StartClubEvent(const services::ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Failures: AUTHENTICATION_REQUIRED, USER_INACTIVE, UNAUTHORIZED (OPERATE_EVENT);
    // MULTIPLE_RUNNING_EVENTS "A Club Event is already running."; NOT_FOUND "The Club Event
    // Profile was not found." (missing or of another organisation); INVALID_RUNTIME_STATE "An
    // inactive Club Event Profile cannot start an Event.", a template rule's message, or
    // "Default Court {courtId} is missing or inactive.".
    Result<StartedClubEvent> start(const StartClubEventRequest& request) const;

private:
    const services::ServiceEnvironment& m_environment;
};

// The template with the overrides merged in, checked by the template rules.
Result<domain::ClubEventProfile> mergeOverrides(domain::ClubEventProfile profile,
                                                const ClubEventOverrides& overrides);

} // namespace qv::runtime
