/*
 * Covers reading the owner organisation, renaming it and changing its default event fee. Both
 * updates check the value before they look at the actor, so a bad name or amount is reported even
 * for an unknown user. After the refusals the owner is read again to show that nothing changed.
 * The last test runs without an owner on record.
 */
#include "AdministrationFixture.h"
#include "foundation/SafeInteger.h"

#include <limits>

using namespace qv;
using test::failsWith;

namespace {

class OrganisationAdministration : public test::AdministrationTest
{};

TEST_F(OrganisationAdministration, renames_the_owner_with_the_name_trimmed)
{
    auto renamed = organisations.updateOwnerName("admin", "  Riverside Shuttlers ");
    QV_ASSERT_OK(renamed);
    EXPECT_EQ(renamed->name, "Riverside Shuttlers");

    auto owner = organisations.getOwnerOrganisation();
    QV_ASSERT_OK(owner);
    // Two layers are checked: the read succeeded, and an owner exists. An installation without an
    // owner gives a successful read with an empty value.
    ASSERT_TRUE(owner->has_value());
    EXPECT_EQ((*owner)->name, "Riverside Shuttlers");
    // A rename must leave the other fields of the organisation as they were.
    EXPECT_EQ((*owner)->sport, domain::Sport::BADMINTON);
}

TEST_F(OrganisationAdministration, refuses_renames_in_order_and_keeps_the_name)
{
    seedOtherOrganisation();
    // The rows follow the order of the checks: name, known user, active user, role, and last
    // whether the user belongs to this organisation. A no-break space with a tab counts as blank
    // too, although neither is an ordinary space.
    const struct
    {
        const char* actor;
        const char* name;
        ErrorCode code;
        const char* message;
    } rows[] = {
        // A blank name is refused before the actor is looked at.
        {"nobody", "   ", ErrorCode::INVALID_ORGANISATION_NAME, "Organisation name is required."},
        {"admin",
         "\u00a0\t",
         ErrorCode::INVALID_ORGANISATION_NAME,
         "Organisation name is required."},
        {"nobody", "New", ErrorCode::AUTHENTICATION_REQUIRED, "An authenticated User is required."},
        {"retired",
         "New",
         ErrorCode::USER_INACTIVE,
         "Inactive Users cannot perform application operations."},
        {"operator",
         "New",
         ErrorCode::UNAUTHORIZED,
         "The User is not authorized to perform this operation."},
        {"outsider", "New", ErrorCode::UNAUTHORIZED, "The User cannot manage this Organisation."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.actor);
        EXPECT_TRUE(
            failsWith(organisations.updateOwnerName(row.actor, row.name), row.code, row.message));
    }
    auto owner = organisations.getOwnerOrganisation();
    QV_ASSERT_OK(owner);
    EXPECT_EQ((*owner)->name, "Riverside Badminton");
}

TEST_F(OrganisationAdministration, default_fee_must_be_a_safe_non_negative_amount)
{
    // Zero is a valid amount and the lower edge of the range.
    QV_ASSERT_OK(organisations.updateDefaultEventFee("admin", 0));
    EXPECT_EQ(organisations.getOwnerOrganisation().value()->defaultEventFeeMinor, 0);

    // The largest storable amount is read back, so the club still opens afterwards.
    QV_ASSERT_OK(organisations.updateDefaultEventFee("admin", kMaxSafeInteger));
    EXPECT_EQ(organisations.getOwnerOrganisation().value()->defaultEventFeeMinor, kMaxSafeInteger);

    // The amounts lie just below the range, just above it and at the far negative end. The -1 is
    // spelled as a 64-bit value because all items of the list must have the same type.
    for (const std::int64_t amount :
         {std::int64_t{-1}, kMaxSafeInteger + 1, std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(amount);
        // Checked before the actor: an unknown actor still gets the fee's refusal.
        EXPECT_TRUE(failsWith(organisations.updateDefaultEventFee("nobody", amount),
                              ErrorCode::INVALID_EVENT_FEE,
                              "The default Event fee must be a non-negative amount."));
    }
    EXPECT_TRUE(failsWith(organisations.updateDefaultEventFee("operator", 500),
                          ErrorCode::UNAUTHORIZED,
                          "The User is not authorized to perform this operation."));
    // The last accepted amount is still stored, so none of the refused calls wrote anything.
    EXPECT_EQ(organisations.getOwnerOrganisation().value()->defaultEventFeeMinor, kMaxSafeInteger);
}

TEST(OrganisationAdministrationWithoutOwner, reports_the_missing_owner)
{
    test::ServiceTestEnvironment env;
    domain::Organisation club;
    club.id = "org-1";
    club.name = "Unowned";
    club.createdAt = env.clock.nowMs();
    // Saving through the repository stores the organisation without recording it as the owner,
    // which is the state this test needs.
    QV_ASSERT_OK(env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        return env.persistence.organisations.save(club, tx);
    }));
    // With a real admin in place, the refusals below cannot be about the user and must come from
    // the missing owner.
    env.seedUser("admin", domain::Role::ADMIN);
    services::OrganisationAdministration organisations{env.environment};

    auto owner = organisations.getOwnerOrganisation();
    QV_ASSERT_OK(owner);
    // Reading without an owner is not an error, but both updates are, and they answer NOT_FOUND.
    EXPECT_FALSE(owner->has_value());
    EXPECT_TRUE(failsWith(organisations.updateOwnerName("admin", "Mine"),
                          ErrorCode::NOT_FOUND,
                          "The owner Organisation was not found."));
    EXPECT_TRUE(failsWith(organisations.updateDefaultEventFee("admin", 100),
                          ErrorCode::NOT_FOUND,
                          "The owner Organisation was not found."));
}

} // namespace
