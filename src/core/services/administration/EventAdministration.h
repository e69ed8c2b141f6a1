#pragma once

#include "domain/Event.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

// What the event form sends. A game-based event's configuration is just its mode; a
// timer-based one carries the round duration, next-pick lead, changeover and the automatic
// pick and start switches. The mode must agree with the configuration.
struct EventInput
{
    std::string name;
    domain::EventMode mode = domain::EventMode::TIMER_BASED;
    domain::EventFormat format = domain::EventFormat::DOUBLES;
    domain::EventConfiguration configuration;
    // The event's own fee; the organisation's default applies without it.
    std::optional<std::int64_t> feeMinor;
};

// The form's starting values: timer-based doubles, 600 s rounds, next pick 30 s before the
// end, 60 s changeover, automatic pick and start off, no fee override.
EventInput newEventInputDraft();

struct EventUpdate
{
    std::string actorUserId;
    std::string eventId;
    std::int64_t expectedRevision = 0;
    EventInput input;
};

// An event with the revision it was read at (the form sends it back with a change).
struct StoredEvent
{
    domain::Event event;
    std::int64_t revision = 0;

    friend bool operator==(const StoredEvent&, const StoredEvent&) = default;
};

// Events created and edited directly by an Admin, outside the club-night flow. Changes need
// MANAGE_ORGANISATION. An input that breaks an event rule (blank name, timer settings, a fee
// below 0 or beyond the safe integer range, a mode that does not match the configuration) is
// refused with INVALID_RUNTIME_STATE and the rule's message.
class EventAdministration
{
public:
    explicit EventAdministration(const ServiceEnvironment& environment)
        : m_environment(environment)
    {}

    // MANAGE_ORGANISATION. Every event, newest first (creation instant, then id).
    [[nodiscard]] Result<std::vector<domain::Event>> listEvents(std::string_view actorUserId) const;

    // MANAGE_ORGANISATION. One event with its revision, read together; NOT_FOUND "The Event
    // was not found." when there is none.
    [[nodiscard]] Result<StoredEvent> openEvent(std::string_view actorUserId,
                                                std::string_view eventId) const;

    // A new DRAFT event at revision 0, created now.
    [[nodiscard]] Result<domain::Event> createEvent(std::string_view actorUserId,
                                                    const EventInput& input) const;

    // Refusals, in order: the actor's checks; NOT_FOUND "The Event was not found.";
    // STALE_REVISION with expectedRevision and actualRevision; the event rules; for a running
    // event, INVALID_RUNTIME_STATE "Running Event mode, format, and configuration cannot be
    // changed." unless only the name differs; for a finished or cancelled one "Finished or
    // cancelled Events cannot be edited.". A draft takes the whole input. Advances the revision.
    [[nodiscard]] Result<StoredEvent> updateEvent(const EventUpdate& request) const;

private:
    const ServiceEnvironment& m_environment;
};

} // namespace qv::services
