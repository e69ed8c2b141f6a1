#pragma once

#include "domain/DomainRule.h"
#include "domain/Permission.h"
#include "domain/Person.h"

#include <optional>
#include <string>

namespace qv::domain {

// A person who operates the application. The PIN verifier belongs to the same stored row but is
// not part of this record: only the PIN store reads or writes it, so saving a user can never
// touch a PIN.
struct User
{
    std::string id;
    std::string organisationId;
    std::string firstName;
    std::string lastName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    Gender gender = Gender::UNSPECIFIED;
    Role role = Role::OPERATOR;
    bool active = true;
    Instant createdAt = 0;
    std::optional<Instant> updatedAt;

    [[nodiscard]] std::string displayName() const;

    friend bool operator==(const User&, const User&) = default;
};

// The user with names trimmed and blank email or phone removed, or the first broken rule.
Result<User> validateUser(User user);

// The permission check every command runs after loading its actor: an inactive user fails
// USER_INACTIVE, a role without the permission fails UNAUTHORIZED.
Result<void> authorize(const User& user, Permission permission);

} // namespace qv::domain
