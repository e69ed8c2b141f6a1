/*
 * Signs users in by PIN against a real store and checks both the answer and how much work it took.
 * The crypto wrapper counts key derivations, which tells a PIN that was really checked from one
 * turned away earlier. Time comes from the environment's clock and moves only when a test advances
 * it, so the growing waits after wrong PINs are checked to the millisecond. Each test gets a new
 * fixture and a new throttle, so failures do not carry over.
 */
#include "services/auth/Authentication.h"

#include "AuthFixture.h"

#include <gtest/gtest.h>

using namespace qv;
using domain::Role;

namespace {

struct AuthenticationTest : ::testing::Test
{
    AuthenticationTest()
    {
        // The three users cover the cases that matter: an active user with a PIN, an inactive one
        // whose PIN is right, and an active one with no verifier stored.
        fixture.seedUserWithPin("ada", Role::OPERATOR, "1234");
        fixture.seedUserWithPin("retired", Role::ADMIN, "1234", false);
        fixture.env.seedUser("no-pin", Role::ADMIN);
    }

    test::AuthFixture fixture;
    services::Authentication authentication{fixture.env.environment, fixture.hasher};

    void
    expectFailure(const Result<domain::User>& result, ErrorCode code, const std::string& message)
    {
        // Leaves this helper when the result is a success, since there is then no error to read;
        // the calling test carries on.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, code);
        EXPECT_EQ(result.error().message, message);
    }
    void expectInvalidPin(const Result<domain::User>& result)
    {
        expectFailure(result, ErrorCode::INVALID_PIN, "The supplied PIN is invalid.");
    }
    // Five wrong PINs for ada, all at the clock's current time.
    void failFiveTimes()
    {
        for (int attempt = 0; attempt < 5; ++attempt)
            expectInvalidPin(authentication.authenticate("ada", "0000"));
    }
};

} // namespace

TEST_F(AuthenticationTest, the_checks_and_their_answers)
{
    const std::string invalid = "The supplied PIN is invalid.";
    const std::string inactive = "Inactive Users cannot authenticate.";
    const struct
    {
        const char* label;
        const char* userId;
        std::string pin;
        ErrorCode code;
        std::string message;
        bool derives; // whether the PIN was checked against a key
    } cases[] = {
        // clang-format off
        {"letter in the PIN",   "ada",     "12a4",  ErrorCode::INVALID_PIN,   invalid,  false},
        {"three digits",        "ada",     "123",   ErrorCode::INVALID_PIN,   invalid,  false},
        {"five digits",         "ada",     "12345", ErrorCode::INVALID_PIN,   invalid,  false},
        {"leading blank",       "ada",     " 1234", ErrorCode::INVALID_PIN,   invalid,  false},
        {"Arabic-Indic digits", "ada",     "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", ErrorCode::INVALID_PIN, invalid, false},
        {"unknown user",        "nobody",  "1234",  ErrorCode::INVALID_PIN,   invalid,  false},
        {"user without a PIN",  "no-pin",  "1234",  ErrorCode::INVALID_PIN,   invalid,  false},
        {"inactive, right PIN", "retired", "1234",  ErrorCode::USER_INACTIVE, inactive, false},
        {"inactive, wrong PIN", "retired", "9999",  ErrorCode::USER_INACTIVE, inactive, false},
        {"wrong PIN",           "ada",     "4321",  ErrorCode::INVALID_PIN,   invalid,  true},
        // clang-format on
    };
    // Only the last row checks a PIN, so ada gathers one counted failure here. That is below the
    // five that start a wait, and the right PIN after the loop is still accepted.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        // The counter also includes the hashing done while seeding, so each row looks at the
        // difference.
        const int before = fixture.crypto.derivations;
        expectFailure(authentication.authenticate(row.userId, row.pin), row.code, row.message);
        EXPECT_EQ(fixture.crypto.derivations - before, row.derives ? 1 : 0);
    }

    auto signedIn = authentication.authenticate("ada", "1234");
    ASSERT_TRUE(signedIn.ok()) << signedIn.error();
    EXPECT_EQ(signedIn->id, "ada");
    EXPECT_EQ(signedIn->role, Role::OPERATOR);
}

TEST_F(AuthenticationTest, malformed_pins_are_refused_before_any_user_is_read)
{
    // With the table renamed, a read of the users fails. The malformed PIN still gets its usual
    // answer, which shows that it was refused before the store was asked.
    fixture.env.sql("ALTER TABLE users RENAME TO users_elsewhere;");
    expectInvalidPin(authentication.authenticate("ada", "12a4"));
    // A well-formed PIN does reach the store, which now fails.
    auto result = authentication.authenticate("ada", "1234");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::PERSISTENCE_ERROR);
}

TEST_F(AuthenticationTest, after_five_wrong_pins_each_attempt_waits_longer)
{
    failFiveTimes();
    // Taken after the five failures, so that an unchanged count proves the sixth attempt derived
    // no key.
    const int derivationsAfterFive = fixture.crypto.derivations;

    // Attempt 6, even with the right PIN, is refused without the PIN being checked.
    expectInvalidPin(authentication.authenticate("ada", "1234"));
    EXPECT_EQ(fixture.crypto.derivations, derivationsAfterFive);

    // The waits double: 1 s after the fifth failure, then 2 s, 4 s, ...
    for (const std::int64_t waitMs : {1000, 2000, 4000, 8000}) {
        SCOPED_TRACE(waitMs);
        // One millisecond early, the attempt is refused and must not count as a failure. If it
        // did, the wait would grow and the attempt one millisecond later would derive no key.
        fixture.env.clock.advanceMs(waitMs - 1);
        expectInvalidPin(authentication.authenticate("ada", "0000"));
        const int before = fixture.crypto.derivations;
        fixture.env.clock.advanceMs(1);
        expectInvalidPin(authentication.authenticate("ada", "0000"));
        EXPECT_EQ(fixture.crypto.derivations, before + 1);
    }
    // The loop adds failures six to nine, whose waits are 2, 4, 8 and 16 s. No time has passed
    // since the ninth, so all 16 s remain.
    EXPECT_EQ(authentication.throttle().remainingWaitMs("ada", fixture.env.clock.nowMs()), 16000);
}

TEST_F(AuthenticationTest, the_wait_is_capped_at_a_minute_and_never_locks_for_good)
{
    EXPECT_EQ(services::PinAttemptThrottle::delayAfter(4), 0);
    EXPECT_EQ(services::PinAttemptThrottle::delayAfter(5), 1000);
    // Doubling from 1000 at five failures gives 64000 at eleven, the first value above the cap. A
    // million failures must give the cap too, without the doubling overflowing.
    EXPECT_EQ(services::PinAttemptThrottle::delayAfter(11), 60000);
    EXPECT_EQ(services::PinAttemptThrottle::delayAfter(1000000), 60000);

    // Each round moves on by the longest possible wait, so all forty PINs are really checked, and
    // the right one is accepted straight after.
    for (int attempt = 0; attempt < 40; ++attempt) {
        expectInvalidPin(authentication.authenticate("ada", "0000"));
        fixture.env.clock.advanceMs(60000);
    }
    QV_EXPECT_OK(authentication.authenticate("ada", "1234"));
}

TEST_F(AuthenticationTest, the_wait_is_per_user_and_a_right_pin_clears_it)
{
    fixture.seedUserWithPin("grace", Role::ADMIN, "5678");
    failFiveTimes();
    // The clock has not moved, so ada is still held back while grace signs in.
    QV_EXPECT_OK(authentication.authenticate("grace", "5678"));

    fixture.env.clock.advanceMs(1000);
    QV_ASSERT_OK(authentication.authenticate("ada", "1234"));
    EXPECT_EQ(authentication.throttle().remainingWaitMs("ada", fixture.env.clock.nowMs()), 0);

    // Counting starts afresh: four more wrong PINs cost nothing, the fifth starts a 1 s wait.
    for (int attempt = 0; attempt < 4; ++attempt)
        expectInvalidPin(authentication.authenticate("ada", "0000"));
    EXPECT_EQ(authentication.throttle().remainingWaitMs("ada", fixture.env.clock.nowMs()), 0);
    expectInvalidPin(authentication.authenticate("ada", "0000"));
    EXPECT_EQ(authentication.throttle().remainingWaitMs("ada", fixture.env.clock.nowMs()), 1000);
}

TEST_F(AuthenticationTest, failures_that_check_no_pin_do_not_count)
{
    // Ten malformed PINs are twice the number that would start a wait, yet ada can sign in at once
    // with the clock standing still.
    for (int attempt = 0; attempt < 10; ++attempt) {
        expectInvalidPin(authentication.authenticate("ada", "12a4"));
        expectInvalidPin(authentication.authenticate("no-pin", "0000"));
    }
    QV_EXPECT_OK(authentication.authenticate("ada", "1234"));
}
