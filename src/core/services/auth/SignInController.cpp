/*
 * Ties the PIN check to the window's session record, the remembered user and the application's
 * hooks. Signing in authenticates, checks the organisation, writes the record and only then calls
 * the hook; signing out removes the record before any hook runs. Restoring starts from the record
 * alone and checks the user against the database again, since the user may have changed after
 * signing in. Failures of the preferences store are swallowed throughout.
 */
#include "services/auth/SignInController.h"

#include "services/auth/SignInSession.h"

#include <algorithm>

namespace qv::services {

SignInController::SignInController(const ServiceEnvironment& environment,
                                   Authentication& authentication,
                                   std::string ownerOrganisationId,
                                   platform::InMemoryKeyValueStore& sessionStore,
                                   platform::KeyValueStore* preferences,
                                   SignInHooks hooks)
    : m_environment(environment)
    , m_authentication(authentication)
    , m_ownerOrganisationId(std::move(ownerOrganisationId))
    , m_sessionStore(sessionStore)
    , m_preferences(preferences)
    , m_hooks(std::move(hooks))
{}

Result<std::vector<domain::User>> SignInController::listActiveUsers()
{
    auto users = m_environment.persistence.users.listByOrganisation(m_ownerOrganisationId);
    if (!users)
        return users.error();
    // Filtered before sorting; firstActiveAdmin and the sign-in choice both rely on this list
    // holding active users only.
    std::erase_if(*users, [](const domain::User& user) { return !user.active; });
    sortByName(*users, m_collator);
    return users;
}

std::optional<std::string>
SignInController::preselectedUserId(const std::vector<domain::User>& activeUsers) const
{
    if (activeUsers.empty())
        return std::nullopt;
    std::optional<std::string> remembered;
    if (m_preferences) {
        try {
            remembered = m_preferences->get(std::string(kLastLoginUserKey));
        } catch (...) {
            // The preferences store never stops a sign-in.
        }
    }
    // The remembered id may belong to a user since deactivated or removed, so it counts only when
    // it is in the list; otherwise the first user is taken.
    if (remembered) {
        const bool listed =
            std::any_of(activeUsers.begin(), activeUsers.end(), [&](const domain::User& user) {
                return user.id == *remembered;
            });
        if (listed)
            return remembered;
    }
    return activeUsers.front().id;
}

Result<std::optional<domain::User>> SignInController::firstActiveAdmin()
{
    auto users = listActiveUsers();
    if (!users)
        return users.error();
    for (auto& user : *users) {
        // The list is local to this call, so the user can be moved out of it.
        if (user.role == domain::Role::ADMIN)
            return std::optional<domain::User>(std::move(user));
    }
    return std::optional<domain::User>();
}

Result<domain::User> SignInController::login(std::string_view userId, std::string_view pin)
{
    auto user = m_authentication.authenticate(userId, pin);
    if (!user)
        return user.error();
    // The PIN was right, so the throttle has already been cleared, but no session record is
    // written and no hook runs.
    if (user->organisationId != m_ownerOrganisationId)
        return Error::of(ErrorCode::UNAUTHORIZED,
                         "The User is not authorized for this Organisation.");

    writeSignInSession(m_sessionStore, user->id);
    if (m_preferences) {
        try {
            m_preferences->set(std::string(kLastLoginUserKey), user->id);
        } catch (...) {
            // Remembering the user is a convenience; signing in goes on.
        }
    }
    // Called last, so the session record is already in place when the hook runs.
    if (m_hooks.signedIn)
        m_hooks.signedIn(*user);
    return user;
}

void SignInController::logout()
{
    // Removed first, so that restoreSession finds no record even if a hook below goes wrong.
    clearSignInSession(m_sessionStore);
    if (m_hooks.closeEventSession) {
        auto closed = m_hooks.closeEventSession();
        if (!closed && m_hooks.eventSessionCloseFailed)
            m_hooks.eventSessionCloseFailed(closed.error());
    }
    if (m_hooks.signedOut)
        m_hooks.signedOut();
}

Result<std::optional<domain::User>> SignInController::restoreSession()
{
    const auto userId = readSignInSession(m_sessionStore);
    if (!userId)
        return std::optional<domain::User>();
    auto user = m_environment.persistence.users.findById(*userId);
    // A failed read leaves the record in place, so a later restore can still succeed; only a user
    // found unfit below loses it.
    if (!user)
        return user.error();
    if (!user->has_value() || !(*user)->active
        || (*user)->organisationId != m_ownerOrganisationId) {
        clearSignInSession(m_sessionStore);
        return std::optional<domain::User>();
    }
    return std::move(*user);
}

} // namespace qv::services
