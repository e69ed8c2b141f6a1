#pragma once

#include "domain/DomainRule.h"
#include "domain/EventConfiguration.h"
#include "domain/Team.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::domain {

enum class EventStatus
{
    DRAFT,
    RUNNING,
    FINISHED,
    CANCELLED
};

template <>
struct EnumNames<EventStatus>
{
    static constexpr std::array values{
        std::pair{EventStatus::DRAFT, std::string_view{"DRAFT"}},
        std::pair{EventStatus::RUNNING, std::string_view{"RUNNING"}},
        std::pair{EventStatus::FINISHED, std::string_view{"FINISHED"}},
        std::pair{EventStatus::CANCELLED, std::string_view{"CANCELLED"}},
    };
};

// One event: a club night run from the Club Board, or an event administered directly.
// Status moves DRAFT -> RUNNING -> FINISHED, or DRAFT/RUNNING -> CANCELLED; every move records
// its instant. The revision counts the changes to the event and everything that belongs to it.
struct Event
{
    std::string id;
    std::string name;
    EventMode mode = EventMode::TIMER_BASED;
    EventFormat format = EventFormat::DOUBLES;
    EventStatus status = EventStatus::DRAFT;
    EventConfiguration configuration;
    // Fee per player for this event; the organisation's default applies when absent.
    std::optional<std::int64_t> feeMinor;
    Instant createdAt = 0;
    std::optional<Instant> startedAt;
    std::optional<Instant> finishedAt;
    std::optional<Instant> cancelledAt;
    std::int64_t revision = 0;

    friend bool operator==(const Event&, const Event&) = default;
};

// What a new event is made from.
struct NewEvent
{
    std::string id;
    std::string name;
    EventMode mode = EventMode::TIMER_BASED;
    EventFormat format = EventFormat::DOUBLES;
    EventConfiguration configuration;
    std::optional<std::int64_t> feeMinor;
    Instant createdAt = 0;
};

// The trimmed name, or "event name must not be blank".
Result<std::string> normaliseEventName(std::string_view name);

// A DRAFT event at revision 0. Checks, in order: the id, the name, the configuration's own
// rules, the fee, that the mode matches the configuration, and the creation instant.
Result<Event> createEvent(const NewEvent& input);

// Lifecycle transitions at instant `at`; each returns the changed copy.
Result<Event> startEvent(const Event& event, Instant at);
Result<Event> finishEvent(const Event& event, Instant at);
Result<Event> cancelEvent(const Event& event, Instant at);

} // namespace qv::domain
