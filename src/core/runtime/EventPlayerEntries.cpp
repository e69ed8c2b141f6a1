/*
 * Records which organisation a player represents at an event. The first check-in creates the entry
 * inside the caller's transaction and leaves the event revision alone; a later change is a command
 * with its own transaction, which checks the revision, saves the entry and then advances the
 * revision. Both paths accept only an organisation that exists and is active, and both return the
 * first error they meet.
 */
#include "EventPlayerEntries.h"

#include "domain/Game.h"
#include "runtime/EventCommand.h"

#include <algorithm>

namespace qv::runtime {

Result<void> EventPlayerEntries::initialCheckInHook(const InitialCheckIn& checkIn,
                                                    const persistence::Transaction& tx) const
{
    auto& store = m_environment.persistence;
    auto existing = store.eventPlayerEntries.find(checkIn.eventId, checkIn.playerId, tx);
    if (!existing)
        return existing.error();
    // An entry already there is kept as it is, even when the check-in names another organisation,
    // so a repeated check-in cannot undo a representation set later.
    if (existing->has_value())
        return success();
    std::optional<std::string> organisationId = checkIn.representingOrganisationId;
    // A check-in that names no organisation falls back to the owner organisation.
    if (!organisationId) {
        auto owner = store.organisations.getOwnerOrganisationId(tx);
        if (!owner)
            return owner.error();
        organisationId = *owner;
    }
    // Guards the dereference below: the id is still empty when neither the check-in nor the owner
    // lookup gave one.
    if (!organisationId)
        return Error::of(ErrorCode::REPRESENTATION_UNAVAILABLE,
                         "an owner Organisation is required for player representation");
    auto organisation = store.organisations.findById(*organisationId, tx);
    if (!organisation)
        return organisation.error();
    if (!organisation->has_value() || !(*organisation)->active)
        return Error::of(ErrorCode::REPRESENTATION_UNAVAILABLE);
    return store.eventPlayerEntries.save({checkIn.eventId, checkIn.playerId, organisationId}, tx);
}

Result<EntryResult>
EventPlayerEntries::setRepresentation(const SetRepresentationRequest& request) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "player");
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<EntryResult> {
            auto actor = services::authorizeActor(
                env, request.actorUserId, domain::Permission::OPERATE_EVENT, tx);
            if (!actor)
                return actor.error();
            auto event = findEvent(env, request.eventId, tx);
            if (!event)
                return event.error();
            if (!event->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event was not found.");
            auto revision = requireRevision(env, request.eventId, request.expectedRevision, tx);
            if (!revision)
                return revision.error();
            auto entry = store.eventPlayerEntries.find(request.eventId, request.playerId, tx);
            if (!entry)
                return entry.error();
            if (!entry->has_value())
                return Error::of(ErrorCode::NOT_FOUND, "The Event Player entry was not found.");
            auto organisation =
                store.organisations.findById(request.representingOrganisationId, tx);
            if (!organisation)
                return organisation.error();
            if (!organisation->has_value() || !(*organisation)->active)
                return Error::of(ErrorCode::NOT_FOUND,
                                 "The represented Organisation was not found or is inactive.");
            auto games = store.games.listByEvent(request.eventId, tx);
            if (!games)
                return games.error();
            // A game blocks the change only when it has started and lists the player in its teams;
            // one that is drawn up but not started does not.
            const bool played =
                std::any_of(games->begin(), games->end(), [&](const domain::Game& game) {
                    return game.startedAt.has_value()
                           && domain::containsPlayer(game.teams, request.playerId);
                });
            // This comes before the test for an unchanged organisation, so after a started game
            // even a request for the organisation already represented is refused.
            if (played)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "Representation cannot change after the Player has participated "
                                 "in a started Game.");

            EntryResult result;
            result.revision = *revision;
            result.entry = **entry;
            // Nothing is saved and the revision stays put: a caller who sent 7 gets 7 back with
            // changed set to false.
            if (result.entry.representingOrganisationId == request.representingOrganisationId) {
                result.changed = false;
                return result;
            }
            result.entry.representingOrganisationId = request.representingOrganisationId;
            if (auto saved = store.eventPlayerEntries.save(result.entry, tx); !saved)
                return saved.error();
            // The save and the new revision belong to one transaction. With 7 read above, the
            // caller gets 8 and must send 8 with the next command.
            auto next = advanceRevision(env, request.eventId, *revision, tx);
            if (!next)
                return next.error();
            result.revision = *next;
            return result;
        },
        log.operation());
}

} // namespace qv::runtime
