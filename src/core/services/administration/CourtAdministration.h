#pragma once

#include "domain/Court.h"
#include "domain/EventParticipation.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

struct CourtInput
{
    std::string name;
};

// Attaching a court to an event, based on the event revision the caller saw.
struct EventCourtAssignment
{
    std::string actorUserId;
    std::string eventId;
    std::string courtId;
    std::int64_t expectedRevision = 0;
};

// Switching an attached court on or off for one event.
struct EventCourtEnabling
{
    std::string actorUserId;
    std::string eventId;
    std::string courtId;
    std::int64_t expectedRevision = 0;
    bool enabled = true;
};

struct EventCourtChange
{
    domain::EventCourt eventCourt;
    // The event revision after the change.
    std::int64_t revision = 0;

    friend bool operator==(const EventCourtChange&, const EventCourtChange&) = default;
};

// The club's courts, and which of them an event uses. Court changes need MANAGE_ORGANISATION;
// the two event-court commands need OPERATE_EVENT, are guarded by the event revision and
// advance it by one. Neither looks at the court's active flag or the event's status: the
// screens offer them only for active courts and the controlling window.
class CourtAdministration
{
public:
    explicit CourtAdministration(const ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // Every court in creation order. No permission check.
    [[nodiscard]] Result<std::vector<domain::Court>> listCourts() const;

    // A new active court with a new id and the trimmed name; a blank name is refused with
    // INVALID_RUNTIME_STATE "court name must not be blank".
    [[nodiscard]] Result<domain::Court> createCourt(std::string_view actorUserId,
                                                    const CourtInput& input) const;
    // NOT_FOUND "The Court was not found." for an unknown id.
    [[nodiscard]] Result<domain::Court> updateCourtName(std::string_view actorUserId,
                                                        std::string_view courtId,
                                                        std::string_view name) const;
    [[nodiscard]] Result<domain::Court>
    setCourtActive(std::string_view actorUserId, std::string_view courtId, bool active) const;

    // Refusals, in order: the actor's checks; NOT_FOUND "The Event was not found.", then "The
    // Court was not found."; STALE_REVISION with expectedRevision and actualRevision. The court
    // is stored enabled.
    [[nodiscard]] Result<EventCourtChange>
    assignCourtToEvent(const EventCourtAssignment& request) const;
    // As assignCourtToEvent, and after the revision check NOT_FOUND "The EventCourt assignment
    // was not found." for a court never attached to the event.
    [[nodiscard]] Result<EventCourtChange>
    setEventCourtEnabled(const EventCourtEnabling& request) const;

private:
    template <typename Change>
    Result<domain::Court>
    changeCourt(std::string_view actorUserId, std::string_view courtId, Change&& change) const;
    Result<EventCourtChange> storeEventCourt(const EventCourtEnabling& request,
                                             bool mustBeAttached) const;

    const ServiceEnvironment& m_environment;
};

} // namespace qv::services
