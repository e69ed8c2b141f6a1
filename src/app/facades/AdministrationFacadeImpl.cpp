/*
 * Turns each administration request into a service call that runs on a ServiceSession, and hands
 * the outcome back through the caller's done callback. Where a service wants an actor, it gets
 * session.actorUserId, so callers never name the acting user themselves. Reads and simple changes
 * pass done straight to withSession. Changes to an organisation or to an existing user go through
 * refreshingState, which first brings the window's AppState in line. Starting, finishing and
 * cancelling an event share changeLifecycle, which takes control of the event, runs the change and
 * then updates the active event in AppState before it answers.
 */
#include "facades/AdministrationFacadeImpl.h"

#include "application/StartupCoordinator.h"
#include "runtime/EventAdministration.h"
#include "runtime/matching/MatchingEmphasis.h"
#include "services/administration/ClubEventProfileAdministration.h"
#include "services/administration/CourtAdministration.h"
#include "services/administration/EventAdministration.h"
#include "services/administration/OrganisationAdministration.h"
#include "services/administration/PlayerAdministration.h"
#include "services/auth/UserManagement.h"
#include "window/WindowController.h"

namespace qv::app {
namespace {

// These texts are functions rather than constants because tr() looks up the translation when it is
// called. A constant built at program start would be fixed before a translator could be installed.
QString organisationUnavailable()
{
    return QObject::tr("Organisation administration is unavailable.");
}
QString playersUnavailable()
{
    return QObject::tr("Player administration is unavailable.");
}
QString courtsUnavailable()
{
    return QObject::tr("Court administration is unavailable.");
}
QString usersUnavailable()
{
    return QObject::tr("User administration is unavailable.");
}
QString templatesUnavailable()
{
    return QObject::tr("Event template administration is unavailable.");
}
QString eventsUnavailable()
{
    return QObject::tr("Event administration is unavailable.");
}

// Filled by position, so the order here has to follow the fields of services::PlayerInput. A
// swapped first and last name would still compile. Callers run this in the lambda's capture, so
// the work carries its own copy and doesn't refer back to the caller's details.
services::PlayerInput playerInput(const ui::PlayerDetails& details)
{
    return {details.firstName, details.lastName, details.skillLevel, details.gender};
}

// Also filled by position. Both createEvent and updateEvent use it, so a new event field has to be
// added here once to reach both.
services::EventInput eventInput(const ui::EventDetails& details)
{
    return {details.name, details.mode, details.format, details.configuration, details.feeMinor};
}

// The window's copy of a record after it changed: the owner organisation and the signed-in
// user are shown in the header.
void applyToState(application::AppState& state, const domain::Organisation& organisation)
{
    // The id check keeps a change to some other organisation from replacing the owner in the
    // header. With no owner loaded, nothing is stored, because this refreshes an existing copy and
    // never creates one.
    if (state.ownerOrganisation && state.ownerOrganisation->id == organisation.id)
        state.ownerOrganisation = organisation;
}
void applyToState(application::AppState& state, const domain::User& user)
{
    // An administrator may edit anyone. If user A is signed in and B is edited, the ids differ and
    // the state stays as it is; if A edits A, the header gets the new record.
    if (state.currentUser && state.currentUser->id == user.id)
        state.currentUser = user;
}

} // namespace

// Keeps only a reference to the controller, so the controller has to outlive this object.
AdministrationFacadeImpl::AdministrationFacadeImpl(WindowController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{}

// Wraps done so that the window's state is updated before the caller hears of the success. A
// failure goes straight to done and leaves the state untouched. T has to be a type with an
// applyToState overload, here Organisation or User; using it with another type stops the build
// until an overload is added above.
template <typename T>
ui::AdministrationFacade::Done<T> AdministrationFacadeImpl::refreshingState(Done<T> done)
{
    return [this, done = std::move(done)](Result<T> result) {
        if (!result) {
            done(std::move(result));
            return;
        }
        // Copied before the call below because one of its arguments moves result away. The order
        // in which arguments are evaluated is not fixed, so reading *result inside the first
        // lambda's capture could find a moved-from value.
        const T value = *result;
        m_controller.withCoordinator<int>(
            this,
            [value](application::StartupCoordinator& coordinator) {
                // The overload of applyToState is picked by the type of value, and its id check
                // decides whether anything changes.
                coordinator.stateStore().update(
                    [&](application::AppState& state) { applyToState(state, value); });
                // withCoordinator is used with a result type, and there is nothing to report here,
                // so a dummy 0 is returned and ignored by the answer below.
                return 0;
            },
            [done, result = std::move(result)](int) { done(result); });
    };
}

// Organisation

void AdministrationFacadeImpl::getOwnerOrganisation(Done<std::optional<domain::Organisation>> done)
{
    // The optional sits inside the result, so "there is no owner organisation" can be answered as
    // a success with an empty value, apart from a failed read.
    m_controller.withSession<std::optional<domain::Organisation>>(
        this,
        organisationUnavailable(),
        [](ServiceSession& session) {
            return services::OrganisationAdministration(session.services.environment())
                .getOwnerOrganisation();
        },
        std::move(done));
}

// The answer passes through refreshingState because the owner organisation's name is on show in
// the window header; without it the old name would stay there after a rename.
void AdministrationFacadeImpl::updateOwnerName(const std::string& name,
                                               Done<domain::Organisation> done)
{
    m_controller.withSession<domain::Organisation>(
        this,
        organisationUnavailable(),
        [name](ServiceSession& session) {
            return services::OrganisationAdministration(session.services.environment())
                .updateOwnerName(session.actorUserId, name);
        },
        refreshingState(std::move(done)));
}

void AdministrationFacadeImpl::updateDefaultEventFee(std::int64_t amountMinor,
                                                     Done<domain::Organisation> done)
{
    // The fee is part of the organisation record, and the whole record in AppState is replaced by
    // the one the service returns. Code that reads the default fee from the state therefore sees
    // the new amount by the time done runs.
    m_controller.withSession<domain::Organisation>(
        this,
        organisationUnavailable(),
        [amountMinor](ServiceSession& session) {
            return services::OrganisationAdministration(session.services.environment())
                .updateDefaultEventFee(session.actorUserId, amountMinor);
        },
        refreshingState(std::move(done)));
}

// Players

void AdministrationFacadeImpl::listPlayers(Done<std::vector<domain::Player>> done)
{
    // A plain read: no actor is passed and no state is refreshed, so done goes to withSession
    // unwrapped.
    m_controller.withSession<std::vector<domain::Player>>(
        this,
        playersUnavailable(),
        [](ServiceSession& session) {
            return services::PlayerAdministration(session.services.environment()).listPlayers();
        },
        std::move(done));
}

void AdministrationFacadeImpl::createPlayer(const ui::PlayerDetails& details,
                                            Done<domain::Player> done)
{
    // details is converted while the caller's reference is still valid; the work on the service
    // thread then uses only the captured input. AppState is not touched, since applyToState has no
    // overload for players.
    m_controller.withSession<domain::Player>(
        this,
        playersUnavailable(),
        [input = playerInput(details)](ServiceSession& session) {
            return services::PlayerAdministration(session.services.environment())
                .createPlayer(session.actorUserId, input);
        },
        std::move(done));
}

void AdministrationFacadeImpl::updatePlayer(const std::string& playerId,
                                            const ui::PlayerDetails& details,
                                            Done<domain::Player> done)
{
    // playerId travels beside the input because PlayerInput, as filled by playerInput, has no id
    // of its own.
    m_controller.withSession<domain::Player>(
        this,
        playersUnavailable(),
        [playerId, input = playerInput(details)](ServiceSession& session) {
            return services::PlayerAdministration(session.services.environment())
                .updatePlayer(session.actorUserId, playerId, input);
        },
        std::move(done));
}

void AdministrationFacadeImpl::setPlayerActive(const std::string& playerId,
                                               bool active,
                                               Done<domain::Player> done)
{
    // One call serves both directions: true and false take the same path, and the updated player
    // comes back for the caller to show.
    m_controller.withSession<domain::Player>(
        this,
        playersUnavailable(),
        [playerId, active](ServiceSession& session) {
            return services::PlayerAdministration(session.services.environment())
                .setPlayerActive(session.actorUserId, playerId, active);
        },
        std::move(done));
}

// Courts

void AdministrationFacadeImpl::listCourts(Done<std::vector<domain::Court>> done)
{
    m_controller.withSession<std::vector<domain::Court>>(
        this,
        courtsUnavailable(),
        [](ServiceSession& session) {
            return services::CourtAdministration(session.services.environment()).listCourts();
        },
        std::move(done));
}

void AdministrationFacadeImpl::createCourt(const std::string& name, Done<domain::Court> done)
{
    // The name is wrapped in a CourtInput here, whereas updateCourtName passes the bare string to
    // its service method.
    m_controller.withSession<domain::Court>(
        this,
        courtsUnavailable(),
        [name](ServiceSession& session) {
            return services::CourtAdministration(session.services.environment())
                .createCourt(session.actorUserId, services::CourtInput{name});
        },
        std::move(done));
}

void AdministrationFacadeImpl::updateCourtName(const std::string& courtId,
                                               const std::string& name,
                                               Done<domain::Court> done)
{
    // courtId and name are both strings, so swapping them in the call below would compile without
    // complaint.
    m_controller.withSession<domain::Court>(
        this,
        courtsUnavailable(),
        [courtId, name](ServiceSession& session) {
            return services::CourtAdministration(session.services.environment())
                .updateCourtName(session.actorUserId, courtId, name);
        },
        std::move(done));
}

void AdministrationFacadeImpl::setCourtActive(const std::string& courtId,
                                              bool active,
                                              Done<domain::Court> done)
{
    m_controller.withSession<domain::Court>(
        this,
        courtsUnavailable(),
        [courtId, active](ServiceSession& session) {
            return services::CourtAdministration(session.services.environment())
                .setCourtActive(session.actorUserId, courtId, active);
        },
        std::move(done));
}

// Users

void AdministrationFacadeImpl::listUsers(Done<std::vector<ui::UserRow>> done)
{
    m_controller.withSession<std::vector<ui::UserRow>>(
        this,
        usersUnavailable(),
        [](ServiceSession& session) -> Result<std::vector<ui::UserRow>> {
            // The listing takes the actor, and an error from it ends the work before any row is
            // built.
            auto listed = session.services.userManagement().listUsersFor(session.actorUserId);
            if (!listed)
                return listed.error();
            std::vector<ui::UserRow> rows;
            for (auto& [user, hasPin] : *listed) {
                // Compared before the next line moves user into the row; after the move user.id
                // could no longer be relied on. For a session of user A and a list of A and B,
                // only A's row gets signedIn set to true.
                const bool signedIn = user.id == session.actorUserId;
                rows.push_back({std::move(user), hasPin, signedIn});
            }
            return rows;
        },
        std::move(done));
}

void AdministrationFacadeImpl::createUser(const ui::UserDetails& details, Done<domain::User> done)
{
    m_controller.withSession<domain::User>(
        this,
        usersUnavailable(),
        [details](ServiceSession& session) {
            // Filled by position. The leading {} leaves the first field at its default, so the
            // details start at the second one. UpdateUserInput below has no such leading entry,
            // which is why the two lists must not be copied from one to the other as they stand.
            services::CreateUserInput input{{},
                                            details.firstName,
                                            details.lastName,
                                            details.email,
                                            details.phone,
                                            details.gender,
                                            details.role};
            return session.services.userManagement().createUser(session.actorUserId, input);
        },
        std::move(done));
}

void AdministrationFacadeImpl::updateUser(const std::string& userId,
                                          const ui::UserDetails& details,
                                          Done<domain::User> done)
{
    m_controller.withSession<domain::User>(
        this,
        usersUnavailable(),
        [userId, details](ServiceSession& session) {
            services::UpdateUserInput input{details.firstName,
                                            details.lastName,
                                            details.email,
                                            details.phone,
                                            details.gender,
                                            details.role};
            // The answer is wrapped in refreshingState, since the edited user may be the one who
            // is signed in and shown in the header.
            return session.services.userManagement().updateUser(session.actorUserId, userId, input);
        },
        refreshingState(std::move(done)));
}

void AdministrationFacadeImpl::setUserActive(const std::string& userId,
                                             bool active,
                                             Done<domain::User> done)
{
    m_controller.withSession<domain::User>(
        this,
        usersUnavailable(),
        [userId, active](ServiceSession& session) {
            // Returns the whole user like updateUser does, so the same refresh applies when the
            // signed-in user's own record changes.
            return session.services.userManagement().setUserActive(
                session.actorUserId, userId, active);
        },
        refreshingState(std::move(done)));
}

void AdministrationFacadeImpl::setPin(const std::string& userId,
                                      const std::string& pin,
                                      Done<void> done)
{
    // Success carries no user record, so there is nothing to put into AppState and done is passed
    // on directly.
    m_controller.withSession<void>(
        this,
        usersUnavailable(),
        [userId, pin](ServiceSession& session) {
            return session.services.userManagement().setPin(session.actorUserId, userId, pin);
        },
        std::move(done));
}

// Event templates

void AdministrationFacadeImpl::loadTemplates(Done<ui::TemplateCatalogue> done)
{
    // Gathers three things in one piece of work, so the screen gets a single answer: the
    // templates, the courts and the emphasis of each template. If either list fails, that error is
    // the answer and no partly filled catalogue is sent.
    m_controller.withSession<ui::TemplateCatalogue>(
        this,
        templatesUnavailable(),
        [](ServiceSession& session) -> Result<ui::TemplateCatalogue> {
            auto& environment = session.services.environment();
            auto templates =
                services::ClubEventProfileAdministration(environment).list(session.actorUserId);
            if (!templates)
                return templates.error();
            auto courts = services::CourtAdministration(environment).listCourts();
            if (!courts)
                return courts.error();
            // Both lists are moved in, so from here on the templates must be read from the
            // catalogue, as the loop below does. The third field, the emphasis map, starts empty.
            ui::TemplateCatalogue catalogue{std::move(*templates), std::move(*courts), {}};
            // Emphasis is kept in the preferences and not in the profile, hence the separate
            // lookup. Each template gets an entry under its id: two templates give two entries.
            const runtime::MatchingEmphasis emphasis(session.services.preferences());
            for (const auto& profile : catalogue.templates)
                catalogue.emphasis[profile.id] = emphasis.forTemplate(profile.id);
            return catalogue;
        },
        std::move(done));
}

void AdministrationFacadeImpl::createTemplate(const domain::ClubEventProfile& profile,
                                              matching::MatchingPolicy emphasis,
                                              Done<domain::ClubEventProfile> done)
{
    m_controller.withSession<domain::ClubEventProfile>(
        this,
        templatesUnavailable(),
        [profile, emphasis](ServiceSession& session) {
            // The profile is saved first because the emphasis is filed under the id of the saved
            // record. A failed save writes no preference, so no emphasis is left behind for a
            // template that doesn't exist.
            auto saved = services::ClubEventProfileAdministration(session.services.environment())
                             .createForActor(session.actorUserId, profile);
            if (saved)
                runtime::MatchingEmphasis(session.services.preferences())
                    .setForTemplate(saved->id, emphasis);
            return saved;
        },
        std::move(done));
}

void AdministrationFacadeImpl::updateTemplate(const domain::ClubEventProfile& profile,
                                              matching::MatchingPolicy emphasis,
                                              Done<domain::ClubEventProfile> done)
{
    m_controller.withSession<domain::ClubEventProfile>(
        this,
        templatesUnavailable(),
        [profile, emphasis](ServiceSession& session) {
            // Same order as in createTemplate: when the update is refused, the stored emphasis
            // keeps its old value and the error is returned as it came.
            auto saved = services::ClubEventProfileAdministration(session.services.environment())
                             .updateForActor(session.actorUserId, profile);
            if (saved)
                runtime::MatchingEmphasis(session.services.preferences())
                    .setForTemplate(saved->id, emphasis);
            return saved;
        },
        std::move(done));
}

// Events

void AdministrationFacadeImpl::listEvents(Done<std::vector<domain::Event>> done)
{
    m_controller.withSession<std::vector<domain::Event>>(
        this,
        eventsUnavailable(),
        [](ServiceSession& session) {
            return services::EventAdministration(session.services.environment())
                .listEvents(session.actorUserId);
        },
        std::move(done));
}

void AdministrationFacadeImpl::openEvent(const std::string& eventId, Done<ui::EventRecord> done)
{
    m_controller.withSession<ui::EventRecord>(
        this,
        eventsUnavailable(),
        [eventId](ServiceSession& session) -> Result<ui::EventRecord> {
            auto opened = services::EventAdministration(session.services.environment())
                              .openEvent(session.actorUserId, eventId);
            if (!opened)
                return opened.error();
            // The revision goes out with the event because updateEvent and the lifecycle calls ask
            // for it back as expectedRevision.
            return ui::EventRecord{std::move(opened->event), opened->revision};
        },
        std::move(done));
}

void AdministrationFacadeImpl::createEvent(const ui::EventDetails& details,
                                           Done<domain::Event> done)
{
    m_controller.withSession<domain::Event>(
        this,
        eventsUnavailable(),
        [input = eventInput(details)](ServiceSession& session) {
            return services::EventAdministration(session.services.environment())
                .createEvent(session.actorUserId, input);
        },
        std::move(done));
}

void AdministrationFacadeImpl::updateEvent(const std::string& eventId,
                                           std::int64_t expectedRevision,
                                           const ui::EventDetails& details,
                                           Done<ui::EventRecord> done)
{
    m_controller.withSession<ui::EventRecord>(
        this,
        eventsUnavailable(),
        [eventId, expectedRevision, input = eventInput(details)](
            ServiceSession& session) -> Result<ui::EventRecord> {
            // The request is filled by position: actor, event, expected revision, input.
            auto updated =
                services::EventAdministration(session.services.environment())
                    .updateEvent({session.actorUserId, eventId, expectedRevision, input});
            if (!updated)
                return updated.error();
            // Carries the revision after the update. A caller that opened the event at 7 and gets
            // 8 back has to send 8 with its next change.
            return ui::EventRecord{std::move(updated->event), updated->revision};
        },
        std::move(done));
}

void AdministrationFacadeImpl::startEvent(const std::string& eventId,
                                          std::int64_t expectedRevision,
                                          Done<ui::EventRecord> done)
{
    changeLifecycle(Lifecycle::Start, eventId, expectedRevision, std::move(done));
}

void AdministrationFacadeImpl::finishEvent(const std::string& eventId,
                                           std::int64_t expectedRevision,
                                           Done<ui::EventRecord> done)
{
    changeLifecycle(Lifecycle::Finish, eventId, expectedRevision, std::move(done));
}

void AdministrationFacadeImpl::cancelEvent(const std::string& eventId,
                                           std::int64_t expectedRevision,
                                           Done<ui::EventRecord> done)
{
    changeLifecycle(Lifecycle::Cancel, eventId, expectedRevision, std::move(done));
}

// Runs in two stages. The service work takes control of the event and changes it; then answered
// updates the window and calls done. When the change fails, the second stage is skipped and the
// window keeps the event it had.
void AdministrationFacadeImpl::changeLifecycle(Lifecycle action,
                                               const std::string& eventId,
                                               std::int64_t expectedRevision,
                                               Done<ui::EventRecord> done)
{
    auto answered =
        [this, action, eventId, done = std::move(done)](Result<ui::EventRecord> result) {
            if (!result) {
                done(std::move(result));
                return;
            }
            // The window follows the event it now runs, and lets go of one that ended.
            m_controller.withCoordinator<int>(
                this,
                [action, eventId](application::StartupCoordinator& coordinator) {
                    // The event is opened for all three actions, also for one that was just
                    // finished or cancelled, and before activeEventId is adjusted.
                    coordinator.openEvent(eventId);
                    coordinator.stateStore().update([&](application::AppState& state) {
                        // Start makes this event the active one whatever was active before. Finish
                        // and Cancel clear the field only if it names this event: with A active,
                        // finishing B leaves A in place, while finishing A leaves no active event.
                        if (action == Lifecycle::Start)
                            state.activeEventId = eventId;
                        else if (state.activeEventId == eventId)
                            state.activeEventId.reset();
                    });
                    return 0;
                },
                [done, result = std::move(result)](int) { done(result); });
        };
    m_controller.withSession<ui::EventRecord>(
        this,
        eventsUnavailable(),
        [action, eventId, expectedRevision](ServiceSession& session) -> Result<ui::EventRecord> {
            // Changing an event's lifecycle needs its control: take it first.
            auto& controller = session.services.eventController();
            // Has to come before runMutation, which is called on the same controller for the same
            // event.
            controller.acquire(eventId);
            // This is runtime::EventAdministration, a different class from the
            // services::EventAdministration that the other event methods use.
            const runtime::EventAdministration lifecycle(session.services.environment());
            const runtime::EventLifecycleRequest request{
                session.actorUserId, eventId, expectedRevision};
            // The type is spelled out because the lambda's answer comes back wrapped in a Result.
            // Capturing by reference works since the outcome is used right here, while request and
            // lifecycle are still alive.
            auto changed = controller.runMutation<runtime::EventLifecycleResult>(eventId, [&] {
                switch (action) {
                case Lifecycle::Start:
                    return lifecycle.startEvent(request);
                case Lifecycle::Finish:
                    return lifecycle.finishEvent(request);
                case Lifecycle::Cancel:
                    return lifecycle.cancelEvent(request);
                }
                return lifecycle.cancelEvent(request);
            });
            if (!changed)
                return changed.error();
            return ui::EventRecord{changed->event, changed->revision};
        },
        std::move(answered));
}

} // namespace qv::app
