/*
 * Plays a simulated club night through the program's own services on a data root, and can report
 * that night's state without playing it. A run loads or creates the stored settings, starts the
 * application, seeds the club, finds or starts the event, plans the arrivals and then loops. Each
 * pass of the loop runs posted jobs and due timers on a scaled clock, then acts as the operator
 * would. Check-ins, rounds and the ending go through the event controller, and progress is printed
 * as JSON lines. Settings and records stay in the data root, so a later run continues the same
 * night.
 */
#include "commands/DataRootNight.h"

#include "application/LocalStorage.h"
#include "application/StartupCoordinator.h"
#include "commands/ScaledClock.h"
#include "commands/SimulatedClub.h"
#include "diagnostics/Logger.h"
#include "domain/EnumText.h"
#include "persistence/PersistenceBundle.h"
#include "platform/Channel.h"
#include "platform/Crypto.h"
#include "platform/DataLocation.h"
#include "platform/KeyValueStore.h"
#include "runtime/AttendanceService.h"
#include "runtime/EventAdministration.h"
#include "runtime/StartClubEvent.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "runtime/proposals/RoundCompletion.h"
#include "runtime/recovery/ContinuationAssessment.h"
#include "runtime/recovery/EventContinuation.h"

#include <algorithm>
#include <deque>
#include <ostream>
#include <random>
#include <set>

namespace qv::cli {
namespace {

using runtime::Instant;
// Instants count milliseconds, so a night of 180 minutes spans 10,800,000.
constexpr Instant kMinute = 60'000;
// The longest wall-clock sleep between two looks at the night, so the loop notices what the
// night's own clock did (a hold, the end) soon after it happened.
constexpr std::int64_t kLookEveryWallMs = 50;

// Playing a night and reporting its status both find the profile through this function, so they
// look at the same directory for the same data root.
std::filesystem::path profileDirectoryOf(const std::filesystem::path& dataRoot)
{
    return platform::resolveDataLocation({dataRoot.string(), std::nullopt, {}}).profileDirectory;
}

// One run of the program over one night, from start-up until the night is over, closed early or
// failed. It owns the clock, scheduler, stores and job queue that the application is given
// pointers to, so it must outlive the coordinator it creates.
class Night
{
public:
    // The profile directory is worked out from the member m_dataRoot, because the parameter has
    // already been moved from. This relies on m_dataRoot being declared before m_profileDirectory.
    Night(const SimulatedNightSettings& settings,
          std::filesystem::path dataRoot,
          std::optional<int> closeAfterMinutes,
          std::ostream& out)
        : m_settings(settings)
        , m_closeAfterMinutes(closeAfterMinutes)
        , m_dataRoot(std::move(dataRoot))
        , m_profileDirectory(profileDirectoryOf(m_dataRoot))
        , m_out(out)
        , m_clock(settings.clockOrigin, settings.wallOrigin, settings.speed)
        , m_scheduler(m_clock)
    {}

    ~Night()
    {
        // The subscription ends before its listener is closed, and the coordinator is disposed of
        // last. Each part is tested first, since run() may have failed before creating it.
        if (m_stopListening)
            m_stopListening();
        if (m_listener)
            m_listener->close();
        if (m_coordinator) [[maybe_unused]]
            auto disposed = m_coordinator->dispose();
    }

    Result<void> run()
    {
        // Listening starts before the application does, so changes announced during start-up are
        // printed too.
        listenForChanges();
        if (auto started = startUp(); !started)
            return started;
        // Done on every run, also for a continued night: findNight() needs the profile id to start
        // an event, and planArrivals() needs the player ids.
        auto club = seedSimulatedClub(env(), m_actor, m_organisationId, m_settings);
        if (!club)
            return club.error();
        m_playerIds = club->playerIds;
        m_profileId = club->profileId;
        // Three answers are possible: an error, no event id because the night is already over, or
        // the id of the event to play.
        auto night = findNight();
        if (!night)
            return night.error();
        if (!*night)
            return success(); // over, and said so
        m_eventId = **night;
        if (auto planned = planArrivals(); !planned)
            return planned;
        return playOn();
    }

private:
    // These helpers reach through m_coordinator, so they may be used only after startUp() has
    // created it.
    application::ApplicationServices& app() { return *m_coordinator->services(); }
    services::ServiceEnvironment& env() { return app().environment(); }
    runtime::EventController& controller() { return app().eventController(); }
    runtime::EventSession& session() { return *m_coordinator->eventSession(); }

    void print(Json line)
    {
        // Flushed at once, so that a kill never takes a printed line with it.
        m_out << line.dump() << std::endl;
    }

    // A second endpoint on the profile's change channel hears every change the window announces,
    // which the mutation gate does only after the change committed.
    void listenForChanges()
    {
        // Jobs of this endpoint run in place instead of going through m_posted, so a change line
        // does not wait for the next drainPosted().
        m_listener = std::make_unique<runtime::ChangeNotifier>(
            platform::ChannelHub::instance().open(m_profileDirectory.string(),
                                                  std::string(runtime::kChangeChannel),
                                                  [](auto job) { job(); }));
        m_stopListening = m_listener->subscribe([this](const runtime::ChangeMessage& change) {
            print({{"eventId", change.eventId}, {"revision", change.revision}});
        });
    }

    // The program's own start: services, database, owner organisation, then first-run setup or
    // the operator's sign-in, after which the running night is opened and checked.
    Result<void> startUp()
    {
        // The options hold plain pointers to members of this object; nothing here hands over
        // ownership.
        application::StartupCoordinator::Options options;
        auto& services = options.services;
        services.profileDirectory = m_profileDirectory;
        services.preferences = &m_preferences;
        services.sessionStore = &m_sessionStore;
        // The same scaled clock serves as wall clock and monotonic clock, so both move at the
        // night's speed.
        services.clock = &m_clock;
        services.monotonic = &m_clock;
        services.scheduler = &m_scheduler;
        services.crypto = &m_crypto;
        services.pinIterations = 1000;
        // Jobs are only queued here. Those posted during start-up wait until playOn() first drains
        // the queue.
        services.dispatcher = [this](std::function<void()> job) {
            m_posted.push_back(std::move(job));
        };
        services.consoleOutput = [](diagnostics::LogLevel, std::string_view) {};
        options.buildId = "quorvel-cli simulate";
        m_coordinator =
            std::make_unique<application::StartupCoordinator>(std::move(options), m_state);
        m_coordinator->start();

        using shell::BootstrapState;
        const auto state = m_state.state();
        if (state.bootstrapState == BootstrapState::FATAL_ERROR)
            return Error::of(ErrorCode::UNEXPECTED_FAILURE,
                             state.fatalError ? state.fatalError->message : "Start-up failed.");
        // A new data root needs its first setup. Otherwise the club exists already, and the
        // simulated administrator is looked up in the owner organisation and signed in.
        if (state.bootstrapState == BootstrapState::SETUP_REQUIRED) {
            auto organisation = m_coordinator->setup(simulatedClubSetup());
            if (!organisation)
                return organisation.error();
        } else {
            const auto owner = m_state.state().ownerOrganisation;
            if (!owner)
                return Error::of(ErrorCode::SETUP_REQUIRED);
            auto admin = findSimulatedAdmin(app().userManagement(), owner->id);
            if (!admin)
                return admin.error();
            if (auto signedIn = m_coordinator->login(*admin, kSimulatedAdminPin); !signedIn)
                return signedIn.error();
        }
        // Read again because setup or login has changed the state since; this one check covers
        // both branches before the ids are taken over.
        const auto after = m_state.state();
        if (!after.currentUser || !after.ownerOrganisation)
            return Error::of(ErrorCode::AUTHENTICATION_REQUIRED,
                             "The simulated operator could not sign in.");
        m_actor = after.currentUser->id;
        m_organisationId = after.ownerOrganisation->id;
        return success();
    }

    // The running night (continued), or a new one when none was ever played here; nothing when
    // the night is over.
    Result<std::optional<std::string>> findNight()
    {
        // A new event is started only when the list is empty, so a data root whose night has ended
        // reports that it is over instead of beginning another.
        auto events = env().persistence.events.list();
        if (!events)
            return events.error();
        for (const auto& event : *events) {
            if (event.status != domain::EventStatus::RUNNING)
                continue;
            // A kill may have come between the start and the switch.
            if (auto format = switchToSingles(event.id); !format)
                return format.error();
            // The start-up path opened it when it settled the running event.
            if (!session().eventId() || *session().eventId() != event.id)
                m_coordinator->openEvent(event.id);
            print(startLine("continued", event.id));
            return std::optional(event.id);
        }
        // There are events but none is running: the last one in the list is reported, with
        // revision 0 if its revision cannot be read.
        if (!events->empty()) {
            const auto& last = events->back();
            print({{"night", "over"},
                   {"eventId", last.id},
                   {"revision", env().persistence.events.getRevision(last.id).valueOr(0)}});
            return std::optional<std::string>();
        }
        auto started =
            runtime::StartClubEvent(env()).start({m_actor, m_profileId, {}, std::nullopt});
        if (!started)
            return started.error();
        // Started outside the gate (nobody controlled it yet): its line is written here.
        print({{"eventId", started->event.id}, {"revision", started->revision}});
        // The format is switched before the session opens the event, so the session's first view
        // already shows singles.
        if (auto format = switchToSingles(started->event.id); !format)
            return format.error();
        m_coordinator->openEvent(started->event.id);
        print(startLine("started", started->event.id));
        return std::optional(started->event.id);
    }

    // The template knows no format: a singles night is switched before anybody checks in.
    Result<void> switchToSingles(const std::string& eventId)
    {
        if (!m_settings.singles)
            return success();
        auto& store = env().persistence;
        // The checks and the save share one transaction, so nobody can check in between the look
        // at the attendance and the change of format.
        auto switched =
            store.transactionManager.run([&](const persistence::Transaction& tx) -> Result<bool> {
                auto event = store.events.findById(eventId, tx);
                // A failed read passes on its own error; a read that worked but found no event
                // becomes NOT_FOUND.
                if (!event || !*event)
                    return event ? Error::of(ErrorCode::NOT_FOUND) : event.error();
                auto attendance = store.attendance.listByEvent(eventId, tx);
                if (!attendance)
                    return attendance.error();
                // Makes a repeated call harmless: an event that is already singles, or that has
                // any attendance, is left as it is. False means nothing was changed, which is not
                // an error.
                if ((*event)->format == domain::EventFormat::SINGLES || !attendance->empty())
                    return false;
                domain::Event changed = **event;
                changed.format = domain::EventFormat::SINGLES;
                if (auto saved = store.events.save(changed, tx); !saved)
                    return saved.error();
                return true;
            });
        if (!switched)
            return switched.error();
        return success();
    }

    // Describes the night as the session sees it. Revision, phase, round and hold reason are added
    // only when known, so readers of the line must expect them to be absent.
    Json startLine(const char* how, const std::string& eventId)
    {
        Json line{{"night", how},
                  {"eventId", eventId},
                  {"session", std::string(runtime::sessionStatusName(session().state().status))}};
        if (const auto& open = session().state().openEvent) {
            line["revision"] = open->revision;
            if (open->runtime) {
                line["phase"] = std::string(domain::enumName(open->runtime->phase));
                line["round"] = open->runtime->roundNumber;
                if (open->runtime->holdReason)
                    line["holdReason"] = std::string(domain::enumName(*open->runtime->holdReason));
            }
        }
        return line;
    }

    // Who arrives when: three quarters at the start, the rest during the first 60% of the
    // night, drawn from the seed so every start of the night plans the same arrivals.
    Result<void> planArrivals()
    {
        auto event = env().persistence.events.findById(m_eventId);
        if (!event || !*event)
            return event ? Error::of(ErrorCode::NOT_FOUND) : event.error();
        // Taken from the event's record and not from the current time, so a continued night keeps
        // its original start, end and arrival times.
        m_nightStart = (*event)->startedAt.value_or((*event)->createdAt);
        m_nightEnd = m_nightStart + m_settings.minutes * kMinute;
        std::vector<std::string> order = m_playerIds;
        // The seed fixes both the shuffle and the later draws. Changing the order in which numbers
        // are drawn would change the plan of a night already under way.
        std::mt19937_64 draws(m_settings.seed + 1);
        std::shuffle(order.begin(), order.end(), draws);
        // Integer division rounds down: of 22 players 5 come late and 17 are there at the start,
        // and with fewer than 4 players nobody is late.
        const std::size_t late = m_settings.spreadArrivals ? order.size() / 4 : 0;
        // For 180 minutes the late arrivals fall between minute 1 and minute 108.
        std::uniform_int_distribution<Instant> arrival(
            m_nightStart + kMinute, m_nightStart + m_settings.minutes * kMinute * 6 / 10);
        for (std::size_t n = 0; n < order.size(); ++n)
            m_arrivals.push_back(
                {n < order.size() - late ? m_nightStart : arrival(draws), order[n]});
        // checkInArrivals() stops at the first arrival still to come, so the list must be in order
        // of time; equal times are ordered by player id.
        std::stable_sort(m_arrivals.begin(), m_arrivals.end());
        return success();
    }

    // Runs the night on the calling thread. It returns success when the night is over or closed
    // early, and an error when the event cannot be shown, continued or ended.
    Result<void> playOn()
    {
        for (;;) {
            drainPosted();
            m_scheduler.runDue();
            // Drained a second time because a timer that was just run may have posted jobs, and
            // the session state read below should include their effect.
            drainPosted();
            const auto& shown = session().state();
            if (shown.status == runtime::SessionStatus::ERROR
                || shown.status == runtime::SessionStatus::NOT_FOUND)
                return Error::of(ErrorCode::QUERY_FAILED,
                                 shown.message.value_or("The night could not be opened."));
            if (!shown.openEvent)
                return Error::of(ErrorCode::QUERY_FAILED, "The night is not open.");
            const bool held = shown.status == runtime::SessionStatus::RECOVERY_REQUIRED;
            // A held night, or a continuation that is only half done, comes before everything
            // else. The loop then starts over without sleeping, so that the new state is looked at
            // first.
            if (held || m_continuationOwed) {
                if (auto continued = continueNight(); !continued)
                    return continued;
                continue;
            }
            // Counted from the start of the night, not of this run: with 30, a run continued at
            // minute 40 closes on the first pass that needs no continuation. The event is left
            // running, so a later run can take it up again.
            if (m_closeAfterMinutes
                && m_clock.nowMs() >= m_nightStart + *m_closeAfterMinutes * kMinute) {
                print({{"night", "closed"}, {"eventId", m_eventId}, {"revision", revision()}});
                return success();
            }
            if (m_clock.nowMs() >= m_nightEnd) {
                if (auto ended = endNight(); !ended)
                    return ended;
                // Still false while the last round is being played or when the ending has to be
                // tried again; the loop then goes on as usual.
                if (m_over)
                    return success();
            }
            checkInArrivals();
            startFirstRound();
            // The wall-clock limit is converted into the night's time: at speed 60, 50 ms of sleep
            // are 3,000 ms of the night.
            Instant next = m_clock.nowMs() + kLookEveryWallMs * m_clock.speed();
            // A negative instant means that no timer is set. An earlier timer shortens the sleep,
            // so it is not run late.
            if (const Instant timer = m_scheduler.nextInstantMs(); timer >= 0)
                next = std::min(next, timer);
            m_clock.sleepUntil(next);
        }
    }

    void drainPosted()
    {
        // Each job is taken out of the queue before it runs, because it may post further jobs;
        // those are run in the same call.
        while (!m_posted.empty()) {
            auto job = std::move(m_posted.front());
            m_posted.pop_front();
            job();
        }
    }

    // Read from the database and not from the session, whose view may lag behind. A failed read
    // gives 0.
    std::int64_t revision() { return env().persistence.events.getRevision(m_eventId).valueOr(0); }

    // Prints a refused action as a JSON line. It does not end the night; that is left to the
    // caller.
    void note(const char* action, const Error& error)
    {
        print({{"action", action}, {"code", error.codeName()}, {"message", error.message}});
    }

    void checkInArrivals()
    {
        const auto& night = *session().state().openEvent;
        runtime::ProposalFollowUp followUp(env(), app().matchingExecutor(), controller());
        bool checkedIn = false;
        // The list is sorted, so the first arrival in the future ends the pass.
        for (const auto& [at, playerId] : m_arrivals) {
            if (at > m_clock.nowMs())
                break;
            // Attendance covers players checked in by an earlier run, when m_arrived starts empty;
            // m_arrived covers those already tried in this run.
            if (night.findAttendance(playerId) != nullptr || m_arrived.contains(playerId))
                continue;
            // Recorded before the attempt, so a refused check-in is noted once and not tried again
            // on every pass.
            m_arrived.insert(playerId);
            auto done = controller().runMutation<runtime::AttendanceResult>(
                m_eventId, [&]() -> Result<runtime::AttendanceResult> {
                    runtime::CheckInRequest request;
                    request.actorUserId = m_actor;
                    request.eventId = m_eventId;
                    request.playerId = playerId;
                    // Read anew for each player, since a check-in earlier in this loop may have
                    // raised the revision.
                    request.expectedRevision = revision();
                    auto result = runtime::AttendanceService(env()).checkInPlayer(request);
                    // The follow-up runs only after a successful check-in, still inside the
                    // mutation, and is given the revision that check-in produced.
                    if (result)
                        runtime::runFollowUp(followUp.completion(),
                                             {m_actor,
                                              m_eventId,
                                              result->revision,
                                              runtime::FollowUpTrigger::CHECK_IN},
                                             *result,
                                             "Player checked in");
                    return result;
                });
            if (!done)
                note("CHECK_IN", done.error());
            checkedIn = true;
        }
        // One refresh after the loop is enough for all arrivals of this pass, and it also follows
        // a refused check-in.
        if (checkedIn)
            session().refresh();
    }

    // The operator starts the first round a minute into the night (and again after a start-up
    // that found the night still waiting for it); every later round the timer starts.
    void startFirstRound()
    {
        const auto& night = *session().state().openEvent;
        if (!night.runtime || night.runtime->phase != domain::RuntimePhase::READY
            || night.runtime->roundNumber != 0 || m_clock.nowMs() < m_nightStart + kMinute
            || m_clock.nowMs() < m_nextFirstRoundTry)
            return;
        // Set before the attempt, so a failure is retried once per minute of the night and not on
        // every pass; at speed 60 that is once per second of real time.
        m_nextFirstRoundTry = m_clock.nowMs() + kMinute;
        // A proposal that already holds a round is used as it is; a new one is generated only when
        // there is none.
        if (!night.pendingProposal || !night.pendingProposal->round())
            if (!generateRound())
                return;
        startApprovedRound();
    }

    // Has a round proposed and tells whether that worked. The session is refreshed either way, so
    // the caller's next look at it is current.
    bool generateRound()
    {
        runtime::ProposalGeneration generation(env(), app().matchingExecutor(), controller());
        auto generated = controller().runMutation<runtime::GenerationResult>(m_eventId, [&] {
            runtime::GenerationRequest request;
            request.actorUserId = m_actor;
            request.eventId = m_eventId;
            request.expectedRevision = revision();
            return generation.generateRound(request);
        });
        session().refresh();
        if (!generated)
            note("GENERATE_ROUND", generated.error());
        return static_cast<bool>(generated);
    }

    // Accepts the pending proposal, which starts the round. A refusal is only noted; while the
    // first round is still waiting, startFirstRound() tries again a minute later.
    void startApprovedRound()
    {
        auto started = controller().runMutation<runtime::RoundStartResult>(m_eventId, [&] {
            return runtime::RoundAcceptance(env(), &app().matchingExecutor(), controller())
                .accept({m_actor, m_eventId, nullptr});
        });
        session().refresh();
        if (!started)
            note("START_ROUND", started.error());
    }

    // Continue Event, as the operator answers the continuation panel: the round finished on
    // court when the panel asks (its end of play passed while nothing ran), and the next round
    // had not started (nothing could start it). Assignments it asks for are prepared again.
    Result<void> continueNight()
    {
        const auto& night = *session().state().openEvent;
        const auto assessment = runtime::assessContinuation(
            night, m_clock.nowMs(), runtime::DeadlineAssessment::OPERATOR);
        // Stays empty unless the assessment asks one of these two questions, so nothing is
        // confirmed that was not asked.
        std::optional<runtime::Confirmation> confirmation;
        if (assessment.step == runtime::ContinuationStep::CONFIRM_FINISHED)
            confirmation = runtime::Confirmation::ROUND_FINISHED;
        else if (assessment.step == runtime::ContinuationStep::CONFIRM_NOT_STARTED)
            confirmation = runtime::Confirmation::NEXT_ROUND_NOT_STARTED;
        runtime::ContinuationRequest request;
        request.actorUserId = m_actor;
        request.eventId = m_eventId;
        // Uses the revision of the view just assessed, not the newest one: if the night has
        // changed since, the answer may no longer fit and must be refused as stale.
        request.expectedRevision = night.revision;
        request.confirmation = confirmation;
        request.controllerMode = runtime::ControlMode::CONTROLLER;
        // A callback and not a fixed value, so control of the event can be checked again at the
        // moment it matters.
        request.controllerStillActive = [this] { return controller().isController(m_eventId); };
        auto outcome = controller().runMutation<runtime::ContinuationOutcome>(
            m_eventId, [&] { return app().eventContinuation().continueEvent(request); });
        session().refresh();
        // Ends a night that keeps asking without getting anywhere. Twenty attempts in a row may
        // pass; the 21st returns an error whatever its outcome, with that outcome in the details.
        if (++m_continuationTries > 20)
            return Error::of(ErrorCode::RECOVERY_REQUIRED,
                             "The night could not be continued.",
                             outcome
                                 ? Json{{"status", std::string(domain::enumName(outcome->status))}}
                                 : Json{{"code", outcome.error().codeName()},
                                        {"message", outcome.error().message}});
        if (!outcome) {
            note("CONTINUE_EVENT", outcome.error());
            // Returns before m_continuationOwed is changed, so an unfinished continuation stays
            // owed. The attempt still counts towards the limit.
            if (outcome.error().code == ErrorCode::STALE_REVISION)
                return success(); // looked at again on the next pass
            return outcome.error();
        }
        Json line{{"continuation", std::string(domain::enumName(outcome->status))},
                  {"eventId", m_eventId},
                  {"revision", outcome->revision}};
        if (confirmation)
            line["confirmation"] = std::string(domain::enumName(*confirmation));
        print(std::move(line));
        using runtime::ContinuationStatus;
        // Cleared first; only the cases below that need another pass set it again.
        m_continuationOwed = false;
        switch (outcome->status) {
        case ContinuationStatus::NEEDS_INSPECTION:
            return Error::of(ErrorCode::RECOVERY_REQUIRED,
                             "The night's records need inspecting; nothing was guessed.",
                             {{"reasonCodes", outcome->assessment.reasonCodes}});
        // The next pass assesses the refreshed night and can then send the confirmation it asks
        // for.
        case ContinuationStatus::NEEDS_CONFIRMATION:
            m_continuationOwed = true;
            break;
        case ContinuationStatus::NEEDS_ASSIGNMENTS:
            // Before the first round the assignments wait for players; later the operator
            // prepares the round again and continues.
            if (outcome->assessment.roundNumber > 0) {
                // Generating only prepares the assignments; the continuation owed to the next pass
                // is what takes the night further.
                generateRound();
                m_continuationOwed = true;
            }
            break;
        // The first round is left to startFirstRound(), which keeps to its own waiting time; a
        // later round is started here.
        case ContinuationStatus::MANUAL_START_READY:
            if (outcome->assessment.roundNumber > 0)
                startApprovedRound();
            break;
        case ContinuationStatus::RUNNING:
        case ContinuationStatus::COUNTDOWN:
            break;
        }
        // The limit is on attempts in a row, so a finished continuation gives the next hold a full
        // count again.
        if (!m_continuationOwed)
            m_continuationTries = 0;
        return success();
    }

    // Play stops at the end of the night: the round on court is played out, then the night
    // ends (at the latest a round's length after the end, whatever the timer is doing).
    Result<void> endNight()
    {
        const auto& night = *session().state().openEvent;
        const bool playing =
            night.runtime && night.runtime->phase == domain::RuntimePhase::ROUND_PLAYING;
        // Seconds become milliseconds: a playing time of 900 seconds allows 900,000 ms, or 15
        // minutes, after the end. Without a snapshot there is no grace.
        const Instant grace =
            night.clubEventSnapshot ? night.clubEventSnapshot->playingDurationSeconds * 1000 : 0;
        if (playing && m_clock.nowMs() < m_nightEnd + grace)
            return success();
        auto ended = controller().runMutation<runtime::EventLifecycleResult>(m_eventId, [&] {
            return runtime::EventAdministration(env()).finishEvent(
                {m_actor, m_eventId, revision()});
        });
        if (!ended) {
            // The night changed in between: m_over stays false, and the next pass tries again with
            // a newly read revision.
            if (ended.error().code == ErrorCode::STALE_REVISION)
                return success();
            return ended.error();
        }
        m_over = true;
        print({{"night", "over"},
               {"eventId", m_eventId},
               {"revision", ended->revision},
               {"round", night.runtime ? night.runtime->roundNumber : 0}});
        return success();
    }

    // A copy, so the settings stay fixed for the whole run; run() has stored them before this
    // object is made.
    SimulatedNightSettings m_settings;
    std::optional<int> m_closeAfterMinutes;
    std::filesystem::path m_dataRoot;
    std::filesystem::path m_profileDirectory;
    // Owned by the caller, whose stream must outlive this object.
    std::ostream& m_out;
    ScaledClock m_clock;
    // Built on m_clock and therefore declared after it.
    ScaledScheduler m_scheduler;
    platform::OpenSslCrypto m_crypto;
    // Both stores live only as long as this object, so no sign-in carries over and startUp() signs
    // the operator in on each run.
    platform::InMemoryKeyValueStore m_preferences;
    platform::InMemoryKeyValueStore m_sessionStore;
    std::deque<std::function<void()>> m_posted;
    application::AppStateStore m_state;
    std::unique_ptr<runtime::ChangeNotifier> m_listener;
    std::function<void()> m_stopListening;
    // Declared after the clock, scheduler, stores, queue and state it uses, so it is destroyed
    // before them.
    std::unique_ptr<application::StartupCoordinator> m_coordinator;
    std::string m_actor;
    std::string m_organisationId;
    std::string m_profileId;
    std::string m_eventId;
    std::vector<std::string> m_playerIds;
    std::vector<std::pair<Instant, std::string>> m_arrivals;
    // Players whose check-in was tried in this run, whether it succeeded or not.
    std::set<std::string> m_arrived;
    Instant m_nightStart = 0;
    Instant m_nightEnd = 0;
    Instant m_nextFirstRoundTry = 0;
    // Set when a continuation needs another pass even if the session no longer reports a hold.
    bool m_continuationOwed = false;
    int m_continuationTries = 0;
    bool m_over = false;
};

} // namespace

Result<void> DataRootNight::run(const Options& options, std::ostream& out)
{
    std::error_code failed;
    // A directory that already exists is no error, so new and continued nights take the same path.
    std::filesystem::create_directories(options.dataRoot, failed);
    if (failed)
        return Error::of(ErrorCode::PERSISTENCE_ERROR,
                         "The data root could not be created.",
                         {{"path", options.dataRoot.string()}});
    SimulatedNightStore store(options.dataRoot);
    auto kept = store.load();
    if (!kept)
        return kept.error();
    const std::int64_t wallNow = platform::SystemClock().nowMs();
    SimulatedNightSettings settings;
    if (*kept) {
        settings = **kept;
        // The new origin is worked out with the old wall origin and speed, so it must come before
        // both are replaced. Kept settings otherwise win over options.fresh.
        if (options.speed && *options.speed != settings.speed) {
            // The clock keeps the time it shows and runs at the new speed from here on.
            settings.clockOrigin =
                ScaledClock(settings.clockOrigin, settings.wallOrigin, settings.speed).nowMs();
            settings.wallOrigin = wallNow;
            settings.speed = *options.speed;
        }
    } else {
        // A profile without stored settings was not made by this command, so it is refused before
        // anything is written to it.
        if (std::filesystem::exists(profileDirectoryOf(options.dataRoot), failed))
            return Error::of(ErrorCode::INVALID_ARGUMENT,
                             "The data root holds a club this command did not set up.");
        settings = options.fresh;
        // The night's clock starts at the present, so its records read like tonight's.
        settings.clockOrigin = wallNow;
        settings.wallOrigin = wallNow;
    }
    // Stored before the night begins, so that a run killed later can be continued with the same
    // seed and clock. Unchanged settings are not written again.
    if (!*kept || settings != **kept)
        if (auto saved = store.save(settings); !saved)
            return saved;
    Night night(settings, options.dataRoot, options.closeAfterMinutes, out);
    return night.run();
}

// Reads the state straight from the database, without starting the application, signing in or
// moving the night on.
Result<Json> DataRootNight::status(const std::filesystem::path& dataRoot)
{
    application::LocalStorage storage(
        {profileDirectoryOf(dataRoot), nullptr, nullptr, nullptr, {}});
    if (auto opened = storage.open(); !opened)
        return opened.error();
    platform::SystemClock clock;
    platform::SteadyClock monotonic;
    platform::OpenSslCrypto crypto;
    persistence::PersistenceBundle persistence(
        {storage.client(), diagnostics::NullLogger::instance(), clock, monotonic, &crypto});
    // The reading is wrapped in a lambda so that each of its returns, errors included, still leads
    // to the storage being closed below.
    auto answer = [&]() -> Result<Json> {
        auto events = persistence.events.list();
        if (!events)
            return events.error();
        if (events->empty())
            return Json{{"night", "none"}};
        // The last event is the fallback, and a running one replaces it. The pointer refers into
        // events, which lives until the lambda returns.
        const domain::Event* shown = &events->back();
        for (const auto& event : *events)
            if (event.status == domain::EventStatus::RUNNING)
                shown = &event;
        auto revision = persistence.events.getRevision(shown->id);
        if (!revision)
            return revision.error();
        Json line{{"eventId", shown->id},
                  {"status", std::string(domain::enumName(shown->status))},
                  {"revision", *revision}};
        auto runtime = persistence.runtimeCheckpoints.findByEvent(shown->id);
        if (!runtime)
            return runtime.error();
        // Phase and round are left out when the event has no checkpoint, which is not an error.
        if (*runtime) {
            line["phase"] = std::string(domain::enumName((*runtime)->phase));
            line["round"] = (*runtime)->roundNumber;
        }
        return line;
    }();
    [[maybe_unused]] auto closed = storage.close();
    return answer;
}

} // namespace qv::cli
