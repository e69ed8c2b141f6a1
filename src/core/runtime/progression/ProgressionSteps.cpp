/*
 * Answers the progression steps' questions about a night's configuration and clock, and builds the
 * JSON context of their decision records. rereadUnchanged stands between deciding and storing: a
 * step decides on a state read earlier, calls it inside its transaction and goes on only when it
 * gets a clock back.
 */
#include "runtime/progression/ProgressionSteps.h"

#include "runtime/RuntimePredicates.h"

namespace qv::runtime::steps {

using domain::RuntimePhase;

bool autoPickOn(const EventState& state)
{
    const auto& timer = state.event.configuration.timer;
    return timer && timer->autoPick;
}

bool checksCutoff(const EventState& state)
{
    return state.isClubNight() && autoPickOn(state);
}

bool pickComplete(const domain::RuntimeCheckpoint& runtime)
{
    return runtime.nextPickCompletedAt.has_value() || hasApprovedFullRound(runtime);
}

bool preparingPhase(RuntimePhase phase)
{
    return phase == RuntimePhase::ROUND_PLAYING || phase == RuntimePhase::CHANGEOVER;
}

Json clockContext(const EventState& state, Instant now)
{
    // The caller must pass a state that has a runtime, as it is read without a test.
    const auto& runtime = *state.runtime;
    Json context{{"eventId", state.event.id},
                 {"phase", std::string(domain::enumName(runtime.phase))},
                 {"revision", state.revision},
                 {"roundNumber", runtime.roundNumber},
                 {"pickCompleted", pickComplete(runtime)},
                 {"locked", runtime.nextRoundLockedAt.has_value()},
                 {"autoStartPaused", runtime.autoStartPaused},
                 {"pendingPresent", state.pendingProposal.has_value()}};
    if (runtime.nextPickGenerationKey)
        context["generationKey"] = *runtime.nextPickGenerationKey;
    // In a changeover the clock runs to the next start, in other phases to the end of play.
    const auto deadline = runtime.phase == RuntimePhase::CHANGEOVER ? runtime.nextRoundStartsAt
                                                                    : runtime.playingEndsAt;
    // The remaining time turns negative once the deadline has passed: a deadline of 10000 read at
    // 10500 gives -500.
    if (deadline) {
        context["deadline"] = *deadline;
        context["remainingMs"] = *deadline - now;
    }
    if (runtime.nextRoundLockedAt)
        context["lockedAt"] = *runtime.nextRoundLockedAt;
    if (runtime.nextRoundLockAt)
        context["lockDeadline"] = *runtime.nextRoundLockAt;
    if (state.pendingProposal)
        context["pendingBaseRevision"] = state.pendingProposal->baseRevision;
    return context;
}

Json decisionContext(const EventState& state, Instant now, const char* decision)
{
    Json context = clockContext(state, now);
    context["decision"] = decision;
    return context;
}

Result<std::optional<StoredClock>>
rereadUnchanged(const services::ServiceEnvironment& environment,
                const EventControlCheck& control,
                const std::string& eventId,
                std::int64_t expectedRevision,
                const persistence::Transaction& transaction,
                const std::function<bool(const domain::RuntimeCheckpoint&)>& unchanged)
{
    auto& store = environment.persistence;
    auto runtime = store.runtimeCheckpoints.findByEvent(eventId, transaction);
    if (!runtime)
        return runtime.error();
    auto revision = store.events.getRevision(eventId, transaction);
    if (!revision)
        return revision.error();
    const auto& now = *runtime;
    // The missing checkpoint is tested first because the later tests read it. A mismatch gives an
    // empty optional and not an error, which keeps a night that moved on apart from a failed read.
    // The caller's own test runs last, on a clock that has passed the others.
    if (!now || now->proposalEditing || !control.stillControls(eventId)
        || *revision != expectedRevision || !unchanged(*now))
        return std::optional<StoredClock>();
    return std::optional<StoredClock>(StoredClock{*now, *revision});
}

} // namespace qv::runtime::steps
