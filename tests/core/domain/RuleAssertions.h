#pragma once

#include "foundation/Result.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qv::domain::testing {

// Passes when `result` is a refused rule with exactly `message`: EXPECT_TRUE(failsWith(r, "..."))
template <typename T>
::testing::AssertionResult failsWith(const Result<T>& result, std::string_view message)
{
    if (result.ok())
        return ::testing::AssertionFailure() << "succeeded, expected \"" << message << "\"";
    const Error& error = result.error();
    if (error.code != ErrorCode::INVALID_RUNTIME_STATE || error.message != message)
        return ::testing::AssertionFailure()
               << "failed with " << error << ", expected \"" << message << "\"";
    return ::testing::AssertionSuccess();
}

// Passes when `result` succeeded; prints the error otherwise.
template <typename T>
::testing::AssertionResult succeeded(const Result<T>& result)
{
    if (!result.ok())
        return ::testing::AssertionFailure() << "failed with " << result.error();
    return ::testing::AssertionSuccess();
}

} // namespace qv::domain::testing
