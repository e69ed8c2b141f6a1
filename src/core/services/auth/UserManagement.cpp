/*
 * Creates, changes, activates and lists the users of an organisation and sets their PINs. A
 * command resolves its actor through authorizeActor, then reads and writes inside one
 * transactionManager.run, handing the transaction to the repositories so that a check and the
 * write depending on it belong together. A failing step returns its error from the lambda and the
 * save after it is not reached. loadTarget keeps a command within the actor's organisation, and
 * keepAnActiveAdmin compares the stored user with the changed copy before it is saved. listUsers
 * and hasPin take no actor and check no permission.
 */
#include "services/auth/UserManagement.h"

#include <algorithm>

namespace qv::services {
namespace {

using domain::Permission;
using domain::Role;
using domain::User;

Error otherOrganisation()
{
    return Error::of(ErrorCode::UNAUTHORIZED,
                     "The User cannot manage Users in another Organisation.");
}

// Both conditions count: a deactivated Admin cannot manage anything, so it does not satisfy the
// rule that one must remain.
bool isActiveAdmin(const User& user)
{
    return user.active && user.role == Role::ADMIN;
}

// Stores the user and answers it as stored (names trimmed, blank email or phone dropped).
Result<User> saveUser(persistence::PersistenceBundle& persistence,
                      const User& user,
                      const persistence::Transaction& transaction)
{
    if (auto saved = persistence.users.save(user, transaction); !saved)
        return saved.error();
    // Reads through the same transaction, so the answer reflects the row just written.
    auto stored = persistence.users.findById(user.id, transaction);
    if (!stored)
        return stored.error();
    // If the lookup finds no row, the user as passed in is answered instead.
    return stored->value_or(user);
}

} // namespace

UserManagement::UserManagement(const ServiceEnvironment& environment, const PinHasher& hasher)
    : m_environment(environment)
    , m_hasher(hasher)
{}

Result<User> UserManagement::createUser(std::string_view actorUserId, const CreateUserInput& input)
{
    auto actor = authorizeActor(m_environment, actorUserId, Permission::MANAGE_USERS);
    if (!actor)
        return actor.error();
    // Checked before an id is drawn or a transaction opened, so a refused request leaves nothing
    // behind.
    if (!input.organisationId.empty() && input.organisationId != actor->organisationId)
        return otherOrganisation();

    auto id = m_environment.newId();
    if (!id)
        return id.error();
    User user;
    user.id = std::move(*id);
    // Taken from the actor, not the input, because the input may have left it empty.
    user.organisationId = actor->organisationId;
    user.firstName = input.firstName;
    user.lastName = input.lastName;
    user.email = input.email;
    user.phone = input.phone;
    user.gender = input.gender;
    user.role = input.role;
    user.active = true;
    user.createdAt = m_environment.now();

    auto& persistence = m_environment.persistence;
    return persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<User> {
            return saveUser(persistence, user, tx);
        },
        m_environment.newOperation());
}

Result<User> UserManagement::updateUser(std::string_view actorUserId,
                                        std::string_view userId,
                                        const UpdateUserInput& input)
{
    auto actor = authorizeActor(m_environment, actorUserId, Permission::MANAGE_USERS);
    if (!actor)
        return actor.error();

    auto& persistence = m_environment.persistence;
    return persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<User> {
            // Loaded inside the transaction, so the copy edited below starts from the current row
            // and not from an earlier read.
            auto target = loadTarget(*actor, userId, tx);
            if (!target)
                return target.error();
            // Starting from a full copy is what preserves the fields not assigned below. A field
            // newly added to User is likewise kept unless it is assigned here.
            User changed = *target;
            changed.firstName = input.firstName;
            changed.lastName = input.lastName;
            changed.email = input.email;
            changed.phone = input.phone;
            changed.gender = input.gender;
            changed.role = input.role;
            // Here only the role can trip the check, since the active flag is carried over
            // unchanged.
            if (auto kept = keepAnActiveAdmin(*target, changed, tx); !kept)
                return kept.error();
            return saveUser(persistence, changed, tx);
        },
        m_environment.newOperation());
}

Result<User>
UserManagement::setUserActive(std::string_view actorUserId, std::string_view userId, bool active)
{
    auto actor = authorizeActor(m_environment, actorUserId, Permission::MANAGE_USERS);
    if (!actor)
        return actor.error();

    auto& persistence = m_environment.persistence;
    return persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<User> {
            auto target = loadTarget(*actor, userId, tx);
            if (!target)
                return target.error();
            User changed = *target;
            changed.active = active;
            // Activating a user passes at once, because an inactive target was not an active Admin
            // before. Deactivating one needs another active Admin in the organisation.
            if (auto kept = keepAnActiveAdmin(*target, changed, tx); !kept)
                return kept.error();
            return saveUser(persistence, changed, tx);
        },
        m_environment.newOperation());
}

Result<void>
UserManagement::setPin(std::string_view actorUserId, std::string_view userId, std::string_view pin)
{
    auto actor = authorizeActor(m_environment, actorUserId, Permission::MANAGE_USER_PINS);
    if (!actor)
        return actor.error();
    // The cheapest check comes first: a malformed PIN is refused before any target lookup or
    // hashing.
    if (!isWellFormedPin(pin))
        return Error::of(ErrorCode::INVALID_PIN, "A PIN must contain exactly four decimal digits.");
    // The target is checked before the slow hash, and again inside the transaction that stores
    // the verifier; the database is never held while hashing.
    if (auto target = loadTarget(*actor, userId, {}); !target)
        return target.error();

    auto verifier = m_hasher.hash(pin);
    if (!verifier)
        return verifier.error();
    // The hasher is given only the PIN, so the owner has to be filled in here before the verifier
    // is saved.
    verifier->userId = std::string(userId);

    auto& persistence = m_environment.persistence;
    return persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<void> {
            // Hashing leaves time for the user to be removed or changed, so the earlier answer is
            // not relied on when storing.
            if (auto target = loadTarget(*actor, userId, tx); !target)
                return target.error();
            return persistence.pinCredentials.save(*verifier, tx);
        },
        m_environment.newOperation());
}

Result<std::vector<UserListing>> UserManagement::listUsersFor(std::string_view actorUserId)
{
    auto& store = m_environment.persistence;
    return store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::vector<UserListing>> {
            auto actor = authorizeActor(m_environment, actorUserId, Permission::MANAGE_USERS, tx);
            if (!actor)
                return actor.error();
            auto users = store.users.listByOrganisation(actor->organisationId, tx);
            if (!users)
                return users.error();
            std::vector<UserListing> listed;
            listed.reserve(users->size());
            for (auto& user : *users) {
                // One lookup per user. A failed lookup gives up the whole list, so a user is not
                // shown as having no PIN merely because the read failed.
                auto verifier = store.pinCredentials.findByUserId(user.id, tx);
                if (!verifier)
                    return verifier.error();
                const bool hasPin = verifier->has_value();
                // The user is moved out last, because its id was still needed for the lookup
                // above.
                listed.push_back({std::move(user), hasPin});
            }
            return listed;
        });
}

Result<std::vector<User>> UserManagement::listUsers(std::string_view organisationId)
{
    return m_environment.persistence.users.listByOrganisation(organisationId);
}

Result<bool> UserManagement::hasPin(std::string_view userId)
{
    // A failed read is passed on as an error and is distinct from false, which means no verifier
    // was found.
    auto verifier = m_environment.persistence.pinCredentials.findByUserId(userId);
    if (!verifier)
        return verifier.error();
    return verifier->has_value();
}

Result<User> UserManagement::loadTarget(const User& actor,
                                        std::string_view userId,
                                        const persistence::ReadContext& context)
{
    auto target = m_environment.persistence.users.findById(userId, context);
    if (!target)
        return target.error();
    // Two layers are checked: the Result above tells whether the read worked, the optional here
    // whether a user exists.
    if (!target->has_value())
        return Error::of(ErrorCode::NOT_FOUND, "The target User was not found.");
    if ((*target)->organisationId != actor.organisationId)
        return otherOrganisation();
    return std::move(**target);
}

Result<void> UserManagement::keepAnActiveAdmin(const User& target,
                                               const User& changed,
                                               const persistence::Transaction& transaction)
{
    // Only a change from active Admin to something else can lower the count. Deactivating an
    // Operator or renaming an Admin returns here without reading the list.
    if (!isActiveAdmin(target) || isActiveAdmin(changed))
        return success();
    auto users =
        m_environment.persistence.users.listByOrganisation(target.organisationId, transaction);
    if (!users)
        return users.error();
    // The change is not saved yet, so the stored rows still show the target as an active Admin and
    // it must be skipped by id. With Admins A and B, demoting A finds B and passes; demoting B
    // afterwards finds nobody and is refused.
    const bool anotherAdmin = std::any_of(users->begin(), users->end(), [&](const User& user) {
        return user.id != target.id && isActiveAdmin(user);
    });
    if (!anotherAdmin)
        return Error::of(ErrorCode::UNAUTHORIZED, "At least one active Admin is required.");
    return success();
}

} // namespace qv::services
