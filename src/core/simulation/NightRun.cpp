/*
 * Holds the run from opening the application to handing back the report, together with the actions
 * both kinds of night share. The application is wired to a fake clock, a manual scheduler and
 * in-memory stores, so simulated time moves only when the code moves it. Opening must come first,
 * since env() and controller() reach through m_app, and seeding second, since the nights need its
 * ids. Commands go through the controller with a freshly read revision, and their failures are
 * collected for the report instead of stopping the night.
 */
#include "simulation/NightRun.h"

#include "runtime/AttendanceService.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventReader.h"
#include "runtime/StartClubEvent.h"
#include "runtime/matching/MatchingEmphasis.h"

#include <algorithm>

// A simulated night: its services, and what the club and the operator do in every kind of night.
namespace qv::simulation {

// One engine, seeded from the options, serves every draw. Adding or reordering a draw therefore
// changes all later ones for the same seed.
NightRun::NightRun(NightOptions options, std::filesystem::path directory)
    : m_options(options)
    , m_directory(std::move(directory))
    , m_draws(options.seed)
{}

NightRun::NightRun::~NightRun()
{
    // The driver and the session go before the application is disposed of, while the services
    // behind them still exist. m_app is null when opening failed early.
    m_driver.reset();
    m_session.reset();
    if (m_app) [[maybe_unused]]
        auto disposed = m_app->dispose();
}

Result<Json> NightRun::run()
{
    if (auto opened = open(); !opened)
        return opened.error();
    if (auto club = seedClub(); !club)
        return club.error();
    if (m_options.mode == NightMode::GAMES)
        return runGames();
    return runTimed();
}

Result<void> NightRun::open()
{
    application::ApplicationServices::Options options;
    // The services receive pointers to members of this object. Those members are declared before
    // m_app and so are destroyed after it; keep that order.
    options.profileDirectory = m_directory;
    options.preferences = &m_preferences;
    options.sessionStore = &m_sessionStore;
    options.clock = &m_clock;
    options.monotonic = &m_clock;
    options.scheduler = &m_scheduler;
    options.crypto = &m_crypto;
    options.pinIterations = 1000;
    // Jobs are only queued here and wait for drainPosted(), which keeps them on this thread and at
    // a known point of the night.
    options.dispatcher = [this](std::function<void()> job) { m_posted.push_back(std::move(job)); };
    options.consoleOutput = [](diagnostics::LogLevel, std::string_view) {};
    auto created = application::ApplicationServices::create(std::move(options));
    if (!created)
        return created.error();
    // Stored before the storage is opened, so that the destructor disposes of the application even
    // if opening fails.
    m_app = std::move(*created);
    return m_app->storage().open();
}

void NightRun::drainPosted()
{
    while (!m_posted.empty()) {
        // The job leaves the queue before it runs. Jobs it posts join the back and run in this
        // same drain, so a job that always posts another would keep the loop going.
        auto job = std::move(m_posted.front());
        m_posted.pop_front();
        job();
    }
}

std::int64_t NightRun::revision()
{
    // A failed read gives 0 rather than an error; the command using it then carries 0 as its
    // expected revision.
    auto revision = env().persistence.events.getRevision(m_eventId);
    return revision.valueOr(0);
}

void NightRun::noteFailure(const char* what, const Error& error)
{
    Json failure{{"action", what},
                 {"code", error.codeName()},
                 {"message", error.message},
                 {"at", minuteOf(m_clock.nowMs())}};
    // The reason code is copied only when the details are an object that has one, so readers of
    // the report cannot count on the field.
    if (error.details.is_object() && error.details.contains("reasonCode"))
        failure["reasonCode"] = error.details["reasonCode"];
    m_failures.push_back(std::move(failure));
}

double NightRun::minuteOf(Instant at)
{
    // Minutes since the start, with fractions: 90,000 ms after kNightStart gives 1.5.
    return static_cast<double>(at - kNightStart) / static_cast<double>(kMinute);
}

void NightRun::checkIn(const std::string& playerId)
{
    // The follow-up runs inside the measured mutation, so its time is part of the check-in sample.
    // It is handed the revision the check-in returned, and is skipped when no m_followUp has been
    // set up.
    auto done = m_checkIns.measure([&] {
        return controller().runMutation<runtime::AttendanceResult>(
            m_eventId, [&]() -> Result<runtime::AttendanceResult> {
                runtime::CheckInRequest request;
                request.actorUserId = m_actor;
                request.eventId = m_eventId;
                request.playerId = playerId;
                request.expectedRevision = revision();
                auto checkedIn = runtime::AttendanceService(env()).checkInPlayer(request);
                if (checkedIn && m_followUp)
                    runtime::runFollowUp(m_followUp->completion(),
                                         {m_actor,
                                          m_eventId,
                                          checkedIn->revision,
                                          runtime::FollowUpTrigger::CHECK_IN},
                                         *checkedIn,
                                         "Player checked in");
                return checkedIn;
            });
    });
    // A failed check-in is noted and the night goes on without the player. Warnings of a
    // successful one join the same list, but without a code or minute.
    if (!done)
        noteFailure("CHECK_IN", done.error());
    else
        for (const auto& warning : done->warnings)
            m_failures.push_back({{"action", "CHECK_IN_FOLLOW_UP"}, {"message", warning.message}});
}

void NightRun::leave(const std::string& playerId)
{
    auto night = runtime::EventReader(env()).openEvent(m_eventId);
    if (!night)
        return noteFailure("LEAVE", night.error());
    const auto* attendance = night->findAttendance(playerId);
    // A player without attendance has nothing to leave, and this is not noted as a failure.
    if (attendance == nullptr)
        return;
    // Starts as a success. The branches below return different result types, so the second one
    // copies over only its error.
    Result<runtime::CommandOutcome> done = runtime::CommandOutcome{};
    const bool onCourt =
        std::any_of(night->games.begin(), night->games.end(), [&](const domain::Game& game) {
            if (game.status != domain::GameStatus::PLAYING)
                return false;
            // Players of both teams are searched, and only in games being played; a finished game
            // does not hold anybody back.
            const auto ids = domain::playersOf(game.teams);
            return std::find(ids.begin(), ids.end(), playerId) != ids.end();
        });
    if (onCourt) {
        // On court: the player leaves once the game is over.
        done = controller().runMutation<runtime::CommandOutcome>(m_eventId, [&] {
            return runtime::ClubPlayerLifecycle(env()).setFutureDisposition(
                {m_actor, m_eventId, playerId, domain::FutureDisposition::LEAVE_EVENT, revision()});
        });
    } else {
        auto left = controller().runMutation<runtime::AttendanceResult>(m_eventId, [&] {
            return runtime::AttendanceService(env()).leavePlayer(
                {m_actor, m_eventId, playerId, revision()});
        });
        if (!left)
            done = left.error();
    }
    if (!done)
        return noteFailure("LEAVE", done.error());
    // A player who left at once cannot play the prepared round: the operator asks for a new
    // one, as the board would show them (otherwise the round stays blocked until somebody
    // acts).
    if (!onCourt && night->pendingProposal && night->pendingProposal->round()) {
        // The night was read before the departure, so this is the round as it was prepared with
        // the player still present.
        const auto& round = *night->pendingProposal->round();
        const bool inRound =
            std::any_of(round.assignments.begin(), round.assignments.end(), [&](const auto& game) {
                const auto ids = domain::playersOf(game.teams);
                return std::find(ids.begin(), ids.end(), playerId) != ids.end();
            });
        if (inRound)
            regenerate();
    }
}

void NightRun::regenerate()
{
    // Works like the operator's request for a new round: it names no court and shares its timing
    // samples with the other generations.
    runtime::ProposalGeneration generation(env(), m_app->matchingExecutor(), controller());
    auto generated = m_roundGenerations.measure([&] {
        return controller().runMutation<runtime::GenerationResult>(m_eventId, [&] {
            runtime::GenerationRequest request;
            request.actorUserId = m_actor;
            request.eventId = m_eventId;
            request.expectedRevision = revision();
            return generation.generateRound(request);
        });
    });
    // Counts requests, including those that fail and are noted below.
    ++m_operatorRegenerations;
    if (!generated)
        noteFailure("REGENERATE", generated.error());
}

Result<std::string> NightRun::startNight(domain::EventFormat format)
{
    auto started = runtime::StartClubEvent(env()).start({m_actor, m_profileId, {}, std::nullopt});
    if (!started)
        return started.error();
    const std::string id = started->event.id;
    // The matching policy is set per event, so it has to wait for the id and comes before the
    // caller can ask for a round.
    runtime::MatchingEmphasis(m_preferences).setForEvent(id, m_options.policy);
    // A doubles night keeps the event as started. For another format the stored event is read,
    // copied and saved with only the format changed, all under one transaction.
    if (format != domain::EventFormat::DOUBLES) {
        auto stored = env().persistence.transactionManager.run(
            [&](const persistence::Transaction& tx) -> Result<void> {
                auto event = env().persistence.events.findById(id, tx);
                if (!event)
                    return event.error();
                domain::Event changed = **event;
                changed.format = format;
                return env().persistence.events.save(changed, tx);
            });
        if (!stored)
            return stored.error();
    }
    return id;
}

Result<Json> simulateNight(const NightOptions& options, const std::filesystem::path& directory)
{
    // The run lives only for this call: the report is built first, then the destructor shuts the
    // application down. The directory is left in place.
    NightRun night(options, directory);
    return night.run();
}

} // namespace qv::simulation
