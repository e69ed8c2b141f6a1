#pragma once

#include "domain/EventConfiguration.h"
#include "domain/RuntimeCheckpoint.h"
#include "foundation/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::runtime {

using domain::Instant;

// Every derived deadline that leaves the safe integer range is refused with this message, so a
// night never stores a clock its own reader would refuse.
inline constexpr std::string_view kInvalidDeadlineMessage = "The next-round deadline is invalid.";

// `from` plus a whole number of seconds, or kInvalidDeadlineMessage when the instant is not a
// safe, non-negative integer.
Result<Instant> deadlineAfter(Instant from, std::int64_t seconds);
// `from` less a whole number of seconds, with the same check.
Result<Instant> deadlineBefore(Instant from, std::int64_t seconds);

// When a round started at `roundStartedAt` is generated, ends and hands over to the next.
struct RoundSchedule
{
    Instant roundStartedAt = 0;
    Instant nextPickAt = 0;
    Instant playingEndsAt = 0;
    Instant nextRoundStartsAt = 0;

    friend bool operator==(const RoundSchedule&, const RoundSchedule&) = default;
};

// The schedule of a round started at `start`: play ends after the round duration, the next
// round is generated the next-pick lead before that and is due one changeover after it.
Result<RoundSchedule> roundSchedule(Instant start, const domain::TimerConfiguration& configuration);

// "{eventId}:{roundNumber}:next-pick": the key of the next round's generation.
std::string nextPickGenerationKey(std::string_view eventId, std::int64_t roundNumber);

// The outcome of a transition. An unchanged runtime is returned as given; a changed one has
// its revision one above the given one and was updated at the transition's instant. The
// command that stores it then sets the revision to the event's new revision.
struct RuntimeTransition
{
    domain::RuntimeCheckpoint runtime;
    bool changed = false;
};

// A new night's clock: READY before round 1, at `revision`.
Result<domain::RuntimeCheckpoint>
initialRuntime(std::string eventId, std::int64_t revision, Instant now);

// Whether a round may start before the changeover is over.
enum class RoundStartTiming
{
    WhenDue,
    Early
};

// Starts the next round from READY or CHANGEOVER: ROUND_PLAYING, round number one higher, the
// schedule from `now`, a lock point `lockLeadSeconds` before the end of play when the lead is
// above 0, and the new round's generation key. Everything about the previous round (its pick,
// lock, completeness, editing session), any hold, pause or automatic-start hold is dropped.
Result<RuntimeTransition> startRound(const domain::RuntimeCheckpoint& runtime,
                                     const domain::TimerConfiguration& configuration,
                                     RoundStartTiming timing,
                                     std::int64_t lockLeadSeconds,
                                     Instant now);

// Holds the clock until an operator acts. A held runtime never carries pause data.
Result<RuntimeTransition>
holdRuntime(const domain::RuntimeCheckpoint& runtime, domain::HoldReason reason, Instant now);

// Stops the clock; pausing a paused clock changes nothing.
Result<RuntimeTransition> pauseRuntime(const domain::RuntimeCheckpoint& runtime, Instant now);

// Restarts the clock where it stopped: every deadline still ahead at the pause moves later by
// the time the night stood still. The round's start, pick and lock instants stay.
Result<RuntimeTransition> resumeRuntime(const domain::RuntimeCheckpoint& runtime, Instant now);

// The operator holds (true) or releases (false) the automatic start during a changeover.
Result<RuntimeTransition>
holdAutomaticStart(const domain::RuntimeCheckpoint& runtime, bool paused, Instant now);

// Fixes the upcoming round at the lock point.
Result<RuntimeTransition> lockNextRound(const domain::RuntimeCheckpoint& runtime, Instant now);

} // namespace qv::runtime
