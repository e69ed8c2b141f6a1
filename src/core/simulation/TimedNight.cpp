/*
 * Runs a timed night on a simulated clock: the operator checks players in and starts the first
 * round, then a loop jumps from one instant to the next until the night is over, a hold occurs or
 * the step limit is reached. Each pass weighs the next timer against arrivals, departures, planned
 * board actions and editing sessions, and advances to the earliest. The loop and the driver both
 * decide from the session's state, so it is refreshed after each happening acted on. The session
 * has to be opened before the driver starts, because the driver's hooks use it.
 */
#include "runtime/ClubEventSettings.h"
#include "runtime/EventReader.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "runtime/proposals/RoundCompletion.h"
#include "simulation/NightRun.h"

#include <algorithm>
#include <limits>

// A timed night: the timer driver moves it, the operator acts at the board.
namespace qv::simulation {

void NightRun::openSession()
{
    runtime::EventSession::Hooks hooks;
    // The driver is built after the session is opened, so a change reported in between finds none
    // and is ignored here.
    hooks.changed = [this](const runtime::EventSessionState&) {
        if (m_driver)
            m_driver->reevaluate();
    };
    m_session = std::make_unique<runtime::EventSession>(
        env(), controller(), m_app->changes(), std::move(hooks));
    m_session->open(m_eventId);
}

void NightRun::buildDriver()
{
    m_progression =
        std::make_unique<runtime::TimerProgression>(env(), m_app->matchingExecutor(), controller());
    runtime::TimerDriver::Hooks hooks;
    hooks.session = [this]() -> const runtime::EventSessionState& { return m_session->state(); };
    hooks.step = [this](const std::string& eventId,
                        bool allowStart,
                        int retry) -> Result<std::optional<runtime::ProgressionStep>> {
        // Taken before the step runs, because afterwards the state may already show another phase
        // or round.
        const auto before = m_session->state().openEvent;
        const bool picking = before && before->runtime
                             && before->runtime->phase == domain::RuntimePhase::ROUND_PLAYING
                             && !before->runtime->nextPickCompletedAt;
        auto outcome = m_steps.measure([&] {
            return controller().runMutation<runtime::ProgressionOutcome>(
                eventId, [&] { return m_progression->advance(eventId, allowStart, retry); });
        });
        if (!outcome) {
            noteFailure("PROGRESSION_STEP", outcome.error());
            // Searching backwards from position 0 matches only at the very start, so this is a
            // prefix test. It depends on the exact wording of the message: if that changes, blocks
            // are still noted as failures but no longer counted by round and reason.
            if (outcome.error().message.rfind("Club completion is blocked: ", 0) == 0) {
                const std::int64_t round =
                    before && before->runtime ? before->runtime->roundNumber : 0;
                const std::string code = outcome.error().details.value("reasonCode", "");
                ++m_blocks[{round, code}];
            }
            return outcome.error();
        }
        if (outcome->status == "STARTED")
            ++m_automaticStarts;
        // The step that ran the automatic pick is the next round's generation.
        if (picking && outcome->status == "GENERATED")
            m_roundGenerations.add(m_steps.last());
        // The timing added above is the one just measured, so a generating step appears both among
        // all steps and among the round generations.
        return outcome->step();
    };
    hooks.reload = [this] { m_session->refresh(); };
    hooks.showFailure = [this](const std::string& message) {
        m_session->showRefreshError(message);
    };
    m_driver = std::make_unique<runtime::TimerDriver>(
        m_scheduler, m_clock, m_app->logger(), std::move(hooks));
}

// With --switch-auto-start: the operator switches "Auto-start next round" off halfway
// through the changeover after the chosen round, and on again halfway through the next one.
// A countdown keeps the setting it began with, so the first switch does not stop the round
// it counts down to, and after the second the operator starts the waiting round from the
// board half a minute after its countdown ended.
void NightRun::planOperator()
{
    // The loop calls this on every pass, so what it plans has to be guarded against being planned
    // twice. Zero turns the whole operator plan off, including starts from the board.
    const int round = m_options.switchAutoStartAfterRound;
    if (round == 0)
        return;
    auto night = runtime::EventReader(env()).openEvent(m_eventId);
    if (!night || !night->runtime || !night->event.configuration.timer)
        return;
    const auto& runtime = *night->runtime;
    if (runtime.phase != domain::RuntimePhase::CHANGEOVER || !runtime.nextRoundStartsAt)
        return;
    // If play ended at 20:00 and the next round is due at 20:02, halfway is 20:01. When that has
    // already passed, the current time is used, so nothing is planned in the past.
    const Instant began = runtime.playingEndsAt.value_or(m_clock.nowMs());
    const Instant halfway =
        std::max(m_clock.nowMs(), began + (*runtime.nextRoundStartsAt - began) / 2);
    auto plan = [&](Instant at, Happening::Kind kind) {
        // The loop takes happenings from the front, so the list is kept in time order. The stable
        // sort leaves those at the same instant in the order they were planned.
        m_operatorPlan.push_back({at, kind, {}});
        std::stable_sort(m_operatorPlan.begin(),
                         m_operatorPlan.end(),
                         [](const Happening& a, const Happening& b) { return a.at < b.at; });
    };
    // With the option set to 3, the switch goes off in the changeover after round 3 and on again
    // in the one after round 4. The two flags let each happen once, however many passes fall
    // within that changeover.
    if (runtime.roundNumber == round && !m_switchedOff) {
        m_switchedOff = true;
        plan(halfway, Happening::Kind::AUTO_START_OFF);
    } else if (runtime.roundNumber == round + 1 && !m_switchedOn) {
        m_switchedOn = true;
        plan(halfway, Happening::Kind::AUTO_START_ON);
    }
    // Remembering the round number keeps one changeover from planning a second start on the next
    // pass.
    if (!night->event.configuration.timer->autoStart
        && m_operatorStartPlannedFor != runtime.roundNumber) {
        m_operatorStartPlannedFor = runtime.roundNumber;
        plan(*runtime.nextRoundStartsAt + kMinute / 2, Happening::Kind::OPERATOR_START);
    }
}

void NightRun::actAtBoard(const Happening& happening)
{
    if (happening.kind == Happening::Kind::OPERATOR_START) {
        auto started = controller().runMutation<runtime::RoundStartResult>(m_eventId, [&] {
            return runtime::RoundAcceptance(env(), &m_app->matchingExecutor(), controller())
                .accept({m_actor, m_eventId, nullptr});
        });
        if (!started)
            return noteFailure("OPERATOR_START", started.error());
        // An acceptance that succeeds without starting the round is not counted, so the total
        // holds actual starts only.
        if (started->status == runtime::RoundStartStatus::STARTED)
            ++m_operatorStarts;
        return;
    }
    // Only the two switch kinds are expected here; anything other than AUTO_START_ON is taken as
    // off.
    const bool on = happening.kind == Happening::Kind::AUTO_START_ON;
    auto night = runtime::EventReader(env()).openEvent(m_eventId);
    if (!night || !night->clubEventSnapshot)
        return noteFailure("AUTO_START_SWITCH",
                           night ? Error::of(ErrorCode::NOT_FOUND) : night.error());
    const auto& snapshot = *night->clubEventSnapshot;
    // The update receives a full set of settings, so the other values are copied from the current
    // snapshot and only the automatic start differs. They are matched by position, so their order
    // has to follow the struct's.
    runtime::LiveSettings settings{snapshot.playingDurationSeconds,
                                   snapshot.changeoverDurationSeconds,
                                   snapshot.nextRoundPreparationLeadSeconds,
                                   snapshot.upcomingRoundLockLeadSeconds,
                                   on,
                                   snapshot.enabledCourtIds,
                                   snapshot.defaultFeeMinor};
    auto changed = controller().runMutation<runtime::SettingsResult>(m_eventId, [&] {
        return runtime::ClubEventSettings(env()).update(
            {m_actor, m_eventId, night->revision, settings});
    });
    if (!changed)
        return noteFailure("AUTO_START_SWITCH", changed.error());
    // Recorded only after the update succeeded, so the report lists switches that took effect.
    m_autoStartSwitches.push_back({{"round", night->runtime ? night->runtime->roundNumber : 0},
                                   {"autoStartNextRound", on},
                                   {"at", minuteOf(m_clock.nowMs())}});
}

// A controlled timed night: the first round is generated and started by the operator, every
// later one by the driver; check-ins and departures happen in between.
Result<Json> NightRun::runTimed()
{
    auto id = startNight(m_options.format);
    if (!id)
        return id.error();
    m_eventId = *id;
    // Control comes first, since the commands below run through the controller. Without it the
    // night ends here with an error.
    if (controller().acquire(m_eventId) != runtime::ControlMode::CONTROLLER)
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                         "The simulated window could not take control.");
    m_followUp =
        std::make_unique<runtime::ProposalFollowUp>(env(), m_app->matchingExecutor(), controller());
    planArrivalsAndDepartures();
    for (const auto& player : m_atStart)
        checkIn(player);

    m_clock.advanceMs(kMinute);
    runtime::ProposalGeneration generation(env(), m_app->matchingExecutor(), controller());
    // The first generation is timed here and later ones in the driver's step hook, both into
    // m_roundGenerations, so the report covers them together.
    auto first = m_roundGenerations.measure([&] {
        return controller().runMutation<runtime::GenerationResult>(m_eventId, [&] {
            runtime::GenerationRequest request;
            request.actorUserId = m_actor;
            request.eventId = m_eventId;
            // Read inside the mutation, so it is the revision at the moment the command runs and
            // includes the check-ins made before.
            request.expectedRevision = revision();
            return generation.generateRound(request);
        });
    });
    if (!first)
        return first.error();
    auto accepted = controller().runMutation<runtime::RoundStartResult>(m_eventId, [&] {
        return runtime::RoundAcceptance(env(), &m_app->matchingExecutor(), controller())
            .accept({m_actor, m_eventId, nullptr});
    });
    // Failures up to this point end the run without a report, as there is no night to observe.
    // From here on, refused steps and board actions are noted and the loop continues.
    if (!accepted)
        return accepted.error();

    openSession();
    buildDriver();
    m_driver->start();
    if (m_options.edits > 0)
        m_edits =
            std::make_unique<SimulatedEdits>(*m_app, m_clock, m_actor, m_eventId, m_options.edits);

    const Instant end = kNightStart + m_options.minutes * kMinute;
    std::size_t next = 0;
    std::optional<std::string> held;
    // The limit ends the loop even if timers keep falling due without the clock getting any nearer
    // to the end.
    for (int steps = 0; steps < kStepLimit; ++steps) {
        drainPosted();
        const auto& session = m_session->state();
        // A hold ends the simulated night: it is recorded with its reason and minute, and later
        // arrivals and departures are not played.
        if (session.openEvent && session.openEvent->runtime
            && session.openEvent->runtime->phase == domain::RuntimePhase::HOLD) {
            const auto& runtime = *session.openEvent->runtime;
            m_holds.push_back({{"round", runtime.roundNumber},
                               {"reasonCode", std::string(domain::enumName(*runtime.holdReason))},
                               {"at", minuteOf(m_clock.nowMs())}});
            break;
        }
        // Runs before the instants are compared, because it may put a new happening at the front
        // of the operator's plan.
        planOperator();
        // The largest instant stands for nothing planned, which lets the comparisons below use
        // std::min without testing each source.
        const Instant editAt =
            m_edits ? m_edits->nextAt(session.openEvent ? &*session.openEvent : nullptr)
                          .value_or(std::numeric_limits<Instant>::max())
                    : std::numeric_limits<Instant>::max();
        const Instant timer = m_scheduler.nextInstantMs();
        const Instant planned =
            next < m_plan.size() ? m_plan[next].at : std::numeric_limits<Instant>::max();
        const Instant atBoard =
            std::min(m_operatorPlan.empty() ? std::numeric_limits<Instant>::max()
                                            : m_operatorPlan.front().at,
                     editAt);
        const Instant happening = std::min(planned, atBoard);
        // A negative timer means that none is set. It has to be kept out of the minimum, where it
        // would win over every real instant.
        const Instant upcoming = timer < 0 ? happening : std::min(timer, happening);
        // Nothing left to wait for, or the next instant lies beyond the end. One exactly at the
        // end is still played.
        if (upcoming == std::numeric_limits<Instant>::max() || upcoming > end)
            break;
        // True when the happening is no later than the timer: an arrival at 20:03 goes before a
        // timer at 20:05, and at equal instants the happening's branch is taken as well.
        if (happening <= upcoming) {
            m_scheduler.advanceTo(happening);
            // At equal instants an editing session goes first, then the operator's plan, then
            // arrivals and departures. What act returns is added to the operator's starts, so
            // rounds started from editing count there too.
            if (atBoard <= planned && m_edits && editAt == atBoard) {
                m_operatorStarts += m_edits->act();
            } else if (atBoard <= planned) {
                // Copied, because erasing the entry would leave a reference to it dangling.
                const Happening h = m_operatorPlan.front();
                m_operatorPlan.erase(m_operatorPlan.begin());
                actAtBoard(h);
            } else {
                // Entries are taken by index and never revisited, so m_plan has to be in time
                // order.
                const Happening& h = m_plan[next++];
                if (h.kind == Happening::Kind::ARRIVE)
                    checkIn(h.id);
                else
                    leave(h.id);
            }
            // Lets the next pass and the driver see what was just done. The timer branch needs no
            // refresh here, as the driver has its own reload hook.
            m_session->refresh();
        } else {
            m_scheduler.advanceTo(timer);
        }
    }
    // The driver is stopped and the posted work drained before the final read, so that the report
    // describes a night that no longer moves.
    m_driver->stop();
    drainPosted();

    auto night = runtime::EventReader(env()).openEvent(m_eventId);
    if (!night)
        return night.error();
    // The number of the current round doubles as the count of rounds started. The operator starts
    // the first without its being counted, so with 12 rounds the automatic and operator starts
    // have to add up to 11 for everyRoundStartedByItself to be true.
    const std::int64_t rounds = night->runtime ? night->runtime->roundNumber : 0;
    Json report = summary(*night, rounds, NightMode::TIMED);
    report["mode"] = "timed";
    report["roundsStarted"] = rounds;
    report["roundsStartedAutomatically"] = m_automaticStarts;
    report["roundsStartedByOperator"] = m_operatorStarts;
    // Every round after the first started by itself, apart from those the setting left to
    // the operator.
    report["everyRoundStartedByItself"] =
        rounds > 0 && m_automaticStarts + m_operatorStarts == rounds - 1;
    report["autoStartSwitches"] = m_autoStartSwitches;
    if (m_edits)
        report["edits"] = m_edits->report();
    report["finalPhase"] =
        night->runtime ? std::string(domain::enumName(night->runtime->phase)) : "";
    return report;
}

} // namespace qv::simulation
