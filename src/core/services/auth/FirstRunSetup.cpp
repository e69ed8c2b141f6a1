/*
 * Judges whether an installation is set up by one fact, the recorded owner organisation id, and
 * creates that record together with the organisation, its first Admin and the PIN verifier. The
 * setup path checks the input, hashes the PIN and builds the records in memory first. Its
 * transaction then only has to repeat the owner check and save what is ready.
 */
#include "services/auth/FirstRunSetup.h"

#include "domain/Text.h"
#include "domain/User.h"
#include "foundation/SafeInteger.h"

namespace qv::services {
namespace {

Error alreadyCompleted()
{
    return Error::of(ErrorCode::SETUP_ALREADY_COMPLETED);
}

} // namespace

FirstRunSetup::FirstRunSetup(const ServiceEnvironment& environment, const PinHasher& hasher)
    : m_environment(environment)
    , m_hasher(hasher)
{}

Result<bool> FirstRunSetup::isSetupRequired()
{
    auto ownerId = m_environment.persistence.organisations.getOwnerOrganisationId();
    if (!ownerId)
        return ownerId.error();
    // The outer result tells whether the read worked, the inner optional whether an id is
    // recorded.
    return !ownerId->has_value();
}

Result<domain::Organisation> FirstRunSetup::getOwnerOrganisation()
{
    auto& organisations = m_environment.persistence.organisations;
    auto ownerId = organisations.getOwnerOrganisationId();
    if (!ownerId)
        return ownerId.error();
    if (!ownerId->has_value())
        return Error::of(ErrorCode::SETUP_REQUIRED);
    auto organisation = organisations.findById(**ownerId);
    if (!organisation)
        return organisation.error();
    // An id that points to no organisation is not a need for setup: isSetupRequired answers false
    // for it, and setup would refuse to run.
    if (!organisation->has_value())
        return Error::of(ErrorCode::NOT_FOUND, "The configured owner Organisation was not found.");
    return std::move(**organisation);
}

Result<domain::Organisation> FirstRunSetup::setup(const SetupInput& input)
{
    // The trimmed text is both tested and stored, so a name of blanks only is refused.
    const std::string name = domain::trim(input.name);
    if (name.empty())
        return Error::of(ErrorCode::INVALID_ORGANISATION_NAME);
    if (!isWellFormedPin(input.admin.pin))
        return Error::of(ErrorCode::INVALID_PIN, "A PIN must contain exactly four decimal digits.");
    if (input.defaultEventFeeMinor && !isSafeNonNegative(*input.defaultEventFeeMinor))
        return Error::of(ErrorCode::INVALID_EVENT_FEE);

    // A second setup is refused here without paying for the hash; the transaction below checks
    // again, as another window may finish setup meanwhile.
    auto required = isSetupRequired();
    if (!required)
        return required.error();
    if (!*required)
        return alreadyCompleted();

    // Hashing takes a noticeable fraction of a second: do it before the transaction, so the
    // database is not held for it.
    auto verifier = m_hasher.hash(input.admin.pin);
    if (!verifier)
        return verifier.error();

    // Both ids are made before anything is stored, so the Admin can refer to the organisation and
    // the verifier to the Admin.
    auto organisationId = m_environment.newId();
    if (!organisationId)
        return organisationId.error();
    auto adminId = m_environment.newId();
    if (!adminId)
        return adminId.error();
    // Read once, so both records carry the same creation time.
    const std::int64_t now = m_environment.now();

    domain::Organisation organisation;
    organisation.id = *organisationId;
    organisation.name = name;
    organisation.sport = input.sport;
    organisation.defaultEventFeeMinor = input.defaultEventFeeMinor;
    organisation.active = true;
    organisation.createdAt = now;

    domain::User admin;
    admin.id = *adminId;
    admin.organisationId = organisation.id;
    admin.firstName = input.admin.firstName;
    admin.lastName = input.admin.lastName;
    admin.email = input.admin.email;
    admin.phone = input.admin.phone;
    admin.gender = input.admin.gender;
    admin.role = domain::Role::ADMIN;
    admin.active = true;
    admin.createdAt = now;

    // PinHasher::hash leaves the user id empty. It must be set before the save, as Authentication
    // looks the verifier up by user id.
    verifier->userId = admin.id;

    auto& persistence = m_environment.persistence;
    return persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<domain::Organisation> {
            // Read through tx, so this check and the saves below belong to one transaction.
            auto ownerId = persistence.organisations.getOwnerOrganisationId(tx);
            if (!ownerId)
                return ownerId.error();
            if (ownerId->has_value())
                return alreadyCompleted();
            // Each record is saved before the one that refers to it: the organisation, then the
            // owner id and the Admin, then the verifier. The first failure is returned at once and
            // the later saves are not tried.
            if (auto saved = persistence.organisations.save(organisation, tx); !saved)
                return saved.error();
            if (auto owner = persistence.organisations.setOwnerOrganisationId(organisation.id, tx);
                !owner)
                return owner.error();
            if (auto saved = persistence.users.save(admin, tx); !saved)
                return saved.error();
            if (auto saved = persistence.pinCredentials.save(*verifier, tx); !saved)
                return saved.error();
            return organisation;
        },
        m_environment.newOperation());
}

} // namespace qv::services
