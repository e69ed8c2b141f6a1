/*
 * Validates and tidies a user record and checks what a user may do. validateUser works on its own
 * copy and stops at the first broken rule, so a failure hands back only the error, not a
 * half-tidied user.
 */
#include "User.h"

#include "domain/Text.h"

namespace qv::domain {
namespace {

std::optional<std::string> withoutBlank(const std::optional<std::string>& text)
{
    if (!text || isBlank(*text))
        return std::nullopt;
    return trim(*text);
}

} // namespace

std::string User::displayName() const
{
    // The domain:: prefix is needed: inside the class the plain name finds this member, which
    // takes no arguments.
    return domain::displayName(firstName, lastName);
}

Result<User> validateUser(User user)
{
    if (auto id = requireId(IdentifierKind::User, user.id); !id)
        return id.error();
    if (auto organisation = requireId(IdentifierKind::Organisation, user.organisationId);
        !organisation)
        return organisation.error();
    auto firstName = requireName(user.firstName, "User first name must not be blank.");
    if (!firstName)
        return firstName.error();
    auto lastName = requireName(user.lastName, "User last name must not be blank.");
    if (!lastName)
        return lastName.error();
    user.firstName = std::move(firstName).value();
    user.lastName = std::move(lastName).value();
    user.email = withoutBlank(user.email);
    user.phone = withoutBlank(user.phone);
    if (auto created = requireInstant(user.createdAt); !created)
        return created.error();
    if (auto updated = requireOptionalInstant(user.updatedAt); !updated)
        return updated.error();
    return user;
}

Result<void> authorize(const User& user, Permission permission)
{
    // Checked before the role, so an inactive user gets USER_INACTIVE even if the role lacks the
    // permission too.
    if (!user.active)
        return Error::of(ErrorCode::USER_INACTIVE);
    if (!roleHolds(user.role, permission))
        return Error::of(ErrorCode::UNAUTHORIZED);
    return success();
}

} // namespace qv::domain
