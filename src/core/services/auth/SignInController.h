#pragma once

#include "domain/User.h"
#include "foundation/Result.h"
#include "platform/KeyValueStore.h"
#include "services/ServiceEnvironment.h"
#include "services/auth/Authentication.h"
#include "services/text/NameOrder.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::services {

// What the application does around signing in and out; every hook is optional.
struct SignInHooks
{
    // Makes the user the application's current user.
    std::function<void(const domain::User&)> signedIn;
    // Stops the live services of an open event and releases its control.
    std::function<Result<void>()> closeEventSession;
    // Told when closing the event session failed; signing out goes on regardless.
    std::function<void(const Error&)> eventSessionCloseFailed;
    // Clears the open event and the current user.
    std::function<void()> signedOut;
};

// Sign-in for one owner organisation, built once the owner organisation is known. The sign-in
// session record goes to the window's own in-memory store, which the window owns and keeps
// across restarts of its services; the type admits no lasting store, since a record that
// outlived the window would sign its user in without a PIN. The last user who signed in is
// remembered in the preferences store, whose failures are ignored.
class SignInController
{
public:
    SignInController(const ServiceEnvironment& environment,
                     Authentication& authentication,
                     std::string ownerOrganisationId,
                     platform::InMemoryKeyValueStore& sessionStore,
                     platform::KeyValueStore* preferences,
                     SignInHooks hooks = {});

    [[nodiscard]] const std::string& ownerOrganisationId() const { return m_ownerOrganisationId; }

    // The active users of the owner organisation by first name, last name (ignoring case and
    // accents), then id.
    Result<std::vector<domain::User>> listActiveUsers();
    // The remembered last user when that user is in the list, else the first user, else none.
    [[nodiscard]] std::optional<std::string>
    preselectedUserId(const std::vector<domain::User>& activeUsers) const;
    // The first active Admin in list order (after setup: the Admin just created), if any.
    Result<std::optional<domain::User>> firstActiveAdmin();

    // Checks the PIN (failures as Authentication gives them; a user of another organisation
    // fails UNAUTHORIZED "The User is not authorized for this Organisation."), then writes the
    // session record, remembers the user and makes the user current.
    Result<domain::User> login(std::string_view userId, std::string_view pin);
    // Removes the session record, closes the event session (a failure is reported through the
    // hook, never passed on) and then always clears the current user.
    void logout();

    // At start-up: the user of a valid session record, or none (sign-in required). A record for
    // a missing or inactive user, or one of another organisation, is removed. A damaged record
    // counts as none. Only a storage failure is an error. Making the user current is the
    // caller's.
    Result<std::optional<domain::User>> restoreSession();

private:
    ServiceEnvironment m_environment;
    Authentication& m_authentication;
    std::string m_ownerOrganisationId;
    platform::InMemoryKeyValueStore& m_sessionStore;
    platform::KeyValueStore* m_preferences;
    SignInHooks m_hooks;
    NameCollator m_collator;
};

} // namespace qv::services
