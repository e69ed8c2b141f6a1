/*
 * Turns the pending round proposal of a timer-based night into running games, either on an
 * operator's request or when the changeover countdown runs out. Both entry points lead to one
 * routine whose transaction body reads the event, checks state, control and schedule, validates
 * the proposal and then writes games, event and runtime together. The outcome is an error, a skip
 * that writes nothing, a hold that stores a held runtime, or a started round. The body must finish
 * its checks before the first game is saved. Values it leaves in outer variables feed the log
 * entries written afterwards.
 */
#include "RoundAcceptance.h"

#include "domain/ProposalCheck.h"
#include "runtime/EventCommand.h"
#include "runtime/EventReader.h"
#include "runtime/RuntimePredicates.h"
#include "runtime/TimerRuntime.h"
#include "runtime/projection/SnapshotBuilder.h"
#include "runtime/proposals/ProposalRules.h"

namespace qv::runtime {

namespace {

using diagnostics::LogLevel;
using domain::HoldReason;
using domain::RuntimePhase;

// The reason decides how the runtime is held; reasonCode carries the finer cause, such as a
// violation code, and is empty when the reason says enough.
struct Hold
{
    HoldReason reason;
    std::optional<std::string> reasonCode;
};

// A skip is a successful result, not an Error, and carries no revision. The start body returns it
// only before its first write.
RoundStartResult skipped(std::string reason)
{
    RoundStartResult result;
    result.status = RoundStartStatus::SKIPPED;
    result.skipReason = std::move(reason);
    return result;
}

} // namespace

// Passing no expectation is what makes the start manual: the actor is authorized, and the checks
// that compare an expected schedule are left out.
Result<RoundStartResult> RoundAcceptance::accept(const RoundStartRequest& request) const
{
    return start(
        request.eventId, request.actorUserId, std::nullopt, request.parent, request.nested);
}

// Names no actor, so no permission is checked; instead the expectation ties the start to the timer
// state the caller saw.
Result<RoundStartResult>
RoundAcceptance::autoStart(const std::string& eventId,
                           const AutoStartExpectation& expectation,
                           const diagnostics::OperationContext* parent) const
{
    return start(eventId, std::nullopt, expectation, parent, nullptr);
}

// Expects exactly one of actorUserId and expectation, as the two entry points pass them. The flag
// automatic is derived from expectation, which is why the body may dereference it whenever
// automatic is true.
Result<RoundStartResult>
RoundAcceptance::start(const std::string& eventId,
                       const std::optional<std::string>& actorUserId,
                       const std::optional<AutoStartExpectation>& expectation,
                       const diagnostics::OperationContext* parent,
                       const NestedStep* nested) const
{
    const auto& env = m_environment;
    auto& store = env.persistence;
    CommandLog log(env, "timer", parent, nested ? &nested->log : nullptr);
    const bool automatic = expectation.has_value();
    const std::string kind = automatic ? "AUTOMATIC" : "MANUAL";
    log.log(LogLevel::DEBUG, "timer.start_requested", {{"eventId", eventId}, {"kind", kind}});
    // Declared outside the body and filled in by it, so that the log can describe the start even
    // when the body ends early. If it ends before the runtime is read, these initial values are
    // what gets logged.
    std::string startType = "MANUAL_START";
    RuntimePhase fromPhase = RuntimePhase::READY;
    std::optional<std::int64_t> roundNumber;
    std::optional<std::string> generationKey;

    auto done = runCommandBody(
        store.transactionManager,
        nested,
        [&](const persistence::Transaction& tx) -> Result<RoundStartResult> {
            if (actorUserId) {
                auto actor = services::authorizeActor(
                    env, *actorUserId, domain::Permission::OPERATE_EVENT, tx);
                if (!actor)
                    return actor.error();
            }
            // Reads inside the same transaction as the later writes; state.revision is the base
            // for the one revision step that a hold or a start takes.
            auto read = EventReader(env).openEventIn(eventId, tx);
            if (!read)
                return read.error();
            const EventState& state = *read;
            const domain::Event& event = state.event;
            if (event.status != domain::EventStatus::RUNNING)
                return Error::of(ErrorCode::EVENT_NOT_RUNNING,
                                 "Round acceptance requires a running Event.");
            if (event.mode != domain::EventMode::TIMER_BASED || !event.configuration.timer)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "Round acceptance requires a Timer-Based Event.");
            const domain::TimerConfiguration& timer = *event.configuration.timer;
            // The running countdown keeps the setting it started with: a change of the night's
            // setting during the changeover reaches the configuration only when a round starts.
            if (automatic && !timer.autoStart)
                return skipped("AUTO_START_DISABLED");

            const auto& runtime = state.runtime;
            // Serves the due and early decisions only. The clock is read again after validation.
            const domain::Instant readAt = env.now();
            if (runtime) {
                fromPhase = runtime->phase;
                roundNumber = runtime->roundNumber;
                generationKey = runtime->nextPickGenerationKey;
                // startType only labels the log entry and decides nothing. READY takes precedence
                // over an automatic start, and a manual start at or after the deadline keeps
                // MANUAL_START.
                if (runtime->phase == RuntimePhase::READY)
                    startType = "FIRST_START";
                else if (automatic)
                    startType = "SCHEDULED_START";
                else if (runtime->nextRoundStartsAt && readAt < *runtime->nextRoundStartsAt)
                    startType = "MANUAL_EARLY_START";
            }
            // An open editing session stops manual and automatic starts alike, so the draft is not
            // consumed while it is being changed.
            if (runtime && runtime->proposalEditing)
                return skipped("PROPOSAL_EDITING");
            if (!m_control.stillControls(eventId))
                return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                 "Current Event control is required.");
            // Must come before the general phase check, which would turn a repeated start into
            // INVALID_RUNTIME_STATE. When an operator and the timer both start the round, the
            // later one gets a harmless skip.
            if (runtime && runtime->phase == RuntimePhase::ROUND_PLAYING)
                return skipped("ALREADY_STARTED");
            // The pause concerns the countdown only; an operator may still start the round by
            // hand.
            if (automatic && runtime && runtime->autoStartPaused)
                return skipped("AUTO_START_PAUSED");
            // From here on runtime is known to be set, and PAUSED is refused along with the other
            // remaining phases.
            if (!runtime
                || (runtime->phase != RuntimePhase::READY
                    && runtime->phase != RuntimePhase::CHANGEOVER))
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "Round acceptance requires a READY or CHANGEOVER runtime.");
            // Revision, round number, key and deadline must all be what the timer saw. If the
            // operator postponed the deadline in the meantime, the old expiry ends here instead of
            // starting the round early.
            if (automatic
                && (expectation->revision != state.revision
                    || expectation->roundNumber != runtime->roundNumber
                    || expectation->generationKey
                           != runtime->nextPickGenerationKey.value_or(std::string())
                    || runtime->nextRoundStartsAt != expectation->nextRoundStartsAt))
                return Error::of(ErrorCode::STALE_REVISION,
                                 "The timer changed before automatic start.");

            // A missing key is compared as an empty string throughout the checks below.
            const std::string currentKey = runtime->nextPickGenerationKey.value_or(std::string());
            const auto& completeness = runtime->completeness;
            // A recorded block stops manual starts too, but only if it was recorded for the
            // current key; one left from another round is ignored.
            if (completeness && completeness->generationKey == currentKey
                && completeness->blockedReason)
                return Error::of(ErrorCode::PROPOSAL_INVALID,
                                 "Club round completeness is blocked: "
                                     + *completeness->blockedReason);
            // Being unblocked is not enough here: the check must have been made for this key and
            // at this very revision. One made at revision 41 no longer counts when the event is at
            // 42.
            if (runtime->phase == RuntimePhase::CHANGEOVER && state.isClubNight() && timer.autoPick
                && (!completeness || completeness->generationKey != currentKey
                    || completeness->checkedRevision != state.revision
                    || completeness->blockedReason))
                return Error::of(
                    ErrorCode::PROPOSAL_INVALID,
                    "Club round completeness needs a fresh durable check before start.");
            // A manual start in CHANGEOVER needs a deadline as well, even though it may come
            // before it.
            if (runtime->phase == RuntimePhase::CHANGEOVER && !runtime->nextRoundStartsAt)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                                 "CHANGEOVER runtime requires a next-round start deadline.",
                                 Json{{"reasonCode", "MISSING_SCHEDULE"}});
            // A start exactly at the deadline counts as due.
            if (automatic && readAt < *runtime->nextRoundStartsAt)
                return skipped("NOT_DUE");

            // From here on a problem with the proposal holds the timer.
            auto holdFor = [&](const Hold& hold) -> Result<RoundStartResult> {
                // Every use of holdFor must come before the first game is saved, or a held runtime
                // would be stored beside started games. The pending proposal is left in place.
                auto held = holdRuntime(*runtime, hold.reason, env.now());
                if (!held)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, held.error().message);
                auto next = advanceRevision(env, eventId, state.revision, tx);
                if (!next)
                    return next.error();
                // The checkpoint has to carry the advanced revision, so the step is taken before
                // the save.
                held->runtime.revision = *next;
                if (auto saved = store.runtimeCheckpoints.save(held->runtime, tx); !saved)
                    return saved.error();
                RoundStartResult result;
                // Returned as a result rather than an Error, since the round did not start but the
                // held runtime and the new revision are part of the outcome.
                result.status = RoundStartStatus::HOLD;
                result.revision = *next;
                result.holdReason = hold.reason;
                result.reasonCode = hold.reasonCode;
                return result;
            };
            const auto& pending = state.pendingProposal;
            // A pending proposal for a single game counts as missing too, as it holds no round.
            if (!pending || !pending->round())
                return holdFor({HoldReason::MISSING_PROPOSAL, std::nullopt});
            const domain::ProposedRound& round = *pending->round();
            const bool locked = runtime->nextRoundLockedAt.has_value();
            // An unlocked proposal must lie exactly one revision behind the event: with
            // baseRevision 41 the event has to be at 42, and at 43 something else has changed. A
            // lock lifts this rule, but in CHANGEOVER the key must match even then.
            if ((!locked && pending->baseRevision + 1 != state.revision)
                || (runtime->phase == RuntimePhase::CHANGEOVER
                    && pending->generationKey != currentKey))
                return holdFor({HoldReason::STALE_PROPOSAL, std::nullopt});
            // Checked separately because the context for checkProposedRound below carries
            // attendance but no dispositions.
            for (const auto& game : round.assignments)
                for (const auto& id : domain::playersOf(game.teams))
                    if (hasDeferredDisposition(state, id))
                        return holdFor(
                            {HoldReason::PLAYER_STATE_CHANGED, "NEXT_ROUND_PLAYER_UNAVAILABLE"});
            const domain::ProposalCheckContext context{event,
                                                       state.players,
                                                       state.courts,
                                                       state.eventCourts,
                                                       state.attendance,
                                                       state.games};
            // Sorts the violation into player, court or other trouble, so that the hold tells what
            // changed; the exact code goes along as reasonCode.
            if (auto violation = domain::checkProposedRound(context, round)) {
                const std::string code(domain::enumName(violation->code));
                if (domain::isPlayerViolation(violation->code))
                    return holdFor({HoldReason::PLAYER_STATE_CHANGED, code});
                if (domain::isCourtViolation(violation->code))
                    return holdFor({HoldReason::COURT_STATE_CHANGED, code});
                return holdFor({HoldReason::INVALID_PROPOSAL, code});
            }
            // Without an executor the round rests on the checks above alone.
            if (m_executor) {
                // Taken once, so that all assignments are judged against the same state.
                const matching::MatchingSnapshot snapshot = matchingSnapshotOf(state, env.now());
                const bool clubNight = state.isClubNight();
                const auto overrides = draftRelationshipOverrides(*pending, state);
                for (const auto& game : round.assignments) {
                    const bool operatorMade = isOperatorMade(game.source);
                    // A generated assignment is validated with the relaxation it was generated
                    // under, otherwise a rule relaxed on purpose would now hold the timer. The
                    // stored policy applies only if court and teams still match; operator-made
                    // assignments and other nights get none.
                    std::optional<matching::ValidationPolicy> policy;
                    if (clubNight && !operatorMade && pending->assignmentPolicies)
                        for (const auto& stored : *pending->assignmentPolicies)
                            if (stored.courtId == game.courtId && stored.teams == game.teams)
                                policy = matching::ValidationPolicy{
                                    enginePriorities(stored.relaxedPriorities)};
                    auto validation = m_executor->validateProposedGame(
                        snapshot, game, policy, {log.operation(), runtime->roundNumber});
                    // No answer from validation holds the round, except for an operator's own
                    // assignment on a club night, which goes ahead without it.
                    if (!validation) {
                        if (clubNight && operatorMade)
                            continue;
                        return holdFor({HoldReason::INVALID_PROPOSAL, "VALIDATION_UNAVAILABLE"});
                    }
                    for (const auto& violation : validation->violations) {
                        // Outside a club night neither operator changes nor override pairs count;
                        // only a violation marked relaxed may pass.
                        const bool warning =
                            clubNight ? isWarningViolation(violation, operatorMade, overrides)
                                      : violation.relaxed;
                        if (!warning)
                            return holdFor({HoldReason::INVALID_PROPOSAL,
                                            std::string(matching::enumName(violation.code))});
                    }
                    // An invalid verdict without violations gives nothing to weigh as a warning,
                    // so it holds the round by itself, with the same exception for an operator's
                    // club night assignment.
                    if (!validation->valid && validation->violations.empty()
                        && !(clubNight && operatorMade))
                        return holdFor({HoldReason::INVALID_PROPOSAL, "INVALID_ASSIGNMENT"});
                }
            }
            // Asked a second time because validation may take a while. Losing control ends in an
            // error before any game is created.
            if (!m_control.stillControls(eventId))
                return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                                 "Event control was lost during validation.");

            // Read anew so that time spent on validation counts towards a missed start. The same
            // instant then stamps each game and the round, which keeps their start times equal.
            const domain::Instant now = env.now();
            // Only an automatic start can be missed; an operator may start however late it is.
            if (automatic
                && isMissedRoundStart(*runtime, event.configuration, now, DeadlineAssessment::LIVE))
                return holdFor({HoldReason::MISSED_ROUND_START, std::nullopt});

            RoundStartResult result;
            result.status = RoundStartStatus::STARTED;
            for (const auto& proposed : round.assignments) {
                auto id = env.newId();
                if (!id)
                    return id.error();
                // The game passes through both domain steps, creation and start, but only the
                // playing state is saved.
                auto game = domain::createGame(
                    {*id, eventId, proposed.courtId, proposed.format, proposed.teams, now});
                if (!game)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, game.error().message);
                auto playing = domain::startGame(*game, now);
                if (!playing)
                    return Error::of(ErrorCode::INVALID_RUNTIME_STATE, playing.error().message);
                if (auto saved = store.games.save(*playing, tx); !saved)
                    return saved.error();
                result.gameIds.push_back(*id);
            }
            // Removed in the same transaction that saves the games, so the proposal cannot be
            // started a second time.
            if (auto removed = store.pendingProposals.remove(pending->id, tx); !removed)
                return removed.error();
            // A copy, because the setting of the night may replace it below and startRound must
            // see the newer value.
            domain::TimerConfiguration configuration = timer;
            // The point where a changed auto-start setting takes effect. If the countdown ran with
            // it on and the operator has since switched it off, this start still goes ahead, while
            // the event and the new round get it switched off.
            if (state.clubEventSnapshot
                && state.clubEventSnapshot->autoStartNextRound != timer.autoStart) {
                domain::Event changed = event;
                changed.configuration.timer->autoStart =
                    state.clubEventSnapshot->autoStartNextRound;
                configuration = *changed.configuration.timer;
                if (auto saved = store.events.save(changed, tx); !saved)
                    return saved.error();
            }
            const std::int64_t lockLead =
                state.clubEventSnapshot ? state.clubEventSnapshot->upcomingRoundLockLeadSeconds : 0;
            // A manual start passes Early even when the deadline has gone by; WhenDue is kept for
            // the timer.
            auto started =
                startRound(*runtime,
                           configuration,
                           automatic ? RoundStartTiming::WhenDue : RoundStartTiming::Early,
                           lockLead,
                           now);
            if (!started)
                return Error::of(ErrorCode::INVALID_RUNTIME_STATE, started.error().message);
            // Games, proposal, event and runtime share this single revision step.
            auto next = advanceRevision(env, eventId, state.revision, tx);
            if (!next)
                return next.error();
            started->runtime.revision = *next;
            if (auto saved = store.runtimeCheckpoints.save(started->runtime, tx); !saved)
                return saved.error();
            result.revision = *next;
            // Overwrites the values read at the beginning, so the log names the round just started
            // and its new next-pick key; fromPhase keeps the phase it started from.
            roundNumber = started->runtime.roundNumber;
            generationKey = started->runtime.nextPickGenerationKey;
            return result;
        },
        log.operation());

    Json context{
        {"eventId", eventId}, {"kind", kind}, {"phase", std::string(domain::enumName(fromPhase))}};
    if (roundNumber)
        context["roundNumber"] = *roundNumber;
    if (generationKey)
        context["generationKey"] = *generationKey;
    context["startType"] = startType;
    if (!done) {
        // A storage failure is logged as an error with its own event name; other errors are
        // refusals and are logged as a decision at WARN.
        if (done.error().code == ErrorCode::PERSISTENCE_ERROR) {
            log.log(LogLevel::ERROR,
                    "timer.start_failed",
                    {{"eventId", eventId},
                     {"kind", kind},
                     {"reasonCode", services::reasonCodeOf(done.error())}});
        } else {
            context["decision"] = "FAILED";
            context["reasonCode"] = services::reasonCodeOf(done.error());
            log.log(LogLevel::WARN, "timer.start_decision", std::move(context));
        }
        return done;
    }
    // Set for a hold or a start; a skip leaves the revision out.
    if (done->revision)
        context["revision"] = *done->revision;
    switch (done->status) {
    case RoundStartStatus::STARTED:
        // Logged first and from a copy, as the entry for the started round adds the game count and
        // then moves the context away.
        if (fromPhase == RuntimePhase::CHANGEOVER)
            log.log(LogLevel::INFO, "changeover.completed", context);
        context["gameCount"] = done->gameIds.size();
        log.log(LogLevel::INFO, "round.started", std::move(context));
        break;
    case RoundStartStatus::HOLD:
        context["decision"] = "HOLD";
        // Logs the broad hold reason; the finer reasonCode reaches the caller only through the
        // result. The dereference relies on holdFor setting holdReason whenever it returns HOLD.
        context["reasonCode"] = std::string(domain::enumName(*done->holdReason));
        log.log(LogLevel::WARN, "timer.start_decision", std::move(context));
        break;
    case RoundStartStatus::SKIPPED: {
        context["decision"] = "SKIPPED";
        context["reasonCode"] = *done->skipReason;
        log.log(LogLevel::DEBUG, "timer.start_decision", context);
        // These two skips mean that the countdown ran out and the night deliberately did not go
        // on, so they get an INFO entry of their own; the others appear at DEBUG only.
        if (*done->skipReason == "AUTO_START_PAUSED"
            || *done->skipReason == "AUTO_START_DISABLED") {
            Json suppressed{{"eventId", eventId}, {"reasonCode", *done->skipReason}};
            log.log(LogLevel::INFO, "timer.auto_start_suppressed", std::move(suppressed));
        }
        break;
    }
    }
    return done;
}

} // namespace qv::runtime
