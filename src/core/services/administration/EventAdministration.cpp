/*
 * Lists, opens, creates and edits events for users who may manage the organisation. Every method
 * that reaches the store authorises the actor first, inside the transaction that does the rest.
 * Create and update both pass the input through normaliseInput, so what is saved or compared has
 * the same form, and update then decides by the event's status how much may change. An update also
 * needs the revision the caller saw and returns the advanced one.
 */
#include "EventAdministration.h"

#include "foundation/SafeInteger.h"
#include "services/administration/AdministrationSupport.h"

namespace qv::services {
namespace {

// The input as it is stored: the name trimmed, a game-based configuration reduced to its mode,
// a timer configuration checked, the fee checked.
Result<EventInput> normaliseInput(const EventInput& input)
{
    auto name = domain::normaliseEventName(input.name);
    if (!name)
        return name.error();
    EventInput normal = input;
    normal.name = std::move(name).value();
    // Decided by the configuration's own mode, not by input.mode. Timer values that came along are
    // dropped here, so they cannot count as a difference when updateEvent compares configurations.
    if (input.configuration.mode() == domain::EventMode::GAME_BASED) {
        normal.configuration = domain::EventConfiguration::gameBased();
    } else {
        auto configuration = domain::validateEventConfiguration(input.configuration);
        if (!configuration)
            return configuration.error();
        normal.configuration = std::move(configuration).value();
    }
    // No fee at all is accepted, and so is 0; a fee of -1 is refused.
    if (input.feeMinor && !isSafeNonNegative(*input.feeMinor))
        return domain::ruleError("event fee must be a non-negative integer");
    return normal;
}

// The values are matched by position, so their order must follow the members of domain::NewEvent.
// Both callers pass input that is already normalised.
domain::NewEvent newEventFrom(const EventInput& input, std::string id, domain::Instant createdAt)
{
    return {std::move(id),
            input.name,
            input.mode,
            input.format,
            input.configuration,
            input.feeMinor,
            createdAt};
}

} // namespace

// Only a starting value: the name and fee are left at their defaults and nothing is stored. The
// timer settings are validated when the input reaches createEvent.
EventInput newEventInputDraft()
{
    EventInput draft;
    draft.mode = domain::EventMode::TIMER_BASED;
    draft.format = domain::EventFormat::DOUBLES;
    draft.configuration = domain::EventConfiguration::timerBased({.roundDurationSeconds = 600,
                                                                  .nextPickLeadTimeSeconds = 30,
                                                                  .changeoverDurationSeconds = 60,
                                                                  .autoPick = false,
                                                                  .autoStart = false});
    return draft;
}

Result<std::vector<domain::Event>>
EventAdministration::listEvents(std::string_view actorUserId) const
{
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::vector<domain::Event>> {
            auto actor = authorizeActor(
                m_environment, actorUserId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            return store.events.list(tx);
        });
}

Result<StoredEvent> EventAdministration::openEvent(std::string_view actorUserId,
                                                   std::string_view eventId) const
{
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<StoredEvent> {
            auto actor = authorizeActor(
                m_environment, actorUserId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            auto event = store.events.findById(eventId, tx);
            if (!event)
                return event.error();
            if (!*event)
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            // Read in the same transaction as the event, so that the pair fits together. The
            // caller passes this number back as expectedRevision when it updates.
            auto revision = store.events.getRevision(eventId, tx);
            if (!revision)
                return revision.error();
            return StoredEvent{std::move(**event), *revision};
        });
}

Result<domain::Event> EventAdministration::createEvent(std::string_view actorUserId,
                                                       const EventInput& input) const
{
    auto& store = m_environment.persistence;
    const std::string actorId(actorUserId);
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::Event> {
            auto actor =
                authorizeActor(m_environment, actorId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            auto normal = normaliseInput(input);
            if (!normal)
                return normal.error();
            // The id is drawn only after the input has been normalised, so input refused there
            // uses none up.
            auto id = m_environment.newId();
            if (!id)
                return id.error();
            auto event = domain::createEvent(
                newEventFrom(*normal, std::move(id).value(), m_environment.now()));
            if (!event)
                return event.error();
            if (auto saved = store.events.save(*event, tx); !saved)
                return saved.error();
            return std::move(event).value();
        },
        m_environment.newOperation());
}

Result<StoredEvent> EventAdministration::updateEvent(const EventUpdate& request) const
{
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<StoredEvent> {
            auto actor = authorizeActor(
                m_environment, request.actorUserId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            auto stored = store.events.findById(request.eventId, tx);
            if (!stored)
                return stored.error();
            if (!stored->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            // Checked before the input, so a caller with an outdated view gets STALE_REVISION even
            // if its input is also invalid.
            auto revision = administration::requireRevision(
                m_environment, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto normal = normaliseInput(request.input);
            if (!normal)
                return normal.error();

            domain::Event event = std::move(**stored);
            // The status comes from the row just read, not from the caller. The save below is
            // reached only for DRAFT and RUNNING.
            switch (event.status) {
            // A draft is rebuilt like a new event, so all of the input applies and the same
            // creation rules hold. Its id and createdAt are carried over to keep its identity.
            case domain::EventStatus::DRAFT: {
                auto replaced =
                    domain::createEvent(newEventFrom(*normal, event.id, event.createdAt));
                if (!replaced)
                    return replaced.error();
                event = std::move(replaced).value();
                break;
            }
            // The request carries the whole input, so the fixed fields must be sent back
            // unchanged; only the name is taken over. The fee is compared too: a request without a
            // fee is refused when the event's fee is 0.
            case domain::EventStatus::RUNNING:
                if (normal->mode != event.mode || normal->format != event.format
                    || normal->feeMinor != event.feeMinor
                    || normal->configuration != event.configuration) {
                    return domain::ruleError(
                        "Running Event mode, format, and configuration cannot be changed.");
                }
                event.name = normal->name;
                break;
            case domain::EventStatus::FINISHED:
            case domain::EventStatus::CANCELLED:
                return domain::ruleError("Finished or cancelled Events cannot be edited.");
            }
            if (auto saved = store.events.save(event, tx); !saved)
                return saved.error();
            // The revision moves on after a successful save, so other callers that still hold the
            // old number are refused by requireRevision.
            auto next = store.events.incrementRevision(event.id, *revision, tx);
            if (!next)
                return next.error();
            // The event was saved before the increment, so the returned copy is given the new
            // number here: from revision 4, both the event and the StoredEvent say 5.
            event.revision = *next;
            return StoredEvent{std::move(event), *next};
        },
        m_environment.newOperation());
}

} // namespace qv::services
