/*
 * Exercises a return type that holds either a value or an error, and the table that links error
 * codes to names and default messages. A local helper yields both outcomes, and the tests read
 * them back through ok(), the boolean conversion, error() and valueOr().
 */
#include "foundation/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace qv;

namespace {

Result<int> parsePositive(int value)
{
    // Zero is refused along with negative numbers. The rejected number goes into the details under
    // "value", where the first test finds -1 again.
    if (value <= 0)
        return Error::of(ErrorCode::INVALID_ARGUMENT, "value must be positive", {{"value", value}});
    return value;
}

} // namespace

TEST(Result, carries_a_value_or_an_error)
{
    auto good = parsePositive(3);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 3);

    auto bad = parsePositive(-1);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, ErrorCode::INVALID_ARGUMENT);
    EXPECT_EQ(bad.error().message, "value must be positive");
    EXPECT_EQ(bad.error().details.at("value"), -1);
    EXPECT_EQ(bad.valueOr(7), 7);
}

TEST(Result, holds_move_only_values)
{
    Result<std::unique_ptr<std::string>> result = std::make_unique<std::string>("court");
    ASSERT_TRUE(result);
    // value() is called on an rvalue because a unique_ptr can only be moved out, not copied.
    auto owned = std::move(result).value();
    EXPECT_EQ(*owned, "court");
}

TEST(Result, void_result_defaults_to_success)
{
    Result<void> done;
    EXPECT_TRUE(done.ok());
    // No message is given here, so the text expected below is the default belonging to the code.
    Result<void> failed = Error::of(ErrorCode::STALE_REVISION);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "The Event revision has changed.");
}

TEST(ErrorCode, names_round_trip_through_the_table)
{
    EXPECT_EQ(errorCodeName(ErrorCode::STORAGE_ALREADY_IN_USE), "STORAGE_ALREADY_IN_USE");
    EXPECT_EQ(errorCodeFromName("NOT_EVENT_CONTROLLER"), ErrorCode::NOT_EVENT_CONTROLLER);
    EXPECT_FALSE(errorCodeFromName("not_a_code").has_value());
    EXPECT_EQ(Error::of(ErrorCode::NOT_EVENT_CONTROLLER).describe(),
              "NOT_EVENT_CONTROLLER: Current Event control is required.");
}
