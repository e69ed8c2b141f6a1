/*
 * Follows an event payment from creation as UNPAID to confirmation as PAID, including a repeated
 * confirmation. Confirming returns a new Result, so each step works on the value of the one
 * before. The consistency check ties the status to the presence of a confirmation instant.
 */
#include "domain/EventPayment.h"

#include "RuleAssertions.h"
#include "foundation/SafeInteger.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::domain;
using qv::domain::testing::failsWith;
using qv::domain::testing::succeeded;

TEST(EventPayment, created_unpaid_then_confirmed_paid)
{
    auto payment = createPayment("e-1", "p-1", 1500);
    ASSERT_TRUE(succeeded(payment));
    EXPECT_EQ(payment->status, PaymentStatus::UNPAID);
    EXPECT_FALSE(payment->confirmedAt);
    EXPECT_TRUE(isPaymentConsistent(*payment));

    // Confirmation may also correct the amount: the 1500 asked at creation becomes the 1250
    // actually given here.
    auto paid = confirmPayment(*payment, 1250, 9000);
    ASSERT_TRUE(succeeded(paid));
    EXPECT_EQ(paid->amountMinor, 1250);
    EXPECT_EQ(paid->status, PaymentStatus::PAID);
    EXPECT_EQ(paid->confirmedAt, 9000);
    EXPECT_TRUE(isPaymentConsistent(*paid));

    // Confirming again keeps the amount unless a new one is given, and takes the new instant.
    auto again = confirmPayment(*paid, std::nullopt, 9500);
    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(again->amountMinor, 1250);
    EXPECT_EQ(again->confirmedAt, 9500);
}

TEST(EventPayment, amounts_must_be_safe_non_negative_cents)
{
    EXPECT_TRUE(succeeded(createPayment("e-1", "p-1", 0)));
    EXPECT_TRUE(
        failsWith(createPayment("e-1", "p-1", -1), "amountMinor must be a non-negative integer"));
    EXPECT_TRUE(failsWith(createPayment("e-1", "p-1", kMaxSafeInteger + 1),
                          "amountMinor must be a non-negative integer"));
    // The payment itself is valid, so the refusal concerns the new amount. Confirmation words it
    // differently from creation, so the two messages are not interchangeable.
    const EventPayment payment = *createPayment("e-1", "p-1", 1500);
    EXPECT_TRUE(failsWith(confirmPayment(payment, -5, 9000),
                          "Payment amount must use non-negative integer minor units."));
}

TEST(EventPayment, paid_exactly_when_confirmed)
{
    // The rule holds in both directions: PAID without an instant and UNPAID with one are both
    // inconsistent.
    EXPECT_FALSE(isPaymentConsistent({"e-1", "p-1", 100, PaymentStatus::PAID, std::nullopt}));
    EXPECT_FALSE(isPaymentConsistent({"e-1", "p-1", 100, PaymentStatus::UNPAID, 5}));
}
