/*
 * Checks which permissions each role holds, how authorize turns them into a decision, and how
 * validateUser cleans and refuses input. The tests build users from one valid fixture and change
 * only what they examine. Authorization failures are told apart by error code, while validation
 * failures share one code and differ by message.
 */
#include "domain/User.h"

#include "RuleAssertions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;

namespace {

// Valid as it stands, with email and phone left unset, so a test that breaks one field sees only
// that field's refusal.
User user(Role role, bool active = true)
{
    User result;
    result.id = "u-1";
    result.organisationId = "org-1";
    result.firstName = "Ana";
    result.lastName = "Mar";
    result.role = role;
    result.active = active;
    result.createdAt = 1000;
    return result;
}

} // namespace

TEST(Permission, an_operator_runs_events_and_an_admin_holds_everything)
{
    // The iterators come from two separate calls, so permissionsOf must expose the same underlying
    // sequence each time.
    EXPECT_EQ(std::vector<Permission>(permissionsOf(Role::OPERATOR).begin(),
                                      permissionsOf(Role::OPERATOR).end()),
              std::vector<Permission>{Permission::OPERATE_EVENT});
    for (Permission permission : allEnumValues<Permission>()) {
        SCOPED_TRACE(enumName(permission));
        EXPECT_TRUE(roleHolds(Role::ADMIN, permission));
        // Comparing for equality checks both directions: the operator holds OPERATE_EVENT and is
        // denied the others. A permission added to the enum is covered without editing this loop.
        EXPECT_EQ(roleHolds(Role::OPERATOR, permission), permission == Permission::OPERATE_EVENT);
    }
}

TEST(Permission, authorize_refuses_inactive_users_before_checking_the_role)
{
    EXPECT_TRUE(authorize(user(Role::OPERATOR), Permission::OPERATE_EVENT).ok());
    EXPECT_TRUE(authorize(user(Role::ADMIN), Permission::MANAGE_USER_PINS).ok());

    auto denied = authorize(user(Role::OPERATOR), Permission::MANAGE_ORGANISATION);
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error().code, ErrorCode::UNAUTHORIZED);
    EXPECT_EQ(denied.error().message, "The User is not authorized to perform this operation.");

    // An active admin would hold this permission, so the inactive flag alone causes the refusal,
    // and the code is USER_INACTIVE instead of UNAUTHORIZED.
    auto inactive = authorize(user(Role::ADMIN, false), Permission::OPERATE_EVENT);
    ASSERT_FALSE(inactive);
    EXPECT_EQ(inactive.error().code, ErrorCode::USER_INACTIVE);
    EXPECT_EQ(inactive.error().message, "Inactive Users cannot perform application operations.");
}

TEST(User, names_are_trimmed_and_blank_contact_details_dropped)
{
    User input = user(Role::ADMIN);
    input.firstName = "  Ana ";
    input.email = "  ";
    // Only the outer spaces go; the one inside the number stays.
    input.phone = " 021 555 ";
    auto valid = validateUser(input);
    ASSERT_TRUE(valid.ok());
    EXPECT_EQ(valid->firstName, "Ana");
    EXPECT_FALSE(valid->email);
    EXPECT_EQ(valid->phone, "021 555");
    EXPECT_EQ(valid->displayName(), "Ana Mar");
}

TEST(User, refuses_blank_identifiers_and_names)
{
    struct Row
    {
        const char* name;
        void (*breakIt)(User&);
        const char* message;
    };
    const Row rows[] = {
        {"id", [](User& u) { u.id = " "; }, "User id must not be blank."},
        {"organisation",
         [](User& u) { u.organisationId = ""; },
         "Organisation id must not be blank."},
        {"first name", [](User& u) { u.firstName = "\t"; }, "User first name must not be blank."},
        {"last name", [](User& u) { u.lastName = ""; }, "User last name must not be blank."},
        {"created",
         [](User& u) { u.createdAt = -1; },
         "timestamp must be a finite, non-negative integer in milliseconds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        User input = user(Role::OPERATOR);
        row.breakIt(input);
        EXPECT_TRUE(failsWith(validateUser(input), row.message));
    }
}
