/*
 * Checks an event's settings, applying the timer rules only when timer settings are present, and
 * supplies the display label of a mode.
 */
#include "EventConfiguration.h"

#include "domain/DomainRule.h"
#include "foundation/SafeInteger.h"

namespace qv::domain {

std::string_view eventModeLabel(EventMode mode)
{
    switch (mode) {
    case EventMode::TIMER_BASED:
        return "Timer-based";
    case EventMode::GAME_BASED:
        return "Game-based";
    }
    return {};
}

Result<TimerConfiguration> validateTimerConfiguration(const TimerConfiguration& configuration)
{
    const std::int64_t round = configuration.roundDurationSeconds;
    const std::int64_t lead = configuration.nextPickLeadTimeSeconds;
    if (round <= 0 || !isSafeInteger(round))
        return ruleError("round duration must be a positive integer");
    // No separate safe-integer test is needed, because round has already passed one and lead lies
    // between 0 and round. With a round of 600, leads from 0 to 599 pass.
    if (lead < 0 || lead >= round)
        return ruleError(
            "next-pick lead time must be a non-negative integer less than round duration");
    if (!isSafeNonNegative(configuration.changeoverDurationSeconds))
        return ruleError("changeover duration must be a non-negative integer");
    return configuration;
}

Result<EventConfiguration> validateEventConfiguration(const EventConfiguration& configuration)
{
    // Without a timer the configuration is game-based and has nothing to check, so it is returned
    // as it is.
    if (!configuration.timer)
        return configuration;
    auto timer = validateTimerConfiguration(*configuration.timer);
    if (!timer)
        return timer.error();
    return EventConfiguration::timerBased(*timer);
}

} // namespace qv::domain
