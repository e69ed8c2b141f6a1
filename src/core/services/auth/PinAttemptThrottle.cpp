/*
 * Keeps a map entry for each user with a current run of wrong PINs, holding the count and the time
 * the wait ends; callers pass the clock reading in, so one object must be given times from one
 * clock.
 */
#include "services/auth/PinAttemptThrottle.h"

#include <algorithm>

namespace qv::services {

std::int64_t PinAttemptThrottle::delayAfter(int consecutiveFailures)
{
    if (consecutiveFailures < kFreeFailures)
        return 0;
    // Five failures give 1000, six 2000, ten 32000; eleven reach 64000, which is cut to 60000. The
    // loop stops there, so the doubling cannot overflow.
    std::int64_t delay = kFirstDelayMs;
    for (int doubling = kFreeFailures; doubling < consecutiveFailures && delay < kMaxDelayMs;
         ++doubling)
        delay *= 2;
    return std::min(delay, kMaxDelayMs);
}

std::int64_t PinAttemptThrottle::remainingWaitMs(std::string_view userId, std::int64_t nowMs) const
{
    const auto found = m_users.find(userId);
    if (found == m_users.end())
        return 0;
    return std::max<std::int64_t>(0, found->second.blockedUntilMs - nowMs);
}

void PinAttemptThrottle::recordFailure(std::string_view userId, std::int64_t nowMs)
{
    auto found = m_users.find(userId);
    if (found == m_users.end())
        found = m_users.emplace(std::string(userId), Attempts{}).first;
    Attempts& attempts = found->second;
    // Counting stops at 69, long after the delay has reached its maximum.
    if (attempts.consecutiveFailures < kFreeFailures + 64)
        ++attempts.consecutiveFailures;
    attempts.blockedUntilMs = nowMs + delayAfter(attempts.consecutiveFailures);
}

void PinAttemptThrottle::recordSuccess(std::string_view userId)
{
    const auto found = m_users.find(userId);
    if (found != m_users.end())
        m_users.erase(found);
}

} // namespace qv::services
