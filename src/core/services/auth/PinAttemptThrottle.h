#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qv::services {

// Slows down guessing a user's PIN. The first five wrong PINs in a row cost nothing extra;
// after that each wrong PIN makes the user wait before the next attempt is even checked:
// 1 s, then 2 s, 4 s and so on, never more than 60 s. There is no permanent lockout (only an
// Admin can reset a PIN, so locking the last Admin out would be fatal), the wait is kept per
// user, and a correct PIN clears it. Kept in memory by the window, beside its sign-in session
// record, so it outlives the services a Reload rebuilds and dies with the window. Times are from
// a monotonic clock, in milliseconds.
class PinAttemptThrottle
{
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::int64_t kFirstDelayMs = 1000;
    static constexpr std::int64_t kMaxDelayMs = 60000;

    // How long the user must still wait before an attempt may be checked (0: it may now).
    [[nodiscard]] std::int64_t remainingWaitMs(std::string_view userId, std::int64_t nowMs) const;
    // A wrong PIN was checked for the user.
    void recordFailure(std::string_view userId, std::int64_t nowMs);
    // The right PIN was checked: the user starts afresh.
    void recordSuccess(std::string_view userId);

    // The wait that follows the given number of consecutive failures.
    [[nodiscard]] static std::int64_t delayAfter(int consecutiveFailures);

private:
    struct Attempts
    {
        int consecutiveFailures = 0;
        std::int64_t blockedUntilMs = 0;
    };
    std::map<std::string, Attempts, std::less<>> m_users;
};

} // namespace qv::services
