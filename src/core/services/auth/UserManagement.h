#pragma once

#include "domain/Permission.h"
#include "domain/Person.h"
#include "domain/User.h"
#include "foundation/Result.h"
#include "services/ServiceEnvironment.h"
#include "services/auth/PinHasher.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

// One line of the users list: the user and whether a PIN is set (never the verifier itself).
struct UserListing
{
    domain::User user;
    bool hasPin = false;
};

struct CreateUserInput
{
    // Empty means the actor's own organisation; any other is refused.
    std::string organisationId;
    std::string firstName;
    std::string lastName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    domain::Role role = domain::Role::OPERATOR;
};

struct UpdateUserInput
{
    std::string firstName;
    std::string lastName;
    // Absent removes the stored value.
    std::optional<std::string> email;
    std::optional<std::string> phone;
    domain::Gender gender = domain::Gender::UNSPECIFIED;
    domain::Role role = domain::Role::OPERATOR;
};

// Administration of the people who operate the application. Every command loads its actor
// first (AUTHENTICATION_REQUIRED when missing) and checks the permission (USER_INACTIVE,
// UNAUTHORIZED); an actor may only manage users of its own organisation. An organisation always
// keeps at least one active Admin: a change that would leave it without one is refused with
// UNAUTHORIZED "At least one active Admin is required.", because nobody could ever manage users,
// PINs or the club again.
class UserManagement
{
public:
    UserManagement(const ServiceEnvironment& environment, const PinHasher& hasher);

    // MANAGE_USERS. A new user is active and has no PIN.
    Result<domain::User> createUser(std::string_view actorUserId, const CreateUserInput& input);
    // MANAGE_USERS. Keeps id, organisation, active flag and creation time.
    Result<domain::User>
    updateUser(std::string_view actorUserId, std::string_view userId, const UpdateUserInput& input);
    // MANAGE_USERS.
    Result<domain::User>
    setUserActive(std::string_view actorUserId, std::string_view userId, bool active);
    // MANAGE_USER_PINS. Replaces the verifier with one of a new salt.
    Result<void>
    setPin(std::string_view actorUserId, std::string_view userId, std::string_view pin);

    // MANAGE_USERS: every user of the actor's organisation with its PIN state, ordered by id,
    // read in one transaction with the permission check. The list carries everyone's contact
    // details, so only those who manage users see it.
    Result<std::vector<UserListing>> listUsersFor(std::string_view actorUserId);

    // Every user of the organisation, active or not, ordered by id, unchecked: for callers that
    // act with the data root's own rights (the command-line tool, seeding).
    Result<std::vector<domain::User>> listUsers(std::string_view organisationId);
    // Whether the user has a PIN set (false for a missing user).
    Result<bool> hasPin(std::string_view userId);

private:
    // Inside a transaction: the target user of the actor's organisation, or NOT_FOUND /
    // UNAUTHORIZED.
    Result<domain::User> loadTarget(const domain::User& actor,
                                    std::string_view userId,
                                    const persistence::ReadContext& context);
    // Refuses a change that takes `target` out of the organisation's active Admins when no
    // other active Admin remains.
    Result<void> keepAnActiveAdmin(const domain::User& target,
                                   const domain::User& changed,
                                   const persistence::Transaction& transaction);

    ServiceEnvironment m_environment;
    const PinHasher& m_hasher;
};

} // namespace qv::services
