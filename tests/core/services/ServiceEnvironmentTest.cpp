/*
 * Checks that authorizeActor lets an active user through when the role grants the permission, and
 * otherwise returns an error whose code and message tell an unknown actor, an inactive one and a
 * missing permission apart.
 */
#include "services/ServiceEnvironment.h"

#include "support/ServiceTestEnvironment.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ServiceEnvironment, the_actor_must_exist_be_active_and_hold_the_permission)
{
    test::ServiceTestEnvironment env;
    env.seedOrganisation();
    env.seedUser("admin", domain::Role::ADMIN);
    env.seedUser("operator", domain::Role::OPERATOR);
    env.seedUser("retired", domain::Role::ADMIN, false);

    QV_EXPECT_OK(
        services::authorizeActor(env.environment, "admin", domain::Permission::MANAGE_USERS));
    QV_EXPECT_OK(
        services::authorizeActor(env.environment, "operator", domain::Permission::OPERATE_EVENT));
    // The operator passed with OPERATE_EVENT above, so its refusal here comes from the permission
    // alone. The retired user is refused for being inactive, whatever the role.
    const struct
    {
        const char* actor;
        domain::Permission permission;
        ErrorCode code;
        const char* message;
    } refusals[] = {
        {"nobody",
         domain::Permission::OPERATE_EVENT,
         ErrorCode::AUTHENTICATION_REQUIRED,
         "An authenticated User is required."},
        {"retired",
         domain::Permission::OPERATE_EVENT,
         ErrorCode::USER_INACTIVE,
         "Inactive Users cannot perform application operations."},
        {"operator",
         domain::Permission::MANAGE_ORGANISATION,
         ErrorCode::UNAUTHORIZED,
         "The User is not authorized to perform this operation."},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.actor);
        auto result = services::authorizeActor(env.environment, row.actor, row.permission);
        // Ends the test on an unexpected success, since there would be no error to read below.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, row.code);
        EXPECT_EQ(result.error().message, row.message);
    }
}
