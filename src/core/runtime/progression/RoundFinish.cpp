/*
 * Closes a round inside one store transaction and reports the result afterwards. finishRound marks
 * the playing games finished, applies the players' round completion and tests whether the stored
 * proposal for the next round can be kept; it signals a hold through its return value and leaves
 * the revision and the checkpoint to its caller. TimerProgression::endRound is the clock's way in:
 * it reads the event again, chooses between a missed end and a normal finish, advances the
 * revision, and saves a checkpoint that is either held or in changeover. Its result is logged once
 * the transaction has returned.
 */
#include "TimerProgression.h"
#include "domain/Game.h"
#include "domain/ProposalCheck.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/progression/ProgressionSteps.h"

// The end of a round: its games finished and the deferred dispositions applied, by the clock at
// the end of play or by the recovery.
namespace qv::runtime {

using diagnostics::LogLevel;
using domain::HoldReason;
using domain::RuntimePhase;
using namespace steps;

// Writes through the caller's transaction and returns the first error it meets, by which time some
// games may already be saved as finished. A caller must therefore let an error end the
// transaction. An unusable proposal is not an error: it comes back as a hold in a successful
// result.
Result<RoundFinish> finishRound(const services::ServiceEnvironment& environment,
                                const EventState& state,
                                Instant finishedAt,
                                Revalidate revalidate,
                                const persistence::Transaction& transaction)
{
    auto& store = environment.persistence;
    const std::string& eventId = state.event.id;
    RoundFinish finish;
    std::vector<std::string> players;
    for (const domain::Game& game : state.games) {
        if (game.status != domain::GameStatus::PLAYING)
            continue;
        auto finished = domain::finishGame(game, finishedAt);
        if (!finished)
            return Error::of(ErrorCode::INVALID_RUNTIME_STATE, finished.error().message);
        if (auto saved = store.games.save(*finished, transaction); !saved)
            return saved.error();
        for (const std::string& id : domain::playersOf(game.teams))
            players.push_back(id);
        ++finish.finishedGames;
    }
    auto applied = ClubPlayerLifecycle(environment)
                       .applyRoundCompletion(eventId, players, finishedAt, transaction);
    if (!applied)
        return applied.error();
    finish.applied = std::move(*applied);

    const auto& pending = state.pendingProposal;
    const bool editing = state.runtime && state.runtime->proposalEditing;
    // A proposal under editing is left alone here, since its content may still change; the hold
    // then stays empty and the caller goes on normally.
    if (revalidate == Revalidate::NO || !pending || !pending->round() || editing)
        return finish;
    // The next round must still fit the night as it is once these games are over. Only the
    // stored records decide here: matching is not asked, so a worker that is down cannot turn
    // an ordinary round end into a hold after its games were finished.
    auto after = EventReader(environment).openEventIn(eventId, transaction);
    if (!after)
        return after.error();
    const domain::ProposalCheckContext context{
        after->event, after->players, after->courts, after->eventCourts, after->attendance, {}};
    const bool fits = !domain::checkProposedRound(context, *pending->round()).has_value();
    const auto key = state.runtime ? state.runtime->nextPickGenerationKey : std::nullopt;
    // Fitting the night is not enough: the proposal must also carry the generation key the clock
    // now expects. Returning a hold instead of an error lets the caller commit the finished games
    // together with the held clock.
    if (!fits || pending->generationKey != key.value_or(std::string())) {
        finish.hold = HoldReason::INVALID_PROPOSAL;
        return finish;
    }
    // The proposal is tied to the revision that was read, before the caller advances it. With
    // state.revision 41 the proposal is saved with base 41, while endRound then saves the
    // checkpoint as 42.
    domain::PendingProposal kept = *pending;
    kept.baseRevision = state.revision;
    if (auto saved = store.pendingProposals.save(kept, transaction); !saved)
        return saved.error();
    return finish;
}

// Needs a state whose runtime is present; roundPlaying has checked the end of play before calling.
// An empty outcome means the stored night no longer matched and nothing was written.
Result<ProgressionOutcome>
TimerProgression::endRound(const EventState& expectedState,
                           const diagnostics::OperationContext& operation)
{
    const std::string& eventId = expectedState.event.id;
    const auto& expected = *expectedState.runtime;
    auto& store = m_environment.persistence;
    log(LogLevel::DEBUG,
        "timer.progression_decision",
        decisionContext(expectedState, m_environment.now(), "ROUND_END"),
        operation);

    // Carries what the logging below needs out of the transaction, so that nothing has to be read
    // again.
    struct Ended
    {
        std::int64_t revision = 0;
        RoundFinish finish;
        std::optional<HoldReason> hold;
        domain::RuntimeCheckpoint runtime;
    };
    auto done = store.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<std::optional<Ended>> {
            auto read = EventReader(m_environment).openEventIn(eventId, tx);
            if (!read)
                return read.error();
            const EventState& state = *read;
            const auto& runtime = state.runtime;
            const Instant now = m_environment.now();
            // The round, key and times are compared, but not the revision, because roundPlaying
            // may have run a cutoff check or an auto pick just before and moved it. A mismatch is
            // a normal race, so it yields an empty value and no error.
            if (!m_control.stillControls(eventId)
                || state.event.status != domain::EventStatus::RUNNING || !runtime
                || runtime->phase != RuntimePhase::ROUND_PLAYING
                || runtime->roundNumber != expected.roundNumber
                || runtime->nextPickGenerationKey != expected.nextPickGenerationKey
                || runtime->roundStartedAt != expected.roundStartedAt
                || runtime->nextRoundStartsAt != expected.nextRoundStartsAt
                || !runtime->playingEndsAt || now < *runtime->playingEndsAt)
                return std::optional<Ended>();
            Ended ended;
            // A missed end holds the clock without touching the games: they stay in play and the
            // finished count stays 0.
            if (isMissedRoundEnd(*runtime, now, DeadlineAssessment::LIVE)) {
                ended.hold = HoldReason::MISSED_ROUND_END;
            } else {
                // The games end when play was planned to end, however late this runs.
                auto finish =
                    finishRound(m_environment, state, *runtime->playingEndsAt, Revalidate::YES, tx);
                if (!finish)
                    return finish.error();
                ended.finish = std::move(*finish);
                ended.hold = ended.finish.hold;
            }
            auto next = advanceRevision(m_environment, eventId, state.revision, tx);
            if (!next)
                return next.error();
            domain::RuntimeCheckpoint after = *runtime;
            // Both branches start from the checkpoint read in this transaction. A hold takes its
            // new state from holdRuntime, while the normal path only changes the phase and perhaps
            // the pause flag.
            if (ended.hold) {
                auto held = holdRuntime(*runtime, *ended.hold, now);
                if (!held)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, held.error().message);
                after = held->runtime;
            } else {
                after.phase = RuntimePhase::CHANGEOVER;
                const bool pendingRound = state.pendingProposal && state.pendingProposal->round();
                // With no proposal, no editing and no auto pick there is nothing to start when the
                // changeover runs out. The pause makes nextDriverDeadline treat the start as not
                // automatic.
                if (!runtime->proposalEditing && !autoPickOn(state) && !pendingRound)
                    after.autoStartPaused = true;
            }
            // The check of the next round stays valid across this step.
            auto& completeness = after.completeness;
            // Only a check made for this key at exactly the revision read is carried forward. If
            // the revision goes from 41 to 42, a check at 41 becomes 42, but one at 40 stays
            // behind and counts as outdated.
            if (completeness
                && completeness->generationKey
                       == runtime->nextPickGenerationKey.value_or(std::string())
                && completeness->checkedRevision == state.revision)
                completeness->checkedRevision = *next;
            after.revision = *next;
            after.updatedAt = now;
            if (auto saved = store.runtimeCheckpoints.save(after, tx); !saved)
                return saved.error();
            ended.revision = *next;
            ended.runtime = after;
            return std::optional<Ended>(std::move(ended));
        },
        operation);
    if (!done)
        return done.error();
    if (!*done)
        return ProgressionOutcome{};
    const Ended& ended = **done;
    logAppliedDispositions(m_environment, eventId, ended.finish.applied, ended.revision, operation);
    Json context{{"eventId", eventId},
                 {"roundNumber", expected.roundNumber},
                 {"revision", ended.revision},
                 {"phase", std::string(domain::enumName(ended.runtime.phase))}};
    if (expected.nextPickGenerationKey)
        context["generationKey"] = *expected.nextPickGenerationKey;
    if (ended.hold) {
        Json held = decisionContext(expectedState, m_environment.now(), "HOLD");
        held["revision"] = ended.revision;
        held["reasonCode"] = std::string(domain::enumName(*ended.hold));
        log(LogLevel::WARN, "timer.progression_decision", std::move(held), operation);
    }
    // An INVALID_PROPOSAL hold still finished its games, so it logs both the hold and the finished
    // round. A missed end finished none and skips this entry; an empty hold compares unequal and
    // passes too.
    if (ended.hold != HoldReason::MISSED_ROUND_END) {
        Json finished = context;
        finished["gameCount"] = ended.finish.finishedGames;
        finished["finishType"] = "SCHEDULED";
        finished["plannedEndsAt"] = *expected.playingEndsAt;
        finished["finishedAt"] = *expected.playingEndsAt;
        log(LogLevel::INFO, "round.finished", std::move(finished), operation, "round");
    }
    if (!ended.hold) {
        Json started = context;
        if (ended.runtime.nextRoundStartsAt)
            started["deadline"] = *ended.runtime.nextRoundStartsAt;
        log(LogLevel::INFO, "changeover.started", std::move(started), operation);
    }
    return ProgressionOutcome{ended.revision,
                              ended.hold ? std::optional<std::string>("HOLD") : std::nullopt};
}

} // namespace qv::runtime
