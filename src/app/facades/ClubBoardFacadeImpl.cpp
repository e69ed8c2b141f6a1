/*
 * Runs the club board's commands on an event and reports back what changed. A command goes through
 * command(), which does the service work, refreshes the open event session when the board's
 * picture may be out of date, and only then calls done. The work itself builds a request with the
 * actor and the expected revision, and runs it in the event controller's runMutation. For several
 * commands a follow-up completion comes next and may alter the outcome before it is turned into a
 * report. Round generation, round start and that follow-up are supplied as RoundServices, and each
 * of them may be empty.
 */
#include "facades/ClubBoardFacadeImpl.h"

#include "runtime/AttendanceService.h"
#include "runtime/ClubBoardPlayers.h"
#include "runtime/ClubEventLifecycle.h"
#include "runtime/ClubEventSettings.h"
#include "runtime/ClubPlayerLifecycle.h"
#include "runtime/EventAdministration.h"
#include "runtime/EventPlayerPairings.h"
#include "runtime/EventReader.h"
#include "runtime/Payments.h"
#include "runtime/PlayerDeparture.h"
#include "runtime/matching/MatchingEmphasis.h"
#include "runtime/proposals/ProposalGeneration.h"
#include "runtime/proposals/RoundAcceptance.h"
#include "runtime/proposals/RoundCompletion.h"
#include "window/WindowController.h"

namespace qv::app {

using ui::board::CommandReport;
using ui::board::EventRef;

namespace {

// Inside a command: whether this window still controls the event.
class ControllerCheck final : public runtime::EventControlCheck
{
public:
    // Holds a reference only, so a check is made on the stack inside a command and must not be
    // kept after it.
    explicit ControllerCheck(runtime::EventController& controller)
        : m_controller(controller)
    {}
    [[nodiscard]] bool stillControls(std::string_view eventId) const override
    {
        // The string_view is copied into a std::string because isController is called with one.
        return m_controller.isController(std::string(eventId));
    }

private:
    runtime::EventController& m_controller;
};

// Takes the base type, so the results of the different commands can all be passed in. Only the
// revision and the text of each warning survive; anything else a warning or result holds has to be
// copied by the caller, as addAndCheckIn does with the player.
CommandReport reportOf(const runtime::CommandOutcome& outcome)
{
    CommandReport report;
    report.revision = outcome.revision;
    for (const auto& warning : outcome.warnings)
        report.warnings.push_back(warning.message);
    return report;
}

// What the board shows of a round start: a hold or a skip is a warning, not a failure.
ui::board::RoundStart roundStartOf(const runtime::RoundStartResult& started, const EventRef& event)
{
    // A round that did not start may come without a revision. The board then keeps the one it
    // sent: with 41 expected and none returned, the report says 41.
    ui::board::RoundStart answer;
    answer.report.revision = started.revision.value_or(event.expectedRevision);
    answer.started = started.status == runtime::RoundStartStatus::STARTED;
    // The text is put together from what is known. With neither a hold reason nor a code it reads
    // "The round did not start: HOLD."; with a code X it reads "The round did not start: HOLD
    // (X).". A skip adds a warning only if it gives a reason; otherwise started being false is the
    // sole sign.
    if (started.status == runtime::RoundStartStatus::HOLD)
        answer.report.warnings.push_back(
            "The round did not start: "
            + std::string(started.holdReason ? domain::enumName(*started.holdReason) : "HOLD")
            + (started.reasonCode ? " (" + *started.reasonCode + ")" : std::string()) + ".");
    else if (started.status == runtime::RoundStartStatus::SKIPPED && started.skipReason)
        answer.report.warnings.push_back("The round did not start: " + *started.skipReason + ".");
    return answer;
}

// The follow-up completion after a committed board command, as a warning when it fails.
void followUp(const ClubBoardFacadeImpl::RoundServices& rounds,
              ServiceSession& session,
              const EventRef& event,
              runtime::FollowUpTrigger trigger,
              runtime::CommandOutcome& outcome,
              std::string_view done)
{
    // Without a follow-up service the command simply ends with its own outcome, so the callers
    // need no check of their own.
    if (!rounds.followUp)
        return;
    // Uses outcome.revision and not event.expectedRevision, because the command has already been
    // committed and may have moved the event on. The outcome is passed by reference and can be
    // changed here, which is why the callers build their report only afterwards.
    runtime::runFollowUp(rounds.followUp(session),
                         {session.actorUserId, event.eventId, outcome.revision, trigger},
                         outcome,
                         done);
}

// Messages for withSession, one for each group of actions and not for each method. Several methods
// share one: kCheckIn also serves the two player lists, and kSettings serves the emphasis calls.
const QString kCheckIn = QStringLiteral("Club Board check-in is unavailable.");
const QString kPlayerAction = QStringLiteral("Club Board Player action is unavailable.");
const QString kPlayerChanges = QStringLiteral("Club Board player changes are unavailable.");
const QString kPairing = QStringLiteral("Club Board pairing is unavailable.");
const QString kPayment = QStringLiteral("Club Board payment is unavailable.");
const QString kSettings = QStringLiteral("Club Event settings are unavailable.");
const QString kEventAction = QStringLiteral("Club Event action is unavailable.");
const QString kEnd = QStringLiteral("Club Event end is unavailable.");
const QString kRoundStart = QStringLiteral("Club Board round start is unavailable.");

} // namespace

// Builds the standard set of round functions. They capture nothing and take all they need from the
// session passed to them, so the set can be copied and stored freely.
ClubBoardFacadeImpl::RoundServices ClubBoardFacadeImpl::coreRoundServices()
{
    RoundServices rounds;
    // Runs the generation for the revision the board last saw and returns a finished report. It
    // does not enter runMutation itself; generateProposal does that around it.
    rounds.generate = [](ServiceSession& s, const EventRef& event) -> Result<CommandReport> {
        auto& services = s.services;
        runtime::GenerationRequest request;
        request.actorUserId = s.actorUserId;
        request.eventId = event.eventId;
        request.expectedRevision = event.expectedRevision;
        auto generated = runtime::ProposalGeneration(services.environment(),
                                                     services.matchingExecutor(),
                                                     services.eventController())
                             .generateRound(request);
        if (!generated)
            return generated.error();
        return reportOf(*generated);
    };
    // Returns the runtime's own result, not a report, so that startRound can still tell a hold or
    // a skip from a real start. The caller wraps it in runMutation.
    rounds.start = [](ServiceSession& s,
                      const EventRef& event) -> Result<runtime::RoundStartResult> {
        auto& services = s.services;
        return runtime::RoundAcceptance(
                   services.environment(), &services.matchingExecutor(), services.eventController())
            .accept({s.actorUserId, event.eventId, nullptr});
    };
    // A function that makes a function: followUp calls it with the current session and gets a
    // completion that takes only the request. The completion keeps a pointer to the session's
    // services, so it must be used while they exist; here it is used at once.
    rounds.followUp = [](ServiceSession& s) -> runtime::FollowUpCompletion {
        auto* services = &s.services;
        return [services](const runtime::FollowUpRequest& request) {
            return runtime::ProposalFollowUp(services->environment(),
                                             services->matchingExecutor(),
                                             services->eventController())
                .run(request);
        };
    };
    return rounds;
}

// The round functions are set here and stay fixed afterwards. An empty generate or start makes its
// method answer with an error, while an empty followUp just leaves that step out.
ClubBoardFacadeImpl::ClubBoardFacadeImpl(WindowController& controller,
                                         RoundServices rounds,
                                         QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_rounds(std::move(rounds))
{}

// Shared path of the board's commands. The work runs with a session, then its result either goes
// straight to done or waits until the event session has been refreshed. Because of that order,
// done can rely on the board's session having been refreshed after a success. Errors other than
// the two stale codes skip the refresh, as the event is still the one the operator sees.
template <typename R>
void ClubBoardFacadeImpl::command(const QString& unavailable,
                                  std::function<Result<R>(ServiceSession&)> work,
                                  Done<R> done)
{
    // The answer below needs m_controller again, so it has to know whether this object still
    // exists. A QPointer turns null when its QObject is destroyed; the command's work may then be
    // done, but nobody is told.
    QPointer<ClubBoardFacadeImpl> self(this);
    m_controller.withSession<R>(
        this, unavailable, std::move(work), [self, done = std::move(done)](Result<R> result) {
            if (!self)
                return;
            // A refusal because the event moved on (by revision, or under a running generation)
            // shows the newer event, so the operator decides again on what is there now.
            const bool reread = result || result.error().code == ErrorCode::STALE_REVISION
                                || result.error().code == ErrorCode::PROPOSAL_STALE;
            if (!reread) {
                done(std::move(result));
                return;
            }
            // Shared so the callback below can be copied, as a std::function requires, without
            // copying the result. It also lets that callback, whose captures are const, move the
            // value out. The move leaves the result empty-handed, so done must be called just
            // once.
            auto kept = std::make_shared<Result<R>>(std::move(result));
            self->m_controller.withCoordinator<int>(
                self,
                [](application::StartupCoordinator& coordinator) {
                    // There may be no open event session; then there is nothing to refresh and
                    // done is still called.
                    if (auto* session = coordinator.eventSession())
                        session->refresh();
                    return 0;
                },
                [kept, done](int) { done(std::move(*kept)); });
        });
}

// The same refresh that command() does, on request and without a result. The returned 0 and the
// empty answer are there only to fit withCoordinator.
void ClubBoardFacadeImpl::refresh()
{
    m_controller.withCoordinator<int>(
        this,
        [](application::StartupCoordinator& coordinator) {
            if (auto* session = coordinator.eventSession())
                session->refresh();
            return 0;
        },
        [](int) {});
}

void ClubBoardFacadeImpl::listPlayers(Done<std::vector<domain::Player>> done)
{
    // Uses withSession directly instead of command(), because reading a list changes nothing on
    // the event and needs no refresh afterwards.
    m_controller.withSession<std::vector<domain::Player>>(
        this,
        kCheckIn,
        [](ServiceSession& s) {
            return runtime::ClubBoardPlayers(s.services.environment()).listActivePlayers();
        },
        std::move(done));
}

void ClubBoardFacadeImpl::listClubPlayers(Done<std::vector<domain::Player>> done)
{
    // Differs from listPlayers only in the query: listClubPlayers here, listActivePlayers there.
    m_controller.withSession<std::vector<domain::Player>>(
        this,
        kCheckIn,
        [](ServiceSession& s) {
            return runtime::ClubBoardPlayers(s.services.environment()).listClubPlayers();
        },
        std::move(done));
}

// Pattern for the commands below: build the request, run it in runMutation, leave on an error, run
// the follow-up, then make the report. The follow-up sits after the error check, so a refused
// check-in triggers none.
void ClubBoardFacadeImpl::checkIn(const EventRef& event,
                                  const std::string& playerId,
                                  std::int64_t feeMinor,
                                  Done<CommandReport> done)
{
    command<CommandReport>(
        kCheckIn,
        [this, event, playerId, feeMinor](ServiceSession& s) -> Result<CommandReport> {
            runtime::CheckInRequest request;
            request.actorUserId = s.actorUserId;
            request.eventId = event.eventId;
            request.playerId = playerId;
            request.expectedRevision = event.expectedRevision;
            request.paymentAmountMinor = feeMinor;
            // The change runs inside the controller's runMutation for this event. The lambda may
            // refer to request and s because its result is used on the next lines, while both
            // still exist.
            auto result = s.services.eventController().runMutation<runtime::AttendanceResult>(
                event.eventId, [&] {
                    return runtime::AttendanceService(s.services.environment())
                        .checkInPlayer(request);
                });
            if (!result)
                return result.error();
            // Must come before reportOf: it may add warnings or a newer revision to *result, and a
            // report built earlier would miss them.
            followUp(m_rounds,
                     s,
                     event,
                     runtime::FollowUpTrigger::CHECK_IN,
                     *result,
                     "Player checked in");
            return reportOf(*result);
        },
        std::move(done));
}

void ClubBoardFacadeImpl::addAndCheckIn(const EventRef& event,
                                        const ui::board::NewVisitor& visitor,
                                        Done<ui::board::CheckedInVisitor> done)
{
    command<ui::board::CheckedInVisitor>(
        kCheckIn,
        [this, event, visitor](ServiceSession& s) -> Result<ui::board::CheckedInVisitor> {
            runtime::AddAndCheckInRequest request;
            request.actorUserId = s.actorUserId;
            request.eventId = event.eventId;
            request.expectedRevision = event.expectedRevision;
            request.firstName = visitor.firstName;
            request.lastName = visitor.lastName;
            request.gender = visitor.gender;
            request.skillLevel = visitor.skillLevel;
            request.paymentAmountMinor = visitor.paymentAmountMinor;
            // Handed to ClubBoardPlayers so it can ask about control while it works. It is
            // declared outside the mutation and therefore lives until the call is over.
            ControllerCheck control(s.services.eventController());
            auto result = s.services.eventController().runMutation<runtime::AddAndCheckInResult>(
                event.eventId, [&] {
                    return runtime::ClubBoardPlayers(s.services.environment(), control)
                        .addAndCheckIn(request);
                });
            if (!result)
                return result.error();
            // Uses the same trigger and text as checkIn, since for the rounds a new visitor is one
            // more player checked in.
            followUp(m_rounds,
                     s,
                     event,
                     runtime::FollowUpTrigger::CHECK_IN,
                     *result,
                     "Player checked in");
            // Returns the player as well as the report, so the caller learns the record that was
            // made for the visitor.
            return ui::board::CheckedInVisitor{reportOf(*result), result->player};
        },
        std::move(done));
}

// Runs no follow-up, so its lambda needs no this and the report holds just the outcome of the
// update itself.
void ClubBoardFacadeImpl::updateDetails(const EventRef& event,
                                        const domain::Player& basedOn,
                                        const ui::board::PlayerDetailsChange& change,
                                        Done<ui::board::UpdatedPlayer> done)
{
    command<ui::board::UpdatedPlayer>(
        kPlayerChanges,
        [event, basedOn, change](ServiceSession& s) -> Result<ui::board::UpdatedPlayer> {
            runtime::UpdateDetailsRequest request;
            request.actorUserId = s.actorUserId;
            request.eventId = event.eventId;
            request.expectedRevision = event.expectedRevision;
            request.playerId = change.playerId;
            request.skillLevel = change.skillLevel;
            request.firstName = change.firstName;
            request.lastName = change.lastName;
            request.gender = change.gender;
            // The caller's earlier copy of the player travels with the change, next to the
            // expected revision. The new values come from change, and playerId is taken from there
            // too, not from basedOn.
            request.basedOn = basedOn;
            ControllerCheck control(s.services.eventController());
            auto result =
                s.services.eventController().runMutation<runtime::PlayerResult>(event.eventId, [&] {
                    return runtime::ClubBoardPlayers(s.services.environment(), control)
                        .updateDetails(request);
                });
            if (!result)
                return result.error();
            return ui::board::UpdatedPlayer{reportOf(*result), result->player};
        },
        std::move(done));
}

namespace {

// Lets the three commands made by the macro below share one function; the value picks the service
// call.
enum class AttendanceAction
{
    AWAY,
    RETURN,
    LEAVE
};

// All three actions take the same request and return the same result type, although leaving is
// handled by another class than pausing and resuming.
Result<runtime::AttendanceResult>
runAttendance(ServiceSession& s, const runtime::AttendanceRequest& request, AttendanceAction action)
{
    const auto& environment = s.services.environment();
    switch (action) {
    case AttendanceAction::AWAY:
        return runtime::AttendanceService(environment).pausePlayer(request);
    case AttendanceAction::RETURN:
        return runtime::AttendanceService(environment).resumePlayer(request);
    case AttendanceAction::LEAVE:
        // Leaving also ends the player's pairing; a pairing that could not be ended comes back
        // as a warning naming the pair.
        return runtime::PlayerDeparture(environment).leaveEvent(request);
    }
    // Reached only with a value outside the enum, as each named action returns above. A new action
    // without a case would end up here and be refused.
    return Error::of(ErrorCode::INVALID_ARGUMENT);
}

} // namespace

// Defines a whole command method for an attendance action, because the three differ only in name,
// action and follow-up text. The steps are those of checkIn. The trigger is the same for all: a
// change in how a player takes part. Each line but the last has to end in a backslash, and a //
// comment inside would swallow the lines after it.
#define QV_ATTENDANCE_COMMAND(NAME, ACTION, DONE_TEXT)                                             \
    void ClubBoardFacadeImpl::NAME(                                                                \
        const EventRef& event, const std::string& playerId, Done<CommandReport> done)              \
    {                                                                                              \
        command<CommandReport>(                                                                    \
            kPlayerAction,                                                                         \
            [this, event, playerId](ServiceSession& s) -> Result<CommandReport> {                  \
                runtime::AttendanceRequest request{                                                \
                    s.actorUserId, event.eventId, playerId, event.expectedRevision};               \
                auto result = s.services.eventController().runMutation<runtime::AttendanceResult>( \
                    event.eventId, [&] { return runAttendance(s, request, ACTION); });             \
                if (!result)                                                                       \
                    return result.error();                                                         \
                followUp(m_rounds,                                                                 \
                         s,                                                                        \
                         event,                                                                    \
                         runtime::FollowUpTrigger::PLAYER_DISPOSITION_CHANGE,                      \
                         *result,                                                                  \
                         DONE_TEXT);                                                               \
                return reportOf(*result);                                                          \
            },                                                                                     \
            std::move(done));                                                                      \
    }

// The macro is removed again right after its three uses, so it can't leak into the code below.
QV_ATTENDANCE_COMMAND(markAway, AttendanceAction::AWAY, "Player marked away")
QV_ATTENDANCE_COMMAND(returnToWaiting, AttendanceAction::RETURN, "Player returned to waiting")
QV_ATTENDANCE_COMMAND(leaveEvent, AttendanceAction::LEAVE, "Player left the Event")
#undef QV_ATTENDANCE_COMMAND

void ClubBoardFacadeImpl::setFutureDisposition(const EventRef& event,
                                               const std::string& playerId,
                                               domain::FutureDisposition disposition,
                                               Done<CommandReport> done)
{
    command<CommandReport>(
        kPlayerAction,
        [this, event, playerId, disposition](ServiceSession& s) -> Result<CommandReport> {
            // Filled by position: the disposition comes before the revision here, whereas checkIn
            // sets its fields by name.
            runtime::SetFutureDispositionRequest request{
                s.actorUserId, event.eventId, playerId, disposition, event.expectedRevision};
            auto result = s.services.eventController().runMutation<runtime::CommandOutcome>(
                event.eventId, [&] {
                    return runtime::ClubPlayerLifecycle(s.services.environment())
                        .setFutureDisposition(request);
                });
            if (!result)
                return result.error();
            // Shares its trigger with the attendance commands, so away, return, leave and a
            // changed disposition look alike to the follow-up except for the text.
            followUp(m_rounds,
                     s,
                     event,
                     runtime::FollowUpTrigger::PLAYER_DISPOSITION_CHANGE,
                     *result,
                     "Player updated");
            return reportOf(*result);
        },
        std::move(done));
}

void ClubBoardFacadeImpl::pairPlayers(const EventRef& event,
                                      const std::string& playerId,
                                      const std::string& partnerId,
                                      Done<CommandReport> done)
{
    command<CommandReport>(
        kPairing,
        [this, event, playerId, partnerId](ServiceSession& s) -> Result<CommandReport> {
            // Positional, with four strings in a row: actor, event, player and partner. Swapping
            // two of them would compile and only show up when the request is run.
            runtime::CreatePairingRequest request{
                s.actorUserId, event.eventId, playerId, partnerId, event.expectedRevision};
            auto result = s.services.eventController().runMutation<runtime::PairingResult>(
                event.eventId, [&] {
                    return runtime::EventPlayerPairings(s.services.environment())
                        .createKeepTogether(request);
                });
            if (!result)
                return result.error();
            // A new pair can change which rounds make sense, so the follow-up runs under its own
            // trigger, which removePairing uses as well.
            followUp(m_rounds,
                     s,
                     event,
                     runtime::FollowUpTrigger::PAIRING_CHANGE,
                     *result,
                     "Players paired");
            return reportOf(*result);
        },
        std::move(done));
}

// Works from the id of the pairing, not from its two players, so the caller must know which
// pairing it means. Otherwise it follows the same steps as pairPlayers.
void ClubBoardFacadeImpl::removePairing(const EventRef& event,
                                        const std::string& pairingId,
                                        Done<CommandReport> done)
{
    command<CommandReport>(
        kPairing,
        [this, event, pairingId](ServiceSession& s) -> Result<CommandReport> {
            runtime::EndPairingRequest request{
                s.actorUserId, event.eventId, pairingId, event.expectedRevision};
            auto result = s.services.eventController().runMutation<runtime::PairingResult>(
                event.eventId, [&] {
                    return runtime::EventPlayerPairings(s.services.environment())
                        .endKeepTogether(request);
                });
            if (!result)
                return result.error();
            followUp(m_rounds,
                     s,
                     event,
                     runtime::FollowUpTrigger::PAIRING_CHANGE,
                     *result,
                     "Pairing removed");
            return reportOf(*result);
        },
        std::move(done));
}

// Records a payment without a follow-up; the report is made directly from the result, and
// command() refreshes the board as after any other success.
void ClubBoardFacadeImpl::confirmPayment(const EventRef& event,
                                         const std::string& playerId,
                                         std::int64_t amountMinor,
                                         Done<CommandReport> done)
{
    command<CommandReport>(
        kPayment,
        [event, playerId, amountMinor](ServiceSession& s) -> Result<CommandReport> {
            // The last two fields are both 64-bit integers, first the revision and then the
            // amount. Swapped, they would still compile: revision 12 would be taken as the amount.
            runtime::ConfirmPaymentRequest request{
                s.actorUserId, event.eventId, playerId, event.expectedRevision, amountMinor};
            auto result = s.services.eventController().runMutation<runtime::PaymentResult>(
                event.eventId, [&] {
                    return runtime::Payments(s.services.environment()).confirmPayment(request);
                });
            if (!result)
                return result.error();
            return reportOf(*result);
        },
        std::move(done));
}

void ClubBoardFacadeImpl::updateSettings(const EventRef& event,
                                         const runtime::LiveSettings& basedOn,
                                         const runtime::LiveSettings& settings,
                                         Done<CommandReport> done)
{
    command<CommandReport>(
        kSettings,
        [this, event, basedOn, settings](ServiceSession& s) -> Result<CommandReport> {
            // Note the order: the request takes settings before basedOn, while this method's
            // parameters come the other way round. Both have the type LiveSettings, so the
            // compiler would not notice if they were exchanged.
            runtime::UpdateSettingsRequest request{
                s.actorUserId, event.eventId, event.expectedRevision, settings, basedOn};
            auto result = s.services.eventController().runMutation<runtime::SettingsResult>(
                event.eventId, [&] {
                    return runtime::ClubEventSettings(s.services.environment()).update(request);
                });
            if (!result)
                return result.error();
            // The follow-up gets the revision from after the save, so it works on the event with
            // the new settings already in place.
            followUp(m_rounds,
                     s,
                     event,
                     runtime::FollowUpTrigger::SETTINGS_CHANGE,
                     *result,
                     "Settings saved");
            return reportOf(*result);
        },
        std::move(done));
}

// The emphasis of an event is read from the preferences by event id. The revision in event plays
// no part, and since nothing changes, no refresh follows.
void ClubBoardFacadeImpl::loadMatchingEmphasis(const EventRef& event,
                                               Done<matching::MatchingPolicy> done)
{
    m_controller.withSession<matching::MatchingPolicy>(
        this,
        kSettings,
        [event](ServiceSession& s) -> Result<matching::MatchingPolicy> {
            return runtime::MatchingEmphasis(s.services.preferences()).forEvent(event.eventId);
        },
        std::move(done));
}

// Writes a preference and not the event: there is no runMutation, no revision check and no
// refresh, and the event's revision stays as it was. The new value is therefore read back with
// loadMatchingEmphasis and not from a report.
void ClubBoardFacadeImpl::setMatchingEmphasis(const EventRef& event,
                                              matching::MatchingPolicy emphasis,
                                              Done<void> done)
{
    m_controller.withSession<void>(
        this,
        kSettings,
        [event, emphasis](ServiceSession& s) -> Result<void> {
            runtime::MatchingEmphasis(s.services.preferences())
                .setForEvent(event.eventId, emphasis);
            // For Result<void> the empty braces mean success.
            return {};
        },
        std::move(done));
}

// Like resumeEvent and pauseAutoStart, this works on a TimerCommandResult and runs no follow-up,
// so the report shows the outcome of this one command.
void ClubBoardFacadeImpl::pauseEvent(const EventRef& event, Done<CommandReport> done)
{
    command<CommandReport>(
        kEventAction,
        [event](ServiceSession& s) -> Result<CommandReport> {
            runtime::EventRequest request{s.actorUserId, event.eventId, event.expectedRevision};
            auto result = s.services.eventController().runMutation<runtime::TimerCommandResult>(
                event.eventId, [&] {
                    return runtime::ClubEventLifecycle(s.services.environment())
                        .pauseEvent(request);
                });
            if (!result)
                return result.error();
            return reportOf(*result);
        },
        std::move(done));
}

// The counterpart of pauseEvent, with the same request and result type. It needs the revision from
// after the pause: if the pause returned 15, then 15 is what must be sent here.
void ClubBoardFacadeImpl::resumeEvent(const EventRef& event, Done<CommandReport> done)
{
    command<CommandReport>(
        kEventAction,
        [event](ServiceSession& s) -> Result<CommandReport> {
            runtime::EventRequest request{s.actorUserId, event.eventId, event.expectedRevision};
            auto result = s.services.eventController().runMutation<runtime::TimerCommandResult>(
                event.eventId, [&] {
                    return runtime::ClubEventLifecycle(s.services.environment())
                        .resumeEvent(request);
                });
            if (!result)
                return result.error();
            return reportOf(*result);
        },
        std::move(done));
}

// Takes the wanted state rather than toggling, so sending the same value twice asks for the same
// thing. False goes down the same path as true.
void ClubBoardFacadeImpl::pauseAutoStart(const EventRef& event,
                                         bool paused,
                                         Done<CommandReport> done)
{
    command<CommandReport>(
        kEventAction,
        [event, paused](ServiceSession& s) -> Result<CommandReport> {
            runtime::EventRequest request{s.actorUserId, event.eventId, event.expectedRevision};
            auto result = s.services.eventController().runMutation<runtime::TimerCommandResult>(
                event.eventId, [&] {
                    return runtime::ClubEventLifecycle(s.services.environment())
                        .pauseAutoStart(request, paused);
                });
            if (!result)
                return result.error();
            return reportOf(*result);
        },
        std::move(done));
}

// Calls the same finishEvent as the administration facade's Finish action. Here the answer goes
// through command(), so the open event session is refreshed before done is called.
void ClubBoardFacadeImpl::endEvent(const EventRef& event, Done<CommandReport> done)
{
    command<CommandReport>(
        kEnd,
        [event](ServiceSession& s) -> Result<CommandReport> {
            runtime::EventLifecycleRequest request{
                s.actorUserId, event.eventId, event.expectedRevision};
            auto result = s.services.eventController().runMutation<runtime::EventLifecycleResult>(
                event.eventId, [&] {
                    return runtime::EventAdministration(s.services.environment())
                        .finishEvent(request);
                });
            if (!result)
                return result.error();
            return reportOf(*result);
        },
        std::move(done));
}

void ClubBoardFacadeImpl::generateProposal(const EventRef& event, Done<CommandReport> done)
{
    // Checked before any session is asked for. In this case done is called at once, before the
    // method returns, so a caller can't assume that the answer always comes later.
    if (!m_rounds.generate) {
        done(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                       "Round generation is not available in this version of Quorvel."));
        return;
    }
    // Copied out so the work holds its own function and doesn't have to reach back into this
    // object while it runs.
    auto generate = m_rounds.generate;
    command<CommandReport>(
        kRoundStart,
        [event, generate](ServiceSession& s) -> Result<CommandReport> {
            // generate already returns a report, so the result of runMutation can be passed on as
            // it is, errors included. A PROPOSAL_STALE from here makes command() refresh the board
            // before the operator sees the refusal.
            return s.services.eventController().runMutation<CommandReport>(
                event.eventId, [&] { return generate(s, event); });
        },
        std::move(done));
}

// A round that is held or skipped is still a successful result. It goes through the refresh like a
// real start, and the caller has to look at started to tell them apart.
void ClubBoardFacadeImpl::startRound(const EventRef& event, Done<ui::board::RoundStart> done)
{
    if (!m_rounds.start) {
        done(Error::of(ErrorCode::INVALID_RUNTIME_STATE,
                       "Starting rounds is not available in this version of Quorvel."));
        return;
    }
    // Copied for the same reason as in generateProposal.
    auto start = m_rounds.start;
    command<ui::board::RoundStart>(
        kRoundStart,
        [event, start](ServiceSession& s) -> Result<ui::board::RoundStart> {
            auto started = s.services.eventController().runMutation<runtime::RoundStartResult>(
                event.eventId, [&] { return start(s, event); });
            if (!started)
                return started.error();
            // event is passed along only for its expected revision, which fills in when the result
            // carries none.
            return roundStartOf(*started, event);
        },
        std::move(done));
}

} // namespace qv::app
