#pragma once

#include "domain/EnumText.h"
#include "foundation/Result.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv::domain {

enum class EventMode
{
    TIMER_BASED,
    GAME_BASED
};

template <>
struct EnumNames<EventMode>
{
    static constexpr std::array values{
        std::pair{EventMode::TIMER_BASED, std::string_view{"TIMER_BASED"}},
        std::pair{EventMode::GAME_BASED, std::string_view{"GAME_BASED"}},
    };
};

// "Timer-based" or "Game-based".
std::string_view eventModeLabel(EventMode mode);

// The settings of a night played in timed rounds. Durations are whole seconds.
struct TimerConfiguration
{
    std::int64_t roundDurationSeconds = 0;
    // How long before the end of play the next round is generated.
    std::int64_t nextPickLeadTimeSeconds = 0;
    std::int64_t changeoverDurationSeconds = 0;
    // Generate the next round automatically during play.
    bool autoPick = false;
    // Start the next round automatically when the changeover ends.
    bool autoStart = false;

    friend bool operator==(const TimerConfiguration&, const TimerConfiguration&) = default;
};

// A game-based configuration holds nothing but its mode; a timer-based one holds the timer
// settings. The mode is derived from the shape, so the two can never disagree.
struct EventConfiguration
{
    std::optional<TimerConfiguration> timer;

    static EventConfiguration gameBased() { return {}; }
    static EventConfiguration timerBased(TimerConfiguration configuration)
    {
        return {configuration};
    }

    [[nodiscard]] EventMode mode() const
    {
        return timer ? EventMode::TIMER_BASED : EventMode::GAME_BASED;
    }

    friend bool operator==(const EventConfiguration&, const EventConfiguration&) = default;
};

// Checks, in this order: a positive round duration, a next-pick lead of at least 0 and below
// the round duration, a changeover of at least 0. Every value must also be a safe integer.
Result<TimerConfiguration> validateTimerConfiguration(const TimerConfiguration& configuration);
Result<EventConfiguration> validateEventConfiguration(const EventConfiguration& configuration);

} // namespace qv::domain
