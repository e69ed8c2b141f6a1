/*
 * Maintains the club's courts and their assignment to events. Court edits share changeCourt, which
 * loads, alters, validates and saves one court, while both event commands share storeEventCourt,
 * which also checks and advances the event's revision. Each change runs in one transaction that
 * starts by authorising the actor, and the first step that fails ends it with that step's error.
 */
#include "CourtAdministration.h"

#include "services/administration/AdministrationSupport.h"

#include <optional>

namespace qv::services {
namespace {

// One place for the error, so that court edits and event commands refuse an unknown court with the
// same text.
Error courtNotFound()
{
    return Error::of(ErrorCode::NOT_FOUND, "The Court was not found.");
}

} // namespace

Result<std::vector<domain::Court>> CourtAdministration::listCourts() const
{
    return m_environment.persistence.courts.list();
}

Result<domain::Court> CourtAdministration::createCourt(std::string_view actorUserId,
                                                       const CourtInput& input) const
{
    auto& store = m_environment.persistence;
    const std::string actorId(actorUserId);
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::Court> {
            auto actor =
                authorizeActor(m_environment, actorId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            auto id = m_environment.newId();
            if (!id)
                return id.error();
            domain::Court court;
            court.id = std::move(id).value();
            court.name = input.name;
            court.active = true;
            // The validated court is what gets saved and returned; the local one has been moved
            // away and must not be read again.
            auto valid = domain::validateCourt(std::move(court));
            if (!valid)
                return valid.error();
            if (auto saved = store.courts.save(*valid, tx); !saved)
                return saved.error();
            return std::move(valid).value();
        },
        m_environment.newOperation());
}

// Applies change to the stored court inside the transaction, so the edit starts from the current
// row and leaves the court's other fields as they were. The whole court is validated afterwards,
// so switching a court on or off also fails when its stored name breaks the rules.
template <typename Change>
Result<domain::Court> CourtAdministration::changeCourt(std::string_view actorUserId,
                                                       std::string_view courtId,
                                                       Change&& change) const
{
    auto& store = m_environment.persistence;
    const std::string actorId(actorUserId);
    const std::string id(courtId);
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::Court> {
            auto actor =
                authorizeActor(m_environment, actorId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            auto stored = store.courts.findById(id, tx);
            if (!stored)
                return stored.error();
            if (!stored->has_value())
                return courtNotFound();
            domain::Court court = std::move(**stored);
            change(court);
            auto valid = domain::validateCourt(std::move(court));
            if (!valid)
                return valid.error();
            if (auto saved = store.courts.save(*valid, tx); !saved)
                return saved.error();
            return std::move(valid).value();
        },
        m_environment.newOperation());
}

Result<domain::Court> CourtAdministration::updateCourtName(std::string_view actorUserId,
                                                           std::string_view courtId,
                                                           std::string_view name) const
{
    return changeCourt(actorUserId, courtId, [&](domain::Court& court) { court.name = name; });
}

Result<domain::Court> CourtAdministration::setCourtActive(std::string_view actorUserId,
                                                          std::string_view courtId,
                                                          bool active) const
{
    return changeCourt(actorUserId, courtId, [&](domain::Court& court) { court.active = active; });
}

Result<EventCourtChange>
CourtAdministration::assignCourtToEvent(const EventCourtAssignment& request) const
{
    // Enabled is fixed to true and no earlier assignment is required, so a court that was switched
    // off for this event is switched on again by assigning it.
    return storeEventCourt(
        {request.actorUserId, request.eventId, request.courtId, request.expectedRevision, true},
        false);
}

Result<EventCourtChange>
CourtAdministration::setEventCourtEnabled(const EventCourtEnabling& request) const
{
    return storeEventCourt(request, true);
}

// mustBeAttached separates switching an existing assignment from making a new one. The requested
// enabled value is not compared with the stored one, so repeating a command with the current
// revision still writes and advances it.
Result<EventCourtChange> CourtAdministration::storeEventCourt(const EventCourtEnabling& request,
                                                              bool mustBeAttached) const
{
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<EventCourtChange> {
            auto actor = authorizeActor(
                m_environment, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event = store.events.findById(request.eventId, tx);
            if (!event)
                return event.error();
            if (!event->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            auto court = store.courts.findById(request.courtId, tx);
            if (!court)
                return court.error();
            if (!court->has_value())
                return courtNotFound();
            // Checked after event and court are known to exist, so an unknown id gives NOT_FOUND
            // even with an outdated revision. Nothing has been written up to this point.
            auto revision = administration::requireRevision(
                m_environment, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            if (mustBeAttached) {
                // An assignment that is switched off still counts as attached; only its absence is
                // refused.
                auto attached = store.eventCourts.find(request.eventId, request.courtId, tx);
                if (!attached)
                    return attached.error();
                if (!attached->has_value())
                    return Error::of(ErrorCode::NOT_FOUND,
                                     "The EventCourt assignment was not found.");
            }
            auto eventCourt =
                domain::validateEventCourt({request.eventId, request.courtId, request.enabled});
            if (!eventCourt)
                return eventCourt.error();
            if (auto saved = store.eventCourts.save(*eventCourt, tx); !saved)
                return saved.error();
            // Increments from the number that was just checked. An expected and stored revision of
            // 7 leads to 8, which the caller needs for its next command.
            auto next = store.events.incrementRevision(request.eventId, *revision, tx);
            if (!next)
                return next.error();
            return EventCourtChange{std::move(eventCourt).value(), *next};
        },
        m_environment.newOperation());
}

} // namespace qv::services
