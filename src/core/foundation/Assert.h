#pragma once

#include <source_location>

namespace qv {

// Reports a broken invariant and aborts. Bugs are not results: expected failures are Errors.
[[noreturn]] void assertionFailed(const char* expression,
                                  const char* message,
                                  std::source_location location = std::source_location::current());

} // namespace qv

// Always checked, also in release builds: a club night must stop loudly rather than continue
// on corrupted state.
#define QV_ASSERT(expression)                                                                      \
    ((expression) ? static_cast<void>(0) : ::qv::assertionFailed(#expression, nullptr))
#define QV_ASSERT_MSG(expression, message)                                                         \
    ((expression) ? static_cast<void>(0) : ::qv::assertionFailed(#expression, message))
