/*
 * Moves the night's clock from one state to the next as pure calculations on a runtime checkpoint.
 * Each transition takes the current checkpoint and an instant, refuses phases it does not apply
 * to, and returns either a modified copy through `changed` or the same data through `unchanged`;
 * storing it is up to the caller. Deadlines are built from seconds by deadlineAfter and
 * deadlineBefore, which refuse results outside the valid instant range. A night begins with
 * initialRuntime, and startRound then sets a fresh schedule for each round, which resumeRuntime
 * may later shift.
 */
#include "TimerRuntime.h"

#include "foundation/SafeInteger.h"

#include <optional>

namespace qv::runtime {
namespace {

using domain::ruleError;
using domain::RuntimeCheckpoint;
using domain::RuntimePhase;

Error invalidDeadline()
{
    return ruleError(std::string(kInvalidDeadlineMessage));
}

// Names the phase and field in the message, for example "timer runtime is missing CHANGEOVER
// nextRoundStartsAt".
Error missing(RuntimePhase phase, std::string_view field)
{
    return ruleError("timer runtime is missing " + std::string(domain::enumName(phase)) + " "
                     + std::string(field));
}

Result<std::int64_t> secondsInMs(std::int64_t seconds)
{
    // Negative seconds are refused, so a lead or duration cannot reverse the direction of the
    // deadline built from it. It also means that the result can be negated without overflow in
    // deadlineBefore.
    if (!isSafeNonNegative(seconds))
        return invalidDeadline();
    auto ms = checkedMultiply(seconds, 1000);
    if (!ms)
        return invalidDeadline();
    return *ms;
}

// The runtime as a transition at `now` leaves it: one revision on, updated now.
Result<RuntimeTransition> changed(RuntimeCheckpoint runtime, Instant now)
{
    // Checks the instant on behalf of the transitions, several of which have already put `now`
    // into the copy. That is harmless, since the copy is dropped on an error.
    if (auto valid = domain::requireInstant(now); !valid)
        return valid.error();
    // Starts from the revision in the copy, so a transition that builds a new checkpoint must
    // carry the old revision over first. Revision 7 becomes 8.
    auto revision = checkedAdd(runtime.revision, 1);
    if (!revision || *revision < 0)
        return ruleError("timer runtime revision must be a non-negative integer");
    runtime.revision = *revision;
    runtime.updatedAt = now;
    return RuntimeTransition{std::move(runtime), true};
}

// Keeps revision and update time as they were, so a repeated command can be told from a real
// change by the flag.
RuntimeTransition unchanged(const RuntimeCheckpoint& runtime)
{
    return RuntimeTransition{runtime, false};
}

// Moves a deadline that was still ahead at the pause by the time the night stood still.
Result<std::optional<Instant>>
shifted(std::optional<Instant> deadline, Instant pausedAt, Instant by)
{
    // A deadline equal to the pause instant counts as already reached and stays, as does one that
    // was never set.
    if (!deadline || *deadline <= pausedAt)
        return deadline;
    auto moved = checkedAdd(*deadline, by);
    if (!moved || !domain::isValidInstant(*moved))
        return invalidDeadline();
    return std::optional<Instant>(*moved);
}

} // namespace

Result<Instant> deadlineAfter(Instant from, std::int64_t seconds)
{
    auto ms = secondsInMs(seconds);
    if (!ms)
        return ms;
    auto at = checkedAdd(from, *ms);
    if (!at || !domain::isValidInstant(*at))
        return invalidDeadline();
    return *at;
}

Result<Instant> deadlineBefore(Instant from, std::int64_t seconds)
{
    auto ms = secondsInMs(seconds);
    if (!ms)
        return ms;
    // Subtracting may fall below zero, for example 60 seconds before instant 30000 gives -30000,
    // which the instant check refuses.
    auto at = checkedAdd(from, -*ms);
    if (!at || !domain::isValidInstant(*at))
        return invalidDeadline();
    return *at;
}

Result<RoundSchedule> roundSchedule(Instant start, const domain::TimerConfiguration& configuration)
{
    // The configuration is checked before any arithmetic, so its own rule message is returned
    // instead of the general deadline message.
    if (auto valid = domain::validateTimerConfiguration(configuration); !valid)
        return valid.error();
    if (!domain::isValidInstant(start))
        return invalidDeadline();
    auto playingEndsAt = deadlineAfter(start, configuration.roundDurationSeconds);
    if (!playingEndsAt)
        return playingEndsAt.error();
    // Both later deadlines are measured from the end of play, not from the start. With a start at
    // 0, 900 seconds of play, a pick lead of 120 and a changeover of 60, play ends at 900000, the
    // pick falls at 780000 and the next round is due at 960000.
    auto nextPickAt = deadlineBefore(*playingEndsAt, configuration.nextPickLeadTimeSeconds);
    if (!nextPickAt)
        return nextPickAt.error();
    auto nextRoundStartsAt = deadlineAfter(*playingEndsAt, configuration.changeoverDurationSeconds);
    if (!nextRoundStartsAt)
        return nextRoundStartsAt.error();
    return RoundSchedule{start, *nextPickAt, *playingEndsAt, *nextRoundStartsAt};
}

std::string nextPickGenerationKey(std::string_view eventId, std::int64_t roundNumber)
{
    // The round number is that of the round being played, not of the one being picked: event "e1"
    // in round 3 gives "e1:3:next-pick". Completeness data is matched against this key, so its
    // form must stay stable for a stored night.
    return std::string(eventId) + ":" + std::to_string(roundNumber) + ":next-pick";
}

Result<RuntimeCheckpoint> initialRuntime(std::string eventId, std::int64_t revision, Instant now)
{
    if (!isSafeNonNegative(revision))
        return ruleError("timer runtime revision must be a non-negative integer");
    RuntimeCheckpoint runtime;
    runtime.eventId = std::move(eventId);
    runtime.phase = RuntimePhase::READY;
    runtime.roundNumber = 0;
    runtime.revision = revision;
    runtime.updatedAt = now;
    // The finished checkpoint goes through the same check as a stored one, so a refused value
    // fails here and not on a later read.
    return domain::checkStoredRuntimeCheckpoint(runtime);
}

Result<RuntimeTransition> startRound(const RuntimeCheckpoint& runtime,
                                     const domain::TimerConfiguration& configuration,
                                     RoundStartTiming timing,
                                     std::int64_t lockLeadSeconds,
                                     Instant now)
{
    // READY has no due time to respect. A changeover must know when the next round is due even for
    // an Early start, which skips the comparison but not the check for the field.
    if (runtime.phase == RuntimePhase::CHANGEOVER) {
        if (!runtime.nextRoundStartsAt)
            return missing(RuntimePhase::CHANGEOVER, "nextRoundStartsAt");
        if (timing == RoundStartTiming::WhenDue && now < *runtime.nextRoundStartsAt)
            return ruleError("next round cannot start before it is due");
    } else if (runtime.phase != RuntimePhase::READY) {
        return ruleError("cannot start a round from "
                         + std::string(domain::enumName(runtime.phase)));
    }
    // Counted from the actual start and not from the planned one, so a round that begins late
    // still gets its full playing time.
    auto schedule = roundSchedule(now, configuration);
    if (!schedule)
        return schedule.error();
    auto roundNumber = checkedAdd(runtime.roundNumber, 1);
    if (!roundNumber)
        return ruleError("timer runtime round number must be a non-negative integer");

    // Built from an empty checkpoint instead of a copy, so that nothing of the previous round
    // survives. A field that must outlast a round has to be carried over here by name, as the
    // event id and revision are.
    RuntimeCheckpoint next;
    next.eventId = runtime.eventId;
    next.phase = RuntimePhase::ROUND_PLAYING;
    next.roundNumber = *roundNumber;
    next.roundStartedAt = schedule->roundStartedAt;
    next.nextPickAt = schedule->nextPickAt;
    next.playingEndsAt = schedule->playingEndsAt;
    next.nextRoundStartsAt = schedule->nextRoundStartsAt;
    next.nextPickGenerationKey = nextPickGenerationKey(runtime.eventId, *roundNumber);
    next.revision = runtime.revision;
    // Zero means no lock point, which leaves nextRoundLockAt empty; isPastLockPoint then falls
    // back on the end of play. A negative lead is refused by deadlineBefore.
    if (lockLeadSeconds != 0) {
        auto lockAt = deadlineBefore(schedule->playingEndsAt, lockLeadSeconds);
        if (!lockAt)
            return lockAt.error();
        next.nextRoundLockAt = *lockAt;
    }
    return changed(std::move(next), now);
}

Result<RuntimeTransition>
holdRuntime(const RuntimeCheckpoint& runtime, domain::HoldReason reason, Instant now)
{
    // Repeating the same reason changes nothing, while a different reason replaces the current one
    // and counts as a change.
    if (runtime.phase == RuntimePhase::HOLD && runtime.holdReason == reason)
        return unchanged(runtime);
    RuntimeCheckpoint next = runtime;
    next.phase = RuntimePhase::HOLD;
    next.holdReason = reason;
    // Pause data is cleared because a hold may be entered from a pause. The deadlines stay as
    // stored, and resumeRuntime will no longer accept this checkpoint.
    next.pausedAt.reset();
    next.pausedFromPhase.reset();
    return changed(std::move(next), now);
}

Result<RuntimeTransition> pauseRuntime(const RuntimeCheckpoint& runtime, Instant now)
{
    if (runtime.phase == RuntimePhase::PAUSED)
        return unchanged(runtime);
    if (runtime.phase == RuntimePhase::HOLD)
        return ruleError("cannot pause a held timer runtime");
    RuntimeCheckpoint next = runtime;
    // The phase has to be remembered before it is overwritten, since resumeRuntime returns to it.
    next.pausedFromPhase = runtime.phase;
    next.phase = RuntimePhase::PAUSED;
    next.pausedAt = now;
    return changed(std::move(next), now);
}

Result<RuntimeTransition> resumeRuntime(const RuntimeCheckpoint& runtime, Instant now)
{
    if (runtime.phase != RuntimePhase::PAUSED || !runtime.pausedAt || !runtime.pausedFromPhase)
        return ruleError("only a paused timer runtime can resume");
    // `now` is checked before it is used in the subtraction below, not just at the end in
    // `changed`.
    if (auto valid = domain::requireInstant(now); !valid)
        return valid.error();
    const Instant pausedAt = *runtime.pausedAt;
    const Instant stood = now - pausedAt;
    if (stood < 0)
        return ruleError("timer runtime cannot resume before it was paused");

    RuntimeCheckpoint next = runtime;
    // Paused at 10000 and resumed at 25000, the clock stood for 15000: an end of play at 40000
    // moves to 55000, while a pick due at 8000 stays. All four use the same shift, so deadlines
    // still ahead keep their distances.
    for (std::optional<Instant>* deadline :
         {&next.nextPickAt, &next.playingEndsAt, &next.nextRoundStartsAt, &next.nextRoundLockAt}) {
        auto moved = shifted(*deadline, pausedAt, stood);
        if (!moved)
            return moved.error();
        *deadline = *moved;
    }
    next.phase = *runtime.pausedFromPhase;
    next.pausedAt.reset();
    next.pausedFromPhase.reset();
    return changed(std::move(next), now);
}

Result<RuntimeTransition>
holdAutomaticStart(const RuntimeCheckpoint& runtime, bool paused, Instant now)
{
    if (runtime.phase != RuntimePhase::CHANGEOVER)
        return ruleError("auto-start can only be paused during changeover");
    // Asking for the state already in force is accepted as unchanged, so a repeated click does not
    // raise the revision.
    if (runtime.autoStartPaused == paused)
        return unchanged(runtime);
    RuntimeCheckpoint next = runtime;
    next.autoStartPaused = paused;
    return changed(std::move(next), now);
}

Result<RuntimeTransition> lockNextRound(const RuntimeCheckpoint& runtime, Instant now)
{
    // Tested before the already-locked case, so an open editing session gets a refusal even when
    // the round is locked.
    if (runtime.proposalEditing)
        return ruleError("proposal editing suspends upcoming round locking");
    if (runtime.phase != RuntimePhase::ROUND_PLAYING || !runtime.nextRoundLockAt)
        return ruleError("upcoming round can only lock during active play");
    if (runtime.nextRoundLockedAt)
        return unchanged(runtime);
    // The lock may be late but not early: due at 800000, it is refused at 799999 and accepted from
    // 800000 on.
    if (now < *runtime.nextRoundLockAt)
        return ruleError("upcoming round lock is not due");
    RuntimeCheckpoint next = runtime;
    // Records when the lock really happened, not when it was due. Once set, nextDeadline stops
    // returning the lock point and moves on to the end of play.
    next.nextRoundLockedAt = now;
    return changed(std::move(next), now);
}

} // namespace qv::runtime
