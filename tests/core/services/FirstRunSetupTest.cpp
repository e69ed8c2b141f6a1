/*
 * Tests the setup that stores the owner organisation together with its first admin and from then
 * on refuses to run again. The PIN hasher works through a crypto object that counts key
 * derivations, so a test can tell whether a request was turned down before any hashing. A
 * completed setup is noticed before the PIN is hashed and, if it completes in the meantime, after
 * it as well. Row counts in the database show that a refused setup leaves nothing half stored.
 */
#include "services/auth/FirstRunSetup.h"

#include "AuthFixture.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

using namespace qv;
using services::FirstRunSetup;
using services::SetupInput;

namespace {

// A complete input that setup accepts; tests change one part of it. The blanks around the name and
// first name are deliberate, since the success test expects both to be stored trimmed.
SetupInput validInput()
{
    SetupInput input;
    input.name = "  Riverside Badminton  ";
    input.sport = domain::Sport::TENNIS;
    input.defaultEventFeeMinor = 1250;
    input.admin.firstName = " Aroha ";
    input.admin.lastName = "Ngata";
    input.admin.email = "aroha@example.org";
    input.admin.gender = domain::Gender::FEMALE;
    input.admin.pin = "2468";
    return input;
}

// A fresh installation: no organisation at all.
struct FirstRunSetupTest : ::testing::Test
{
    // The members are built in this order and each needs the ones before it: the counting crypto
    // wraps the environment's crypto, the hasher uses the counting one, and setup uses the hasher.
    test::ServiceTestEnvironment env;
    test::CountingCrypto crypto{env.crypto};
    services::PinHasher hasher{crypto, test::kTestIterations};
    FirstRunSetup setup{env.environment, hasher};

    std::int64_t count(const std::string& table)
    {
        auto rows = env.executor.query("SELECT COUNT(*) FROM " + table);
        EXPECT_TRUE(rows.ok());
        // A value that is not an integer becomes -1, which COUNT(*) cannot yield, so the caller's
        // comparison then fails.
        return persistence::sqlite::integerOf(rows->front().at(0)).value_or(-1);
    }
};

} // namespace

TEST_F(FirstRunSetupTest, setup_stores_the_owner_organisation_and_its_first_admin)
{
    EXPECT_TRUE(*setup.isSetupRequired());
    // Before setup the owner is reported as SETUP_REQUIRED, which differs from the NOT_FOUND given
    // when an owner is recorded but its organisation is missing.
    EXPECT_EQ(setup.getOwnerOrganisation().error().code, ErrorCode::SETUP_REQUIRED);
    EXPECT_EQ(setup.getOwnerOrganisation().error().message,
              "An owner Organisation must be configured.");

    auto organisation = setup.setup(validInput());
    ASSERT_TRUE(organisation.ok()) << organisation.error();
    EXPECT_EQ(organisation->name, "Riverside Badminton");
    EXPECT_EQ(organisation->sport, domain::Sport::TENNIS);
    EXPECT_EQ(organisation->defaultEventFeeMinor, 1250);
    EXPECT_TRUE(organisation->active);
    EXPECT_EQ(organisation->createdAt, env.clock.nowMs());

    EXPECT_FALSE(*setup.isSetupRequired());
    auto owner = setup.getOwnerOrganisation();
    ASSERT_TRUE(owner.ok()) << owner.error();
    EXPECT_EQ(owner->id, organisation->id);
    EXPECT_EQ(owner->name, "Riverside Badminton");

    auto users = env.persistence.users.listByOrganisation(organisation->id);
    ASSERT_TRUE(users.ok());
    ASSERT_EQ(users->size(), 1u);
    const domain::User& admin = users->front();
    EXPECT_EQ(admin.firstName, "Aroha");
    EXPECT_EQ(admin.lastName, "Ngata");
    EXPECT_EQ(admin.email, "aroha@example.org");
    EXPECT_EQ(admin.phone, std::nullopt);
    EXPECT_EQ(admin.gender, domain::Gender::FEMALE);
    EXPECT_EQ(admin.role, domain::Role::ADMIN);
    EXPECT_TRUE(admin.active);

    auto verifier = env.persistence.pinCredentials.findByUserId(admin.id);
    // The order matters: has_value() is reached only when the lookup itself succeeded.
    ASSERT_TRUE(verifier.ok() && verifier->has_value());
    // The stored record is verified against the PIN, because its salt and hash differ from run to
    // run. The first star opens the result, the second the optional inside it.
    EXPECT_TRUE(hasher.verify("2468", **verifier));
}

TEST_F(FirstRunSetupTest, input_checks_run_in_order_before_anything_is_stored)
{
    // The first two rows carry several faults at once to fix the order of the checks: name, then
    // PIN, then fee. With a blank name, the PIN "12a4" and a fee of -1, only the name is reported.
    const struct
    {
        const char* label;
        std::function<void(SetupInput&)> change;
        ErrorCode code;
        const char* message;
    } cases[] = {
        {"blank name before a bad PIN and fee",
         [](SetupInput& in) {
             in.name = " \t ";
             in.admin.pin = "12a4";
             in.defaultEventFeeMinor = -1;
         },
         ErrorCode::INVALID_ORGANISATION_NAME,
         "Organisation name must not be blank."},
        {"bad PIN before a bad fee",
         [](SetupInput& in) {
             in.admin.pin = "123";
             in.defaultEventFeeMinor = -1;
         },
         ErrorCode::INVALID_PIN,
         "A PIN must contain exactly four decimal digits."},
        {"PIN with a leading blank",
         [](SetupInput& in) { in.admin.pin = " 123"; },
         ErrorCode::INVALID_PIN,
         "A PIN must contain exactly four decimal digits."},
        {"negative fee (an unparseable form amount)",
         [](SetupInput& in) { in.defaultEventFeeMinor = -1; },
         ErrorCode::INVALID_EVENT_FEE,
         "The default Event fee must be a non-negative amount."},
        {"fee beyond the safe integers",
         [](SetupInput& in) { in.defaultEventFeeMinor = kMaxSafeInteger + 1; },
         ErrorCode::INVALID_EVENT_FEE,
         "The default Event fee must be a non-negative amount."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        auto input = validInput();
        row.change(input);
        auto result = setup.setup(input);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, row.code);
        EXPECT_EQ(result.error().message, row.message);
    }
    // No row may reach the costly key derivation, so the input checks have to stay ahead of the
    // hashing.
    EXPECT_EQ(crypto.derivations, 0);
    EXPECT_EQ(count("organisations"), 0);
    EXPECT_EQ(count("users"), 0);
    EXPECT_TRUE(*setup.isSetupRequired());
}

TEST_F(FirstRunSetupTest, fees_from_nothing_to_the_largest_safe_amount_are_accepted)
{
    for (const std::optional<std::int64_t> fee : {std::optional<std::int64_t>(),
                                                  std::optional<std::int64_t>(0),
                                                  std::optional<std::int64_t>(kMaxSafeInteger)}) {
        // Setup succeeds only once per installation, so each fee needs an environment of its own.
        test::ServiceTestEnvironment fresh;
        FirstRunSetup freshSetup(fresh.environment, hasher);
        auto input = validInput();
        input.defaultEventFeeMinor = fee;
        auto organisation = freshSetup.setup(input);
        ASSERT_TRUE(organisation.ok()) << organisation.error();
        // An absent fee and a fee of 0 are different values, and each must be read back as it was
        // given.
        EXPECT_EQ(freshSetup.getOwnerOrganisation()->defaultEventFeeMinor, fee);
    }
}

TEST_F(FirstRunSetupTest, a_second_setup_is_refused_and_changes_nothing)
{
    QV_ASSERT_OK(setup.setup(validInput()));
    const auto owner = *setup.getOwnerOrganisation();
    // The first setup has already derived a key, so the later check compares with this count and
    // not with 0.
    const int derivations = crypto.derivations;

    auto second = validInput();
    second.name = "Another Club";
    auto result = setup.setup(second);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::SETUP_ALREADY_COMPLETED);
    EXPECT_EQ(result.error().message, "First-run setup has already been completed.");
    // An unchanged count shows that the second setup was refused before its PIN was hashed.
    EXPECT_EQ(crypto.derivations, derivations);
    EXPECT_EQ(count("organisations"), 1);
    EXPECT_EQ(count("users"), 1);
    EXPECT_EQ(*setup.getOwnerOrganisation(), owner);
}

TEST_F(FirstRunSetupTest, setup_finished_elsewhere_while_hashing_is_refused_inside_the_transaction)
{
    // Another window completes setup while this one is hashing the PIN.
    bool raced = false;
    // Runs in the middle of the outer setup's key derivation, after that setup has found no owner
    // and before it stores anything.
    crypto.duringDerivation = [&] {
        if (raced)
            return;
        // Must be set before the inner setup starts. That setup hashes its PIN through the same
        // crypto and so enters this hook again; without the flag it would recurse without end.
        raced = true;
        FirstRunSetup other(env.environment, hasher);
        auto input = validInput();
        input.name = "Other Window Club";
        ASSERT_TRUE(other.setup(input).ok());
    };
    // The first look finds no owner, then the inner setup completes during the hash. Only a second
    // look afterwards can refuse this call; without it there could be two organisations.
    auto result = setup.setup(validInput());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::SETUP_ALREADY_COMPLETED);
    EXPECT_EQ(count("organisations"), 1);
    EXPECT_EQ(setup.getOwnerOrganisation()->name, "Other Window Club");
}

TEST_F(FirstRunSetupTest, a_blank_admin_name_fails_in_the_store_and_leaves_nothing)
{
    auto input = validInput();
    // The checks that setup makes on its input do not cover the admin's names, so this fault
    // surfaces only when the user is saved, as a PERSISTENCE_ERROR.
    input.admin.lastName = "   ";
    auto result = setup.setup(input);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::PERSISTENCE_ERROR);
    EXPECT_EQ(result.error().message, "User last name must not be blank.");
    // The organisation and its admin are stored together or not at all, so setup is still required
    // and can be tried again.
    EXPECT_EQ(count("organisations"), 0);
    EXPECT_TRUE(*setup.isSetupRequired());
}

TEST_F(FirstRunSetupTest, an_owner_record_naming_a_missing_organisation_is_not_found)
{
    env.sql("PRAGMA foreign_keys = OFF;"
            "INSERT INTO application_settings (id, owner_organisation_id) VALUES (1, 'gone');"
            "PRAGMA foreign_keys = ON;");
    auto owner = setup.getOwnerOrganisation();
    ASSERT_FALSE(owner.ok());
    EXPECT_EQ(owner.error().code, ErrorCode::NOT_FOUND);
    EXPECT_EQ(owner.error().message, "The configured owner Organisation was not found.");
}
