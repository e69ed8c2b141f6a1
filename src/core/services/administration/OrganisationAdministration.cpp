/*
 * Reads and changes the owner organisation through the persistence stores, with both updates
 * sharing one guarded path. An update first checks its own value, then hands changeOwner a small
 * function that sets one field. changeOwner opens a transaction, checks the actor, loads the
 * owner, applies the function, validates the result and saves it.
 */
#include "OrganisationAdministration.h"

#include "domain/Text.h"
#include "foundation/SafeInteger.h"

#include <string>

namespace qv::services {
namespace {

Error ownerNotFound()
{
    return Error::of(ErrorCode::NOT_FOUND, "The owner Organisation was not found.");
}

} // namespace

Result<std::optional<domain::Organisation>> OrganisationAdministration::getOwnerOrganisation() const
{
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<domain::Organisation>> {
            auto ownerId = store.organisations.getOwnerOrganisationId(tx);
            if (!ownerId)
                return ownerId.error();
            // No recorded owner is a successful empty result, whereas a failed read returned an
            // error just above.
            if (!ownerId->has_value())
                return std::optional<domain::Organisation>{};
            return store.organisations.findById(**ownerId, tx);
        },
        m_environment.newOperation());
}

Result<std::vector<domain::Organisation>> OrganisationAdministration::listOrganisations() const
{
    return m_environment.persistence.organisations.list();
}

// The template body lives here, so it can be instantiated only by callers in this source file. The
// change receives a loaded organisation and must only alter its fields; validation and saving
// follow it.
template <typename Change>
Result<domain::Organisation> OrganisationAdministration::changeOwner(std::string_view actorUserId,
                                                                     Change&& change) const
{
    auto& store = m_environment.persistence;
    const std::string actorId(actorUserId);
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::Organisation> {
            // The actor is read with the same transaction as the owner and the save, so permission
            // is judged on the state being changed.
            auto actor =
                authorizeActor(m_environment, actorId, domain::Permission::MANAGE_ORGANISATION, tx);
            if (!actor)
                return actor.error();
            auto ownerId = store.organisations.getOwnerOrganisationId(tx);
            if (!ownerId)
                return ownerId.error();
            if (!ownerId->has_value())
                return ownerNotFound();
            // Holding the permission is not enough: it must be held within the owner organisation
            // itself.
            if (actor->organisationId != **ownerId)
                return Error::of(ErrorCode::UNAUTHORIZED,
                                 "The User cannot manage this Organisation.");
            auto owner = store.organisations.findById(**ownerId, tx);
            if (!owner)
                return owner.error();
            if (!owner->has_value())
                return ownerNotFound();
            domain::Organisation changed = std::move(**owner);
            change(changed);
            // The validated organisation replaces the edited one, and it is what gets saved and
            // returned. A refusal here leaves before the save.
            auto valid = domain::validateOrganisation(std::move(changed));
            if (!valid)
                return valid.error();
            if (auto saved = store.organisations.save(*valid, tx); !saved)
                return saved.error();
            return std::move(valid).value();
        },
        m_environment.newOperation());
}

Result<domain::Organisation>
OrganisationAdministration::updateOwnerName(std::string_view actorUserId,
                                            std::string_view name) const
{
    std::string trimmed = domain::trim(name);
    if (trimmed.empty())
        return Error::of(ErrorCode::INVALID_ORGANISATION_NAME, "Organisation name is required.");
    // The trimmed name is stored, so surrounding spaces in the input never reach the record.
    return changeOwner(actorUserId,
                       [&](domain::Organisation& owner) { owner.name = std::move(trimmed); });
}

Result<domain::Organisation>
OrganisationAdministration::updateDefaultEventFee(std::string_view actorUserId,
                                                  std::int64_t amountMinor) const
{
    // Zero is accepted as a fee, while -1 is refused before a transaction is opened.
    if (!isSafeNonNegative(amountMinor)) {
        return Error::of(ErrorCode::INVALID_EVENT_FEE,
                         "The default Event fee must be a non-negative amount.");
    }
    return changeOwner(actorUserId, [&](domain::Organisation& owner) {
        owner.defaultEventFeeMinor = amountMinor;
    });
}

} // namespace qv::services
