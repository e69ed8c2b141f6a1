/*
 * Plays a night as a queue of timed happenings on a fake clock. Set-up stores a running event with
 * its courts, takes control of it, checks in the first players and queues one COURT_FREE per
 * court. The loop then takes the earliest happening, moves the clock to it and acts: a free court
 * gets a generated and accepted game, which queues its GAME_ENDS, which in turn queues the court's
 * next COURT_FREE. Once the plan is empty or kStepLimit is reached, the event is read back and
 * reported.
 */
#include "domain/Game.h"
#include "runtime/EventReader.h"
#include "runtime/proposals/Games.h"
#include "runtime/proposals/PendingProposals.h"
#include "simulation/NightRun.h"

#include <algorithm>
#include <map>

// A game-by-game night: each court gets its next game as soon as the last one ends.
namespace qv::simulation {

// A game-by-game night: each court gets its next game as soon as the last one ends.
Result<Json> NightRun::runGames()
{
    auto id = env().newId();
    if (!id)
        return id.error();
    m_eventId = *id;
    domain::NewEvent input;
    input.id = m_eventId;
    input.name = "Simulated open play";
    input.mode = domain::EventMode::GAME_BASED;
    input.format = m_options.format;
    input.configuration = domain::EventConfiguration::gameBased();
    input.createdAt = m_clock.nowMs();
    auto created = domain::createEvent(input);
    if (!created)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, created.error().message);
    auto running = domain::startEvent(*created, m_clock.nowMs());
    if (!running)
        return Error::of(ErrorCode::INVALID_RUNTIME_STATE, running.error().message);
    auto stored = env().persistence.transactionManager.run(
        [&](const persistence::Transaction& tx) -> Result<void> {
            // The event is saved ahead of its court rows, which carry its id; the first failed
            // save ends the work.
            if (auto saved = env().persistence.events.save(*running, tx); !saved)
                return saved;
            for (const auto& court : m_courtIds)
                if (auto saved = env().persistence.eventCourts.save({m_eventId, court, true}, tx);
                    !saved)
                    return saved;
            return success();
        });
    if (!stored)
        return stored.error();
    // Control is taken before the first check-in, because check-ins and all later commands run
    // through the controller.
    if (controller().acquire(m_eventId) != runtime::ControlMode::CONTROLLER)
        return Error::of(ErrorCode::NOT_EVENT_CONTROLLER,
                         "The simulated window could not take control.");
    planArrivalsAndDepartures();
    for (const auto& player : m_atStart)
        checkIn(player);
    // Courts open one minute in, when the players present from the start have been checked in.
    for (const auto& court : m_courtIds)
        m_plan.push_back({m_clock.nowMs() + kMinute, Happening::Kind::COURT_FREE, court});
    sortPlan();

    runtime::ProposalGeneration generation(env(), m_app->matchingExecutor(), controller());
    runtime::PendingProposals proposals(env(), m_app->matchingExecutor(), controller());
    runtime::Games games(env());
    std::map<std::string, std::string> gameCourt;
    std::uniform_int_distribution<Instant> length(9 * kMinute, 15 * kMinute);
    std::uniform_int_distribution<int> loserScore(8, 19);
    std::bernoulli_distribution firstWins(0.5);
    const Instant end = kNightStart + m_options.minutes * kMinute;
    int played = 0;
    for (int steps = 0; steps < kStepLimit && !m_plan.empty(); ++steps) {
        // New happenings are pushed at the back without sorting again, so the earliest is searched
        // for each time. Among equal instants the one nearest the front wins.
        auto soonest =
            std::min_element(m_plan.begin(),
                             m_plan.end(),
                             [](const Happening& a, const Happening& b) { return a.at < b.at; });
        // Copied because the erase below invalidates the iterator.
        const Happening h = *soonest;
        m_plan.erase(soonest);
        // Past the end only running games still count. The COURT_FREE that such a game queues is
        // itself past the end and dropped here, so the plan runs dry.
        if (h.at > end && h.kind != Happening::Kind::GAME_ENDS)
            continue;
        // The clock never moves back: a happening that is already overdue takes place now.
        m_clock.setNowMs(std::max(m_clock.nowMs(), h.at));
        switch (h.kind) {
        case Happening::Kind::ARRIVE:
            checkIn(h.id);
            break;
        case Happening::Kind::LEAVE:
            leave(h.id);
            break;
        case Happening::Kind::GAME_ENDS: {
            const bool first = firstWins(m_draws);
            // The loser gets 8 to 19 points against 21, so the winner leads by at least two; a
            // second-team win with a draw of 13 is stored as 13 to 21.
            const std::int64_t other = loserScore(m_draws);
            domain::GameResult result{first ? domain::GameOutcome::TEAM_1_WIN
                                            : domain::GameOutcome::TEAM_2_WIN,
                                      first ? 21 : other,
                                      first ? other : 21};
            auto finished = controller().runMutation<runtime::GameCommandResult>(m_eventId, [&] {
                return games.finishGame({m_actor, h.id, revision()}, result);
            });
            if (!finished)
                noteFailure("FINISH_GAME", finished.error());
            ++played;
            m_plan.push_back({m_clock.nowMs(), Happening::Kind::COURT_FREE, gameCourt[h.id]});
            break;
        }
        case Happening::Kind::COURT_FREE: {
            // The sample is taken whether or not a game comes out, so failed attempts count in the
            // timings too.
            auto proposed = m_roundGenerations.measure([&] {
                return controller().runMutation<runtime::GenerationResult>(m_eventId, [&] {
                    runtime::GenerationRequest request;
                    request.actorUserId = m_actor;
                    request.eventId = m_eventId;
                    request.expectedRevision = revision();
                    request.courtId = h.id;
                    return generation.generateGame(request);
                });
            });
            if (!proposed) {
                // Nobody free to play yet: look again in a minute.
                m_plan.push_back({m_clock.nowMs() + kMinute, Happening::Kind::COURT_FREE, h.id});
                break;
            }
            // The revision is read afresh here, as generating the proposal may have changed it.
            auto accepted = controller().runMutation<runtime::AcceptGameResult>(m_eventId, [&] {
                return proposals.acceptGame({m_actor, m_eventId, revision(), h.id});
            });
            if (!accepted) {
                noteFailure("ACCEPT_GAME", accepted.error());
                m_plan.push_back({m_clock.nowMs() + kMinute, Happening::Kind::COURT_FREE, h.id});
                break;
            }
            // GAME_ENDS carries only the game's id, so the court to free is looked up here later.
            gameCourt[accepted->gameId] = h.id;
            m_plan.push_back(
                {m_clock.nowMs() + length(m_draws), Happening::Kind::GAME_ENDS, accepted->gameId});
            break;
        }
        case Happening::Kind::AUTO_START_OFF:
        case Happening::Kind::AUTO_START_ON:
        case Happening::Kind::OPERATOR_START:
            break; // a game night has no rounds to start
        }
        // Jobs posted during this happening run before the next one, while the clock still shows
        // its instant.
        drainPosted();
    }
    auto night = runtime::EventReader(env()).openEvent(m_eventId);
    if (!night)
        return night.error();
    // Rounds are passed as 0 because the sit-out figures, their only use, are left out in GAMES
    // mode.
    Json report = summary(*night, 0, NightMode::GAMES);
    report["mode"] = "games";
    report["gamesFinished"] = played;
    std::size_t withResult = 0;
    for (const auto& game : night->games)
        if (game.result)
            ++withResult;
    report["gamesWithResult"] = withResult;
    return report;
}

} // namespace qv::simulation
