/*
 * Turns a night's clock into the deadline to count to, the text to show and the moment that text
 * goes stale. The text and the tick both round the remaining milliseconds up to whole seconds; if
 * only one changed its rounding, a redraw timed by the tick would miss the change of text.
 */
#include "runtime/views/Countdown.h"

#include <algorithm>
#include <cstdio>

namespace qv::runtime {

std::optional<domain::Instant> countdownDeadline(const domain::RuntimeCheckpoint& runtime)
{
    switch (runtime.phase) {
    case domain::RuntimePhase::ROUND_PLAYING:
        return runtime.playingEndsAt;
    case domain::RuntimePhase::CHANGEOVER:
        return runtime.nextRoundStartsAt;
    case domain::RuntimePhase::READY:
    case domain::RuntimePhase::PAUSED:
    case domain::RuntimePhase::HOLD:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string countdownText(std::optional<domain::Instant> deadline, domain::Instant now)
{
    if (!deadline)
        return "--:--";
    // Deadlines and clocks are safe integers, so the difference cannot overflow.
    const std::int64_t remainingMs = std::max<std::int64_t>(0, *deadline - now);
    // Rounding up keeps 00:01 showing until the deadline itself: 1 ms and 1000 ms both give 1,
    // 1001 ms gives 2.
    const std::int64_t seconds = (remainingMs + 999) / 1000;
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%02lld:%02lld",
                  static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::optional<domain::Instant> nextCountdownTick(domain::Instant deadline, domain::Instant now)
{
    const std::int64_t remaining = deadline - now;
    if (remaining <= 0)
        return std::nullopt;
    // The text shows ceil(remaining / 1000); it changes when remaining reaches the next lower
    // whole second.
    const std::int64_t shownSeconds = (remaining + 999) / 1000;
    // With 2500 ms left the text shows 3 seconds, so the tick is deadline - 2000, 500 ms from now.
    // With exactly 2000 left it is deadline - 1000, so the tick is always later than now.
    return deadline - (shownSeconds - 1) * 1000;
}

} // namespace qv::runtime
