/*
 * Turns the event pages' calls into work on the window's service session and hands the answers
 * back through callbacks. The commands share one path: a method packs its arguments into a lambda,
 * and runCommand checks that the session still holds this event, supplies the revision it last
 * read, runs the lambda through the event controller's runMutation and brings the session up to
 * date. Reading goes the other way: session() answers from the state the window controller holds,
 * and sessionChanged tells the pages to ask again. Until open() has been carried out, session()
 * reports LOADING.
 */
#include "facades/EventFacadeImpl.h"

#include "runtime/AttendanceService.h"
#include "runtime/EventPlayerEntries.h"
#include "runtime/Payments.h"
#include "runtime/proposals/Games.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/OrganisationAdministration.h"
#include "window/WindowController.h"

#include <QDateTime>

namespace qv::app {
namespace {

// Any surface other than LiveBoard gets the administration wording, so a surface added later falls
// into that branch too.
QString playerCommandsUnavailable(ui::EventSurface surface)
{
    return surface == ui::EventSurface::LiveBoard
               ? QObject::tr("Live Board commands are unavailable.")
               : QObject::tr("Event Player administration is unavailable.");
}

QString paymentsUnavailable(ui::EventSurface surface)
{
    return surface == ui::EventSurface::LiveBoard
               ? QObject::tr("Live Board commands are unavailable.")
               : QObject::tr("Payment administration is unavailable.");
}

} // namespace

EventFacadeImpl::EventFacadeImpl(WindowController& controller, std::string eventId, QObject* parent)
    : ui::EventFacade(parent)
    , m_controller(controller)
    , m_eventId(std::move(eventId))
{
    // The signal is forwarded whichever event the window now shows. Filtering by id is left to
    // session(), which receivers call to get the state.
    connect(
        &m_controller, &WindowController::openEventChanged, this, &ui::EventFacade::sessionChanged);
}

runtime::EventSessionState EventFacadeImpl::session() const
{
    runtime::EventSessionState loading;
    loading.status = runtime::SessionStatus::LOADING;
    // The window may already hold a state from before this page asked for its event, so nothing is
    // taken from it until the coordinator has handled open().
    if (!m_opened)
        return loading;
    const auto& open = m_controller.openEvent();
    // Another event may still be shown until this one has been read.
    if (open.openEvent && open.openEvent->event.id != m_eventId)
        return loading;
    // A state without an open event also passes the id check, so its status reaches the page as it
    // is. With m_eventId "b", a state holding event "a" gives LOADING, while a state holding "b"
    // or no event is returned unchanged.
    return open;
}

domain::Instant EventFacadeImpl::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

void EventFacadeImpl::open()
{
    // The id is copied into the task, which therefore doesn't touch this object while it runs;
    // m_opened changes only in the answer callback.
    m_controller.withCoordinator<int>(
        this,
        [id = m_eventId](application::StartupCoordinator& coordinator) {
            coordinator.openEvent(id);
            // The value carries no meaning; it only fills the int that the call is instantiated
            // with.
            return 0;
        },
        [this](int) {
            // Set before the signal, because a slot that calls session() during the emit would
            // otherwise still be told LOADING.
            m_opened = true;
            emit sessionChanged();
        });
}

void EventFacadeImpl::loadRepresentationChoices(
    std::function<void(Result<ui::RepresentationChoices>)> done)
{
    m_controller.withSession<ui::RepresentationChoices>(
        this,
        tr("Representation administration is unavailable."),
        [](ServiceSession& session) -> Result<ui::RepresentationChoices> {
            auto organisations =
                services::OrganisationAdministration(session.services.environment())
                    .listOrganisations();
            if (!organisations)
                return organisations.error();
            ui::RepresentationChoices choices;
            for (const auto& organisation : *organisations) {
                // The owner is tested before the active flag, so it is offered even when inactive,
                // while inactive others are dropped. With owner A inactive, B active and C
                // inactive, the choices are owner A and others [B]. If no listed organisation has
                // the owner's id, choices.owner keeps its default value.
                if (organisation.id == session.ownerOrganisationId)
                    choices.owner = organisation;
                else if (organisation.active)
                    choices.others.push_back(organisation);
            }
            return choices;
        },
        std::move(done));
}

// T is the result type of the command itself and matters only inside the task. The caller's done
// learns success or the error, so commands with different result types can share the same Done.
template <typename T>
void EventFacadeImpl::runCommand(const QString& unavailable, Command<T> command, Done done)
{
    m_controller.withSession<int>(
        this,
        unavailable,
        [eventId = m_eventId,
         unavailable = unavailable.toStdString(),
         command = std::move(command)](ServiceSession& session) -> Result<int> {
            auto* events = session.eventSession;
            // The window has one event session, which may have moved to another event or closed
            // since this page was made. The command is then refused with the caller's own wording,
            // and the checks also make the dereference below valid.
            if (!events || events->eventId() != eventId || !events->state().openEvent)
                return Error::of(ErrorCode::AUTHENTICATION_REQUIRED, unavailable);
            // The revision comes from the session, not from the page, so a command is judged
            // against what the session last read. If that is 7 and the event has since moved to 8,
            // the command carries 7 and can be refused as stale.
            const std::int64_t revision = events->state().openEvent->revision;
            // The lambda refers to locals of this task, which works because runMutation answers
            // with the command's result and so has finished with it by then.
            auto result = session.services.eventController().runMutation<T>(
                eventId, [&]() { return command(session, revision); });
            // After a refusal for a stale revision the operator reviews the latest state.
            if (result || result.error().code == ErrorCode::STALE_REVISION)
                events->refresh();
            // The refresh above comes before this return, so a stale refusal reaches the operator
            // with the session already read again. Other errors leave the session as it was.
            if (!result)
                return result.error();
            return 0;
        },
        [done = std::move(done)](Result<int> result) {
            if (result)
                done(success());
            else
                done(result.error());
        });
}

// The arguments are captured by value because the parameters are references and the task may run
// after the caller has returned. An absent representing organisation is passed on as absent; no
// default is filled in here.
void EventFacadeImpl::checkInPlayer(const std::string& playerId,
                                    const std::optional<std::string>& representingOrganisationId,
                                    Done done)
{
    runCommand<runtime::AttendanceResult>(
        tr("Event Player administration is unavailable."),
        [eventId = m_eventId, playerId, representingOrganisationId](ServiceSession& session,
                                                                    std::int64_t revision) {
            runtime::CheckInRequest request;
            request.actorUserId = session.actorUserId;
            request.eventId = eventId;
            request.playerId = playerId;
            request.expectedRevision = revision;
            request.representingOrganisationId = representingOrganisationId;
            return runtime::AttendanceService(session.services.environment())
                .checkInPlayer(request);
        },
        std::move(done));
}

namespace {

// The fields are filled by position. The event and player ids are both strings, so swapping them
// would still compile.
runtime::AttendanceRequest attendanceRequest(const ServiceSession& session,
                                             const std::string& eventId,
                                             const std::string& playerId,
                                             std::int64_t revision)
{
    return runtime::AttendanceRequest{session.actorUserId, eventId, playerId, revision};
}

} // namespace

// The surface only chooses the wording used when the command is unavailable; it is not part of the
// request. The same holds for resuming, leaving and confirming a payment.
void EventFacadeImpl::pausePlayer(ui::EventSurface surface, const std::string& playerId, Done done)
{
    runCommand<runtime::AttendanceResult>(
        playerCommandsUnavailable(surface),
        [eventId = m_eventId, playerId](ServiceSession& session, std::int64_t revision) {
            return runtime::AttendanceService(session.services.environment())
                .pausePlayer(attendanceRequest(session, eventId, playerId, revision));
        },
        std::move(done));
}

void EventFacadeImpl::resumePlayer(ui::EventSurface surface, const std::string& playerId, Done done)
{
    runCommand<runtime::AttendanceResult>(
        playerCommandsUnavailable(surface),
        [eventId = m_eventId, playerId](ServiceSession& session, std::int64_t revision) {
            return runtime::AttendanceService(session.services.environment())
                .resumePlayer(attendanceRequest(session, eventId, playerId, revision));
        },
        std::move(done));
}

void EventFacadeImpl::leavePlayer(ui::EventSurface surface, const std::string& playerId, Done done)
{
    runCommand<runtime::AttendanceResult>(
        playerCommandsUnavailable(surface),
        [eventId = m_eventId, playerId](ServiceSession& session, std::int64_t revision) {
            return runtime::AttendanceService(session.services.environment())
                .leavePlayer(attendanceRequest(session, eventId, playerId, revision));
        },
        std::move(done));
}

void EventFacadeImpl::confirmPayment(ui::EventSurface surface,
                                     const std::string& playerId,
                                     Done done)
{
    // The request names the player and the event but no amount, so the page can't state a sum
    // through this call.
    runCommand<runtime::PaymentResult>(
        paymentsUnavailable(surface),
        [eventId = m_eventId, playerId](ServiceSession& session, std::int64_t revision) {
            runtime::ConfirmPaymentRequest request;
            request.actorUserId = session.actorUserId;
            request.eventId = eventId;
            request.playerId = playerId;
            request.expectedRevision = revision;
            return runtime::Payments(session.services.environment()).confirmPayment(request);
        },
        std::move(done));
}

// Unlike check-in, an organisation id is required here, so this call has no way to express an
// absent representation.
void EventFacadeImpl::setRepresentation(const std::string& playerId,
                                        const std::string& organisationId,
                                        Done done)
{
    runCommand<runtime::EntryResult>(
        tr("Representation administration is unavailable."),
        [eventId = m_eventId, playerId, organisationId](ServiceSession& session,
                                                        std::int64_t revision) {
            runtime::SetRepresentationRequest request;
            request.actorUserId = session.actorUserId;
            request.eventId = eventId;
            request.playerId = playerId;
            request.representingOrganisationId = organisationId;
            request.expectedRevision = revision;
            return runtime::EventPlayerEntries(session.services.environment())
                .setRepresentation(request);
        },
        std::move(done));
}

void EventFacadeImpl::finishGame(const std::string& gameId,
                                 const std::optional<domain::GameResult>& result,
                                 Done done)
{
    runCommand<runtime::GameCommandResult>(
        tr("Game administration is unavailable."),
        [gameId, result](ServiceSession& session, std::int64_t revision) {
            // The request identifies the game by its id alone, while the gate and the revision are
            // those of this page's event. An absent result is handed on as absent, next to the
            // request instead of inside it.
            return runtime::Games(session.services.environment())
                .finishGame({session.actorUserId, gameId, revision}, result);
        },
        std::move(done));
}

void EventFacadeImpl::assignCourt(const std::string& courtId, Done done)
{
    runCommand<services::EventCourtChange>(
        tr("Event Court administration is unavailable."),
        [eventId = m_eventId, courtId](ServiceSession& session, std::int64_t revision) {
            // The braces fill the request by position, and both ids are strings, so the order
            // actor, event, court, revision has to be kept.
            return services::CourtAdministration(session.services.environment())
                .assignCourtToEvent({session.actorUserId, eventId, courtId, revision});
        },
        std::move(done));
}

// One command serves both directions: the flag travels as the last field of the request, after the
// revision.
void EventFacadeImpl::setCourtEnabled(const std::string& courtId, bool enabled, Done done)
{
    runCommand<services::EventCourtChange>(
        tr("Event Court administration is unavailable."),
        [eventId = m_eventId, courtId, enabled](ServiceSession& session, std::int64_t revision) {
            return services::CourtAdministration(session.services.environment())
                .setEventCourtEnabled({session.actorUserId, eventId, courtId, revision, enabled});
        },
        std::move(done));
}

} // namespace qv::app
