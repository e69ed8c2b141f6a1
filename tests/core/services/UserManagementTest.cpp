/*
 * Covers how admins create, change, deactivate and list users and set their PINs. The tests pair
 * the result of a call with a fresh read from the repository, so that a refusal is seen to leave
 * the stored user alone and a success is seen to be saved. Where PINs matter, they also sign in
 * through Authentication or look at the hashing itself, which the fixture's crypto counts and can
 * interrupt with a callback. The order of checks is part of what is tested: actor first, then the
 * PIN's format, then the target user.
 */
#include "services/auth/UserManagement.h"

#include "AuthFixture.h"
#include "services/auth/Authentication.h"

#include <gtest/gtest.h>

using namespace qv;
using domain::Role;
using services::CreateUserInput;
using services::UpdateUserInput;

namespace {

struct UserManagementTest : ::testing::Test
{
    // One user for each case the rules tell apart: the only active admin, an operator, an admin
    // who is inactive, and a user of another organisation.
    UserManagementTest()
    {
        fixture.env.seedUser("admin", Role::ADMIN);
        fixture.env.seedUser("operator", Role::OPERATOR);
        fixture.env.seedUser("retired-admin", Role::ADMIN, false);
        fixture.seedUserIn("visitor", "org-2", Role::OPERATOR);
    }

    test::AuthFixture fixture;
    services::UserManagement users{fixture.env.environment, fixture.hasher};

    static CreateUserInput newOperator(const std::string& organisationId = "org-1")
    {
        CreateUserInput input;
        input.organisationId = organisationId;
        // The blanks around the name are there on purpose: the creation test expects them to be
        // trimmed.
        input.firstName = "  Mere ";
        input.lastName = "Tane";
        input.email = "mere@example.org";
        input.phone = "021 555 0101";
        input.gender = domain::Gender::FEMALE;
        input.role = Role::OPERATOR;
        return input;
    }
    // Without an email argument the input carries none, which an update takes as a request to
    // remove it.
    static UpdateUserInput details(Role role, std::optional<std::string> email = std::nullopt)
    {
        UpdateUserInput input;
        input.firstName = "User";
        input.lastName = "Renamed";
        input.email = std::move(email);
        input.gender = domain::Gender::MALE;
        input.role = role;
        return input;
    }
    // Unwraps two layers: whether the read worked and whether the user was found. The check does
    // not stop the test, so call this only with ids that exist.
    domain::User stored(const std::string& id)
    {
        auto user = fixture.env.persistence.users.findById(id);
        EXPECT_TRUE(user.ok() && user->has_value());
        return **user;
    }
};

// A failed assertion here returns from this helper only, and the calling test goes on with its
// next line.
template <typename T>
void expectFailure(const Result<T>& result, ErrorCode code, const std::string& message)
{
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, code);
    EXPECT_EQ(result.error().message, message);
}

} // namespace

TEST_F(UserManagementTest, only_active_admins_manage_users_and_pins)
{
    const struct
    {
        const char* actor;
        ErrorCode code;
        const char* message;
    } refusals[] = {
        {"nobody", ErrorCode::AUTHENTICATION_REQUIRED, "An authenticated User is required."},
        {"operator",
         ErrorCode::UNAUTHORIZED,
         "The User is not authorized to perform this operation."},
        {"retired-admin",
         ErrorCode::USER_INACTIVE,
         "Inactive Users cannot perform application operations."},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.actor);
        expectFailure(users.createUser(row.actor, newOperator()), row.code, row.message);
        expectFailure(
            users.updateUser(row.actor, "operator", details(Role::ADMIN)), row.code, row.message);
        expectFailure(users.setUserActive(row.actor, "operator", false), row.code, row.message);
        // The permission is checked before the PIN's format.
        expectFailure(users.setPin(row.actor, "operator", "12a4"), row.code, row.message);
    }
    // The refused calls asked for the Admin role and for deactivation, so these two values show
    // that neither was applied.
    EXPECT_EQ(stored("operator").role, Role::OPERATOR);
    EXPECT_TRUE(stored("operator").active);
    // No PIN was hashed for an actor without the right to set one.
    EXPECT_EQ(fixture.crypto.derivations, 0);
}

TEST_F(UserManagementTest, an_admin_creates_an_active_user_without_a_pin)
{
    auto created = users.createUser("admin", newOperator());
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created->id.size(), 36u);
    EXPECT_EQ(created->organisationId, "org-1");
    EXPECT_EQ(created->firstName, "Mere");
    EXPECT_EQ(created->phone, "021 555 0101");
    EXPECT_EQ(created->role, Role::OPERATOR);
    EXPECT_TRUE(created->active);
    // Can be compared exactly because the test does not advance the clock after the creation.
    EXPECT_EQ(created->createdAt, fixture.env.clock.nowMs());
    EXPECT_EQ(stored(created->id), *created);
    EXPECT_FALSE(*users.hasPin(created->id));

    services::Authentication authentication(fixture.env.environment, fixture.hasher);
    // A user without a PIN gets the same error as one who enters a wrong PIN, so the answer does
    // not tell the two apart.
    expectFailure(authentication.authenticate(created->id, "0000"),
                  ErrorCode::INVALID_PIN,
                  "The supplied PIN is invalid.");
}

TEST_F(UserManagementTest, users_of_another_organisation_are_out_of_reach)
{
    const std::string message = "The User cannot manage Users in another Organisation.";
    // Here the target organisation comes from the input; in the calls below it comes from the
    // stored user.
    expectFailure(
        users.createUser("admin", newOperator("org-2")), ErrorCode::UNAUTHORIZED, message);
    expectFailure(users.updateUser("admin", "visitor", details(Role::ADMIN)),
                  ErrorCode::UNAUTHORIZED,
                  message);
    expectFailure(users.setUserActive("admin", "visitor", false), ErrorCode::UNAUTHORIZED, message);
    expectFailure(users.setPin("admin", "visitor", "1234"), ErrorCode::UNAUTHORIZED, message);

    // An id that does not exist gives NOT_FOUND, unlike an existing user of another organisation,
    // who gives UNAUTHORIZED.
    const std::string missing = "The target User was not found.";
    expectFailure(
        users.updateUser("admin", "ghost", details(Role::ADMIN)), ErrorCode::NOT_FOUND, missing);
    expectFailure(users.setUserActive("admin", "ghost", true), ErrorCode::NOT_FOUND, missing);
    expectFailure(users.setPin("admin", "ghost", "1234"), ErrorCode::NOT_FOUND, missing);
    // A malformed PIN is refused before the target is looked at.
    expectFailure(users.setPin("admin", "ghost", "123"),
                  ErrorCode::INVALID_PIN,
                  "A PIN must contain exactly four decimal digits.");
    // Counts over all the setPin calls above: each was refused before any hashing began.
    EXPECT_EQ(fixture.crypto.derivations, 0);
}

TEST_F(UserManagementTest, updating_replaces_the_details_and_keeps_identity_status_and_pin)
{
    fixture.setPin("operator", "1357");
    // Stores an email first, so that the second update, which leaves it out, has something to
    // remove.
    QV_ASSERT_OK(
        users.updateUser("admin", "operator", details(Role::OPERATOR, "first@example.org")));
    const auto before = stored("operator");
    // Moves the clock on, so an update that wrote a new creation time would differ from the
    // earlier one.
    fixture.env.clock.advanceMs(5000);

    auto updated = users.updateUser("admin", "operator", details(Role::ADMIN));
    ASSERT_TRUE(updated.ok()) << updated.error();
    EXPECT_EQ(updated->lastName, "Renamed");
    EXPECT_EQ(updated->gender, domain::Gender::MALE);
    EXPECT_EQ(updated->role, Role::ADMIN);
    // Leaving the email out removes it.
    EXPECT_EQ(updated->email, std::nullopt);
    EXPECT_EQ(updated->createdAt, before.createdAt);
    EXPECT_EQ(updated->organisationId, "org-1");
    EXPECT_TRUE(updated->active);
    EXPECT_EQ(stored("operator"), *updated);

    services::Authentication authentication(fixture.env.environment, fixture.hasher);
    // The PIN set before the updates still works, even though the role has changed.
    QV_EXPECT_OK(authentication.authenticate("operator", "1357"));
}

TEST_F(UserManagementTest, users_are_deactivated_and_reactivated)
{
    auto off = users.setUserActive("admin", "operator", false);
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_FALSE(off->active);
    EXPECT_FALSE(stored("operator").active);
    auto on = users.setUserActive("admin", "operator", true);
    ASSERT_TRUE(on.ok()) << on.error();
    EXPECT_TRUE(stored("operator").active);
}

TEST_F(UserManagementTest, the_last_active_admin_can_be_neither_demoted_nor_deactivated)
{
    const std::string message = "At least one active Admin is required.";
    // "retired-admin" is an Admin but inactive, so "admin" is the only active one.
    expectFailure(users.updateUser("admin", "admin", details(Role::OPERATOR)),
                  ErrorCode::UNAUTHORIZED,
                  message);
    // The actor has the permission here; it is the count of active admins that refuses the change.
    expectFailure(users.setUserActive("admin", "admin", false), ErrorCode::UNAUTHORIZED, message);
    EXPECT_EQ(stored("admin").role, Role::ADMIN);
    EXPECT_TRUE(stored("admin").active);

    // Changes that keep an active Admin pass: the inactive Admin may be demoted, and details
    // of the last Admin may change as long as the role stays.
    QV_EXPECT_OK(users.updateUser("admin", "retired-admin", details(Role::OPERATOR)));
    QV_EXPECT_OK(users.updateUser("admin", "admin", details(Role::ADMIN, "boss@example.org")));

    // With a second active Admin, either may step down, the actor included.
    QV_ASSERT_OK(users.updateUser("admin", "operator", details(Role::ADMIN)));
    // From here the number of active admins goes from 2 to 1, which is why the operator cannot
    // deactivate itself next. Reactivating "admin" brings it back to 2, and the operator's own
    // demotion then leaves 1.
    QV_EXPECT_OK(users.setUserActive("admin", "admin", false));
    expectFailure(
        users.setUserActive("operator", "operator", false), ErrorCode::UNAUTHORIZED, message);
    QV_EXPECT_OK(users.setUserActive("operator", "admin", true));
    QV_EXPECT_OK(users.updateUser("operator", "operator", details(Role::OPERATOR)));
    EXPECT_EQ(stored("operator").role, Role::OPERATOR);
}

TEST_F(UserManagementTest,
       setting_a_pin_makes_a_new_salt_each_time_and_never_holds_the_database_while_hashing)
{
    // While the PIN is being hashed, another transaction can run.
    int transactionsDuringHash = 0;
    // Runs in the middle of each hash. If setPin held a transaction open at that point, this one
    // could not complete and the count would fall short.
    fixture.crypto.duringDerivation = [&] {
        auto done = fixture.env.persistence.transactionManager.run(
            [](const persistence::Transaction&) { return success(); });
        if (done)
            ++transactionsDuringHash;
    };
    QV_ASSERT_OK(users.setPin("admin", "operator", "1111"));
    const auto first = **fixture.env.persistence.pinCredentials.findByUserId("operator");
    QV_ASSERT_OK(users.setPin("admin", "operator", "1111"));
    const auto second = **fixture.env.persistence.pinCredentials.findByUserId("operator");
    // One for each of the two setPin calls.
    EXPECT_EQ(transactionsDuringHash, 2);
    // The callback refers to a local variable of this test, while the fixture that holds it lives
    // on after the test body. Removing it also keeps the calls below out of the count.
    fixture.crypto.duringDerivation = nullptr;

    // The PIN was the same both times, so only a new salt can make the two credentials differ
    // here.
    EXPECT_NE(first.salt, second.salt);
    EXPECT_TRUE(*users.hasPin("operator"));
    services::Authentication authentication(fixture.env.environment, fixture.hasher);
    QV_EXPECT_OK(authentication.authenticate("operator", "1111"));
    QV_ASSERT_OK(users.setPin("admin", "operator", "2222"));
    // Setting a PIN replaces the old one rather than adding a second that also works.
    EXPECT_FALSE(authentication.authenticate("operator", "1111").ok());
    QV_EXPECT_OK(authentication.authenticate("operator", "2222"));
}

TEST_F(UserManagementTest, the_user_list_holds_every_user_of_the_organisation_by_id)
{
    auto listed = users.listUsers("org-1");
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::vector<std::string> ids;
    for (const auto& user : *listed)
        ids.push_back(user.id);
    // The inactive admin is included, and "visitor" is left out for belonging to "org-2".
    EXPECT_EQ(ids, (std::vector<std::string>{"admin", "operator", "retired-admin"}));

    // The administration list checks its reader in the same read and carries PIN states.
    QV_ASSERT_OK(users.setPin("admin", "operator", "2468"));
    // Takes no organisation, only the reader's id. The entries are ordered by id as above, so
    // index 1 is the operator, who has just been given a PIN, and index 2 the retired admin, who
    // has none.
    auto forAdmin = users.listUsersFor("admin");
    QV_ASSERT_OK(forAdmin);
    ASSERT_EQ(forAdmin->size(), 3U);
    EXPECT_EQ((*forAdmin)[1].user.id, "operator");
    EXPECT_TRUE((*forAdmin)[1].hasPin);
    EXPECT_FALSE((*forAdmin)[2].hasPin);
    // One reader lacks the role, one is inactive and one does not exist. Only the refusal is
    // checked here, not its code.
    for (const char* reader : {"operator", "retired-admin", "nobody"})
        EXPECT_FALSE(users.listUsersFor(reader).ok()) << reader;
}
