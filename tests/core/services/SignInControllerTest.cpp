/*
 * Follows a sign-in through its life: login checks the PIN and the organisation, writes a small
 * JSON record to the session store and remembers the user in the preferences; restore reads that
 * record back; logout removes it. The hooks passed to the controller append to one list of calls,
 * which lets the tests check both that a hook ran and in which order. Session store and
 * preferences are separate, because the remembered user must survive a logout that removes the
 * session.
 */
#include "services/auth/SignInController.h"

#include "AuthFixture.h"
#include "services/auth/SignInSession.h"

#include <gtest/gtest.h>

using namespace qv;
using domain::Role;

namespace {

// The tests read and write the stores directly under these keys, so they must match the ones the
// controller uses.
const std::string kSessionKey = "mossbank.auth-session";
const std::string kLastUserKey = "mossbank.last-login-user";

struct SignInControllerTest : ::testing::Test
{
    SignInControllerTest()
    {
        fixture.seedUserWithPin("ada", Role::OPERATOR, "1234");
        fixture.seedUserWithPin("boss", Role::ADMIN, "5678");
        // An active admin with a working PIN but in "org-2", while the controller serves "org-1".
        // Only the organisation can be the reason when this user is refused.
        fixture.seedUserWithPin("visitor", Role::ADMIN, "1234", true, "org-2");
    }

    test::AuthFixture fixture;
    services::Authentication authentication{fixture.env.environment, fixture.hasher};
    platform::InMemoryKeyValueStore sessionStore;
    platform::InMemoryKeyValueStore preferences;
    std::vector<std::string> calls;
    // Must stay declared after the members it is given: members are initialised in declaration
    // order, and the controller takes the stores and the authentication from above. The hooks
    // capture this, so they write to the same list the tests read.
    services::SignInController controller{
        fixture.env.environment,
        authentication,
        "org-1",
        sessionStore,
        &preferences,
        services::SignInHooks{
            [this](const domain::User& user) { calls.push_back("signedIn " + user.id); },
            [this]() -> Result<void> {
                calls.push_back("closeEventSession");
                return success();
            },
            [this](const Error& error) { calls.push_back("closeFailed " + error.message); },
            [this] { calls.push_back("signedOut"); },
        }};

    // Stores the text as it is, without the session helpers, so that malformed records can be
    // tried too.
    void setSessionRecord(const std::string& text) { sessionStore.set(kSessionKey, text); }
};

} // namespace

TEST_F(SignInControllerTest, login_writes_the_session_record_and_remembers_the_user)
{
    auto user = controller.login("ada", "1234");
    ASSERT_TRUE(user.ok()) << user.error();
    EXPECT_EQ(user->id, "ada");
    // Compares the exact text, so the order of the keys and the lack of spaces matter here,
    // although restoring accepts either order.
    EXPECT_EQ(sessionStore.get(kSessionKey), R"({"version":1,"userId":"ada"})");
    EXPECT_EQ(preferences.get(kLastUserKey), "ada");
    EXPECT_EQ(calls, (std::vector<std::string>{"signedIn ada"}));
}

TEST_F(SignInControllerTest, a_failed_login_changes_nothing)
{
    // The stores start out with another user's data, so a failed login that cleared or overwrote
    // either of them would be noticed.
    setSessionRecord(R"({"version":1,"userId":"boss"})");
    preferences.set(kLastUserKey, "boss");

    auto wrong = controller.login("ada", "9999");
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().code, ErrorCode::INVALID_PIN);

    auto foreign = controller.login("visitor", "1234");
    ASSERT_FALSE(foreign.ok());
    EXPECT_EQ(foreign.error().code, ErrorCode::UNAUTHORIZED);
    EXPECT_EQ(foreign.error().message, "The User is not authorized for this Organisation.");

    EXPECT_EQ(sessionStore.get(kSessionKey), R"({"version":1,"userId":"boss"})");
    EXPECT_EQ(preferences.get(kLastUserKey), "boss");
    EXPECT_TRUE(calls.empty());
}

TEST_F(SignInControllerTest, logout_removes_the_record_and_always_clears_the_user)
{
    QV_ASSERT_OK(controller.login("ada", "1234"));
    // Drops the "signedIn" entry, leaving only what the logout adds.
    calls.clear();
    controller.logout();
    EXPECT_EQ(sessionStore.get(kSessionKey), std::nullopt);
    EXPECT_EQ(calls, (std::vector<std::string>{"closeEventSession", "signedOut"}));
    // The remembered user outlives the sign-out.
    EXPECT_EQ(preferences.get(kLastUserKey), "ada");

    QV_ASSERT_OK(controller.login("ada", "1234"));
    calls.clear();
    // A second controller on the same session store, so it signs out the session the first one
    // wrote. It has no preferences and no signed-in hook, and its close hook returns an error.
    services::SignInController failing(
        fixture.env.environment,
        authentication,
        "org-1",
        sessionStore,
        nullptr,
        services::SignInHooks{
            nullptr,
            [] { return Result<void>(Error::of(ErrorCode::UNEXPECTED_FAILURE, "lease stuck")); },
            [this](const Error& error) { calls.push_back("closeFailed " + error.message); },
            [this] { calls.push_back("signedOut"); },
        });
    failing.logout();
    EXPECT_EQ(sessionStore.get(kSessionKey), std::nullopt);
    // The failed close is reported but does not stop the logout: the record is gone and the
    // signed-out hook still runs last.
    EXPECT_EQ(calls, (std::vector<std::string>{"closeFailed lease stuck", "signedOut"}));
}

TEST_F(SignInControllerTest, a_session_restores_only_from_a_sound_record_of_an_active_member)
{
    fixture.env.seedUser("gone-quiet", Role::OPERATOR, false);
    // Two kinds of refusal differ in what happens to the record. Text that is not a sound record
    // is left in the store, while a sound record is removed when its user is missing, inactive or
    // of another organisation.
    const struct
    {
        const char* label;
        std::optional<std::string> record;
        std::optional<std::string> restoredUser;
        bool recordKept;
    } cases[] = {
        {"no record", std::nullopt, std::nullopt, false},
        {"a valid record", R"({"version":1,"userId":"boss"})", "boss", true},
        {"members in the other order", R"({"userId":"ada","version":1})", "ada", true},
        {"not JSON", "{version:1", std::nullopt, true},
        {"not an object", R"(["ada"])", std::nullopt, true},
        {"a third key", R"({"version":1,"userId":"ada","role":"ADMIN"})", std::nullopt, true},
        {"version 2", R"({"version":2,"userId":"ada"})", std::nullopt, true},
        {"version as text", R"({"version":"1","userId":"ada"})", std::nullopt, true},
        {"blank user id", R"({"version":1,"userId":"  "})", std::nullopt, true},
        {"user id not text", R"({"version":1,"userId":7})", std::nullopt, true},
        {"user id missing", R"({"version":1,"user":"ada"})", std::nullopt, true},
        {"a missing user", R"({"version":1,"userId":"ghost"})", std::nullopt, false},
        {"an inactive user", R"({"version":1,"userId":"gone-quiet"})", std::nullopt, false},
        {"a user of another organisation",
         R"({"version":1,"userId":"visitor"})",
         std::nullopt,
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        // Starts each row from an empty store, so the row without a record does not see the one
        // before it.
        sessionStore.remove(kSessionKey);
        if (row.record)
            setSessionRecord(*row.record);
        auto restored = controller.restoreSession();
        // Finding nothing to restore is not an error: the call succeeds with an empty optional.
        ASSERT_TRUE(restored.ok()) << restored.error();
        EXPECT_EQ(restored->has_value() ? std::optional((*restored)->id) : std::nullopt,
                  row.restoredUser);
        EXPECT_EQ(sessionStore.get(kSessionKey).has_value(), row.recordKept);
    }
    // None of the restores ran a hook, not even the two that found a user.
    EXPECT_TRUE(calls.empty());
}

TEST_F(SignInControllerTest, active_users_are_listed_by_name_ignoring_case_and_accents)
{
    // The ids run against the order of the names, so a list sorted by id alone would not match.
    // The inactive "u6" would come first by name if it were not filtered out.
    const struct
    {
        const char* id;
        const char* first;
        const char* last;
        bool active;
    } people[] = {
        {"u5", "zoë", "Adams", true},
        {"u4", "Zoe", "adams", true},
        {"u3", "Émile", "Roux", true},
        {"u2", "emile", "Baker", true},
        {"u1", "Eve", "Zed", true},
        {"u6", "Aaron", "Off", false},
    };
    // A separate environment keeps the users seeded by the fixture out of the list.
    test::ServiceTestEnvironment env;
    env.seedOrganisation();
    for (const auto& person : people) {
        domain::User user;
        user.id = person.id;
        user.organisationId = "org-1";
        user.firstName = person.first;
        user.lastName = person.last;
        user.active = person.active;
        user.createdAt = env.clock.nowMs();
        QV_ASSERT_OK(
            env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
                return env.persistence.users.save(user, tx);
            }));
    }
    services::Authentication auth(env.environment, fixture.hasher);
    services::SignInController signIn(env.environment, auth, "org-1", sessionStore, &preferences);
    auto listed = signIn.listActiveUsers();
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::vector<std::string> ids;
    for (const auto& user : *listed)
        ids.push_back(user.id);
    // emile Baker and Émile Roux share a first name; Zoe and zoë Adams tie and fall back to id.
    EXPECT_EQ(ids, (std::vector<std::string>{"u2", "u3", "u1", "u4", "u5"}));

    // Nobody has logged in during this test, so no user is remembered and the first in the list is
    // chosen. The same happens for "u6", which is remembered but not listed; an empty list gives
    // no choice at all.
    EXPECT_EQ(signIn.preselectedUserId(*listed), "u2");
    preferences.set(kLastUserKey, "u5");
    EXPECT_EQ(signIn.preselectedUserId(*listed), "u5");
    preferences.set(kLastUserKey, "u6");
    EXPECT_EQ(signIn.preselectedUserId(*listed), "u2");
    EXPECT_EQ(signIn.preselectedUserId({}), std::nullopt);
}

TEST_F(SignInControllerTest, the_first_active_admin_is_found_for_sign_in_after_setup)
{
    auto admin = controller.firstActiveAdmin();
    ASSERT_TRUE(admin.ok() && admin->has_value());
    // "ada" is only an operator and "visitor" is an admin of another organisation, which leaves
    // "boss".
    EXPECT_EQ((*admin)->id, "boss");
}

TEST(SignInSession, the_record_helpers_round_trip_and_clear)
{
    platform::InMemoryKeyValueStore store;
    // The quotes would break the JSON record if the id were written without escaping.
    services::writeSignInSession(store, "id with \"quotes\"");
    EXPECT_EQ(services::readSignInSession(store), "id with \"quotes\"");
    services::clearSignInSession(store);
    EXPECT_EQ(services::readSignInSession(store), std::nullopt);
}
